#!/usr/bin/env bash
# Times the real program as a user meets it: large point lists and grids
# loaded through the File menu, then zoomed, moved, saved (the
# checkerboard's contours) and closed by keyboard and mouse, in a 1600 x 900 map view under Xvfb (and openbox when
# installed). For every step it reports the UI thread's longest block (from
# the program's probe, PBF_UI_PROBE), the time until the picture is complete
# and the peak resident memory, as a Markdown table. Further cases time
# the start with a grid on the command line, closes at moments of a load,
# resident memory after repeated loads (with the heap's figures: in use,
# free in the allocator's arenas, per arena in heap-after-load-N.txt as
# "heap_arena=<number> <system kB> <free kB>"), markers of a million
# colours, the most threads at once, runs under a limit of processes, long
# labels, a large alternate map picture (once, and chosen ten times in a
# row on one busy core) and closes of the main window while the program is
# busy with a modal window, a save or the toolkit's own question inside a
# file dialog.
#
# Usage: tools/accept-responsiveness.sh [options] <Release build folder>
#   --out DIR          results (table, per-step screenshots, logs); default a
#                      new folder under /tmp, kept
#   --inputs DIR       where the generated inputs are kept and reused
#                      (default DIR/inputs of --out)
#   --cases "LIST"     any of: points labels grid checker seam cmdgrid closes
#                      reloads colours threads ulimit longlabels altmap
#                      altmapchoices modalclose chooserclose (default:
#                      points labels grid checker)
#   --runs N           runs of each close in the closes case (default 3)
#   --case-limit SEC   a case still running then is killed and its step
#                      recorded as not finished (default 300)
#   --mem-limit-mb MB  the program is killed when its resident memory passes
#                      this (default 6144); its address space is limited to
#                      this plus 4 GB as a backstop
#   --wm openbox|none  window manager (default openbox when installed)
#   --view WxH         size of the map view (default 1600x900)
#   --user NAME        the ordinary user of the ulimit case (default
#                      pbf-accept, made with useradd when missing; run as
#                      root). Its process limit counts all its threads, so
#                      it must have no other processes.
#
# The machine's load (1-minute average) is noted at the end of every step:
# times taken on a busy machine are longer, so compare runs made at a
# similar load.
#
# A step is complete when the probe answers (the UI thread is free), no busy
# cursor is up, the status bar's first field does not end in "..." (the
# program's "working" texts), no large window has been painted for 0.7 s and
# two screenshots in a row are the same. The picture time is from the key
# press (or click) to the end of the last paint of the map before that.
set -uo pipefail

ROOT=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
OUT="" INPUTS="" CASES="points labels grid checker" CASE_LIMIT=300 MEM_MB=6144 VIEW=1600x900 RUNS=3
RUN_USER=pbf-accept
WM_CHOICE=$(command -v openbox >/dev/null && echo openbox || echo none)
ARGS=("$@")
while (($#)); do
  case $1 in
  --out) OUT=$2; shift 2 ;;
  --inputs) INPUTS=$2; shift 2 ;;
  --cases) CASES=$2; shift 2 ;;
  --case-limit) CASE_LIMIT=$2; shift 2 ;;
  --mem-limit-mb) MEM_MB=$2; shift 2 ;;
  --wm) WM_CHOICE=$2; shift 2 ;;
  --view) VIEW=$2; shift 2 ;;
  --runs) RUNS=$2; shift 2 ;;
  --user) RUN_USER=$2; shift 2 ;;
  -h | --help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) BUILD=$1; shift ;;
  esac
done
[[ -n ${BUILD:-} ]] || { echo "usage: $0 [options] <Release build folder>" >&2; exit 2; }
BUILD=$(readlink -f "$BUILD")
PROGRAM=$BUILD/bin/Plotbook-Flat
[[ -x $PROGRAM ]] || { echo "no program at $PROGRAM" >&2; exit 2; }
type=$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt" 2>/dev/null)
[[ $type == Release ]] || echo "warning: $BUILD is a '$type' build, not Release" >&2

# The whole run under a display of its own, large enough for the window.
if [[ -z ${PBF_ACCEPT_INNER:-} ]]; then
  export PBF_ACCEPT_INNER=1
  exec "$ROOT/tools/with-xvfb.sh" -s "-screen 0 2560x1440x24" "$0" "${ARGS[@]}"
fi

source "$ROOT/tests/app/gui_test_lib.sh"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory LANG=C.UTF-8 LC_ALL=C.UTF-8
[[ $WM_CHOICE == none ]] && PBF_GUI_WM="" || PBF_GUI_WM=$WM_CHOICE
start_window_manager

[[ -n $OUT ]] || OUT=$(mktemp -d /tmp/accept-responsiveness.XXXXXX)
mkdir -p "$OUT"
OUT=$(readlink -f "$OUT")
[[ -n $INPUTS ]] || INPUTS=$OUT/inputs
mkdir -p "$INPUTS"
WORK=$(mktemp -d)
PID="" WATCHER=""
BUSY=""
trap '{ [[ -n $PID ]] && kill -KILL "$PID" 2>/dev/null; [[ -n $WATCHER ]] && kill "$WATCHER" 2>/dev/null; [[ -n $BUSY ]] && kill "$BUSY" 2>/dev/null; } || true; rm -rf "$WORK"' EXIT
RESULTS=$OUT/results.tsv
: >"$RESULTS"
VIEW_W=${VIEW%x*} VIEW_H=${VIEW#*x}

now_ms() { local t=$EPOCHREALTIME; echo $((${t/./} / 1000)); }
log() { echo "[$(date +%T)] $*"; }
load() { cut -d' ' -f1 /proc/loadavg; }

# ---- Inputs ----
inputs() {
  local gen=$ROOT/tools/responsiveness_inputs.py
  wants() { [[ " $CASES " == *" $1 "* ]]; }
  wants points || wants reloads || wants colours || wants ulimit &&
    { [[ -s $INPUTS/points.csv ]] || python3 "$gen" points "$INPUTS/points.csv"; }
  wants labels || wants closes || wants threads || wants ulimit &&
    { [[ -s $INPUTS/labels.csv ]] || python3 "$gen" points "$INPUTS/labels.csv" L; }
  wants colours && { [[ -s $INPUTS/colours.csv ]] || python3 "$gen" colours "$INPUTS/colours.csv"; }
  wants grid || wants cmdgrid || wants ulimit && { [[ -s $INPUTS/smooth.warray && -s $INPUTS/smooth.range ]] ||
    python3 "$gen" smooth "$INPUTS/smooth.warray" >"$INPUTS/smooth.range"; }
  wants checker || wants modalclose && { [[ -s $INPUTS/checker.warray ]] || python3 "$gen" checker "$INPUTS/checker.warray"; }
  wants longlabels && { [[ -s $INPUTS/longlabels.plotbook ]] || python3 "$gen" longlabels "$INPUTS/longlabels.plotbook"; }
  wants altmap && { [[ -s $INPUTS/altmap.jpg ]] || python3 "$gen" altmap "$INPUTS/altmap.jpg"; }
  wants altmapchoices && { [[ -s $INPUTS/altmap.png ]] || python3 "$gen" altmap "$INPUTS/altmap.png"; }
  wants seam && { [[ -s $INPUTS/seam.csv ]] || python3 "$gen" seam "$INPUTS/seam.csv"; }
  return 0
}

# ---- The probe ----
PROBE="" SNAP="" PROBE_HEAP=""
snap() { SNAP=$(cat "$PROBE" 2>/dev/null); }
pv() { awk -v k="$1" 'index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' <<<"$SNAP"; }
alive() { [[ -n $PID ]] && kill -0 "$PID" 2>/dev/null; }
# True once the UI thread has answered a report request, before the
# deadline (in SECONDS).
ping_probe() {  # ping_probe <deadline>
  snap
  local a0 a
  a0=$(pv answered)
  [[ -n $a0 ]] || a0=-1
  kill -USR1 "$PID" 2>/dev/null || return 1
  while :; do
    sleep 0.05
    snap
    a=$(pv answered)
    [[ -n $a ]] && ((a > a0)) && return 0
    alive && ((SECONDS < $1)) || return 1
  done
}
# Accepts the name typed into a file dialog with Return. A Return that only
# closed the name completion is pressed again, while the program is free and
# the dialog still has the focus.
confirm_file_dialog() {  # confirm_file_dialog <title regex> <dialog window>
  xdotool key Return
  for _ in 1 2 3; do
    window_gone "$1" 2 && return 0
    ping_probe $((SECONDS + 1)) || return 0
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$2" ]] || return 0
    xdotool key Return
  done
  return 0
}
# Starts a named phase of the probe's record.
phase() {  # phase <name>
  snap
  local s0
  s0=$(pv phase_seq)
  printf '%s\n' "$1" >"$PROBE.phase"
  kill -USR2 "$PID" 2>/dev/null || return 1
  while alive && ((SECONDS < DEADLINE)); do
    snap
    (($(pv phase_seq) + 0 > ${s0:-0})) && return 0
    sleep 0.02
  done
  return 1
}

# A message box of the program (error, warning, information), by title.
message_box() { xdotool search --onlyvisible --name 'Error|Warning|Information|Message' 2>/dev/null | head -1; }
# Not ImageMagick's import: its server grab would stall the program timed.
PY=$(command -v /usr/bin/python3 || command -v python3)
screen_hash() { "$PY" -I -S "$ROOT/tools/screen_hash.py" 2>/dev/null; }

# Waits until the step begun at T0 is complete (see the head of the file).
# Sets PICTURE_MS; returns 0 complete, 1 case time limit, 2 program gone,
# 3 a message box is up (its title in NOTE).
PICTURE_MS="" NOTE=""
wait_complete() {
  local prev="" hash busy status paint box
  while :; do
    alive || return 2
    ping_probe "$DEADLINE" || { alive || return 2; return 1; }
    box=$(message_box)
    if [[ -n $box ]]; then
      NOTE="message box \"$(xdotool getwindowname "$box" 2>/dev/null)\""
      return 3
    fi
    busy=$(pv busy) status=$(pv status0) paint=$(pv last_paint_end_wall_ms)
    if [[ $busy == 1 || $status == *... ]] || xdotool search --onlyvisible --name '^Progress$' >/dev/null 2>&1 ||
      (($(now_ms) - ${paint:-0} < 700)); then
      prev=""
      sleep 0.1
      continue
    fi
    hash=$(screen_hash)
    if [[ $hash == "$prev" ]]; then
      ((paint > T0)) && PICTURE_MS=$((paint - T0)) || PICTURE_MS=0
      return 0
    fi
    prev=$hash
    sleep 0.2
  done
}

# ---- One program run ----
# Starts the program (with the arguments given) with a fresh HOME whose
# settings give the window size WIN_W x WIN_H; sets PID, MAIN, PROBE and
# starts the watcher of memory and time (it kills the program, and says why
# in $RUN/killed). With NPROC_LIMIT set the program runs under that process
# limit (ulimit -u), as AS_UID:AS_GID when those are set. With
# SAMPLE_THREADS=1 its count of threads is logged (see thread_sampler),
# those of names beginning with THREADS_SKIP not counted. With PIN_CPU set
# it runs on that core only (taskset).
NPROC_LIMIT="" AS_UID="" AS_GID="" SAMPLE_THREADS="" SAMPLER="" THREADS_LOG="" PIN_CPU="" THREADS_SKIP=""
start_case() {  # start_case <name> [program arguments...]
  RUN=$WORK/$1
  rm -rf "$RUN"
  mkdir -p "$RUN/home/.Plotbook-Flat" "$RUN/runtime"
  chmod 700 "$RUN/runtime"
  export HOME=$RUN/home
  printf '[INIT]\nLAST_X=%d\nLAST_Y=%d\nMAX=0\n' "$WIN_W" "$WIN_H" >"$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
  [[ -n $AS_UID ]] && chown -R "$AS_UID:$AS_GID" "$RUN"
  PROBE=$RUN/probe.txt
  DEADLINE=$((SECONDS + CASE_LIMIT))
  (
    ulimit -v $(((MEM_MB + 4096) * 1024))
    export PBF_UI_PROBE=$PROBE PBF_UI_PROBE_HEAP=$PROBE_HEAP
    [[ -n $NPROC_LIMIT ]] && { ulimit -u "$NPROC_LIMIT" || exit 125; }
    pin=()
    [[ -n $PIN_CPU ]] && pin=(taskset -c "$PIN_CPU")
    if [[ -n $AS_UID ]]; then
      exec "${pin[@]}" setpriv --reuid="$AS_UID" --regid="$AS_GID" --clear-groups -- \
        env XDG_RUNTIME_DIR="$RUN/runtime" "$PROGRAM" "${@:2}"
    fi
    exec "${pin[@]}" "$PROGRAM" "${@:2}"
  ) >"$RUN/program.log" 2>&1 &
  PID=$!
  watch_program "$PID" $((MEM_MB * 1024)) $(($(date +%s) + CASE_LIMIT)) "$RUN" &
  WATCHER=$!
  THREADS_LOG=""
  if [[ -n $SAMPLE_THREADS ]]; then
    THREADS_LOG=$RUN/threads.log
    thread_sampler "$PID" "$THREADS_LOG" ${THREADS_SKIP:+"$THREADS_SKIP"} &
    SAMPLER=$!
  fi
  MAIN=$(wait_window '^Plotbook-Flat$' 60 || true)
  [[ -n $MAIN ]] && wait_until 20 test -s "$PROBE"
}
# Counts the threads of the process every 10 ms while it runs; logs
# "<ms since the epoch> <count>" whenever the count changes. With a name
# prefix, threads of names beginning with it are not counted, nor those
# younger than 50 ms (a new thread bears its maker's name until it names
# itself), and each line ends with the names of those counted.
thread_sampler() {  # thread_sampler <pid> <log> [<name prefix not counted>]
  "$PY" -I -S -c '
import os, sys, time
task, last = "/proc/%s/task" % sys.argv[1], None
skip = sys.argv[3] if len(sys.argv) > 3 else ""
def comm(t):
    try:
        with open("%s/%s/comm" % (task, t)) as f:
            return f.read().strip()
    except OSError:
        return None
born = {}
with open(sys.argv[2], "w") as out:
    while True:
        try:
            tids = os.listdir(task)
        except OSError:
            break
        names = None
        if skip:
            now = time.time()
            born = {t: born.get(t, now) for t in tids}
            old = [t for t in tids if now - born[t] >= 0.05]
            names = sorted(n for n in map(comm, old) if n is not None and not n.startswith(skip))
            n = len(names)
        else:
            n = len(tids)
        if n != last:
            out.write("%d %d%s\n" % (time.time() * 1000, n, " " + ",".join(names) if names else ""))
            out.flush()
            last = n
        time.sleep(0.01)
' "$@"
}
# The most threads at once between two moments (ms since the epoch), from
# the sampler's log; empty without one.
threads_max() {  # threads_max <from ms> [<to ms>]
  [[ -n $THREADS_LOG && -s $THREADS_LOG ]] || return 0
  awk -v a="$1" -v b="${2:-99999999999999}" '
    $1 < a { before = $2; next }
    $1 <= b { if ($2 > m) m = $2 }
    END { if (before > m) m = before; if (m > 0) print m }' "$THREADS_LOG"
}
watch_program() {  # watch_program <pid> <rss limit kB> <deadline epoch s> <folder>
  local rss peak=0
  while kill -0 "$1" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [[ -n $rss ]] || break
    ((rss > peak)) && { peak=$rss; echo "$peak" >"$4/rss_peak"; }
    if ((rss > $2)); then
      echo "killed at the memory ceiling ($((rss / 1024)) MB resident)" >"$4/killed"
      kill -KILL "$1"
      break
    fi
    if (($(date +%s) >= $3)); then
      echo "killed at the case's time limit" >"$4/killed"
      kill -KILL "$1"
      break
    fi
    sleep 0.2
  done
}
end_case() {
  if alive; then kill -KILL "$PID" 2>/dev/null; fi
  wait "$PID" 2>/dev/null
  PID=""
  kill "$WATCHER" 2>/dev/null
  wait "$WATCHER" 2>/dev/null
  WATCHER=""
  if [[ -n $SAMPLER ]]; then
    kill "$SAMPLER" 2>/dev/null
    wait "$SAMPLER" 2>/dev/null
    SAMPLER=""
  fi
  # The program's output, for the cases that may end it early.
  [[ -n $KEEP_LOGS && -s $RUN/program.log ]] &&
    cp "$RUN/program.log" "$OUT/$(tr -c 'A-Za-z0-9\n' '_' <<<"$CASE" | sed 's/__*/_/g; s/_$//').log"
  [[ -n $KEEP_LOGS && -s $RUN/threads.log ]] &&
    cp "$RUN/threads.log" "$OUT/$(tr -c 'A-Za-z0-9\n' '_' <<<"$CASE" | sed 's/__*/_/g; s/_$//').threads.log"
  return 0
}
# How the program (PID) ended, in EXIT_TEXT: waited for when it has ended,
# "status N" (with the signal's name for one), or "still running". Not in
# a command substitution: only this shell can wait for its child.
EXIT_TEXT=""
exit_status() {
  local rc
  alive && { EXIT_TEXT="still running"; return; }
  wait "$PID" 2>/dev/null
  rc=$?
  PID=""
  EXIT_TEXT="status $rc"
  ((rc > 128)) && EXIT_TEXT+=" (signal $(kill -l $((rc - 128)) 2>/dev/null))"
  return 0
}
KEEP_LOGS=""

# ---- Steps ----
CASE="" STEP="" STEP_HWM_KB=0 STEP_T0=0
# With LIMIT_MS set, each step's longest block is marked as within that
# limit or over it.
LIMIT_MS=""
begin_step() {  # begin_step <name>
  STEP=$1 NOTE="" PICTURE_MS=""
  log "$CASE: $STEP"
  phase "$STEP" || NOTE="the UI thread was still busy from before the step"
  # The peak resident size from here on.
  echo 5 >"/proc/$PID/clear_refs" 2>/dev/null || true
  T0=$(now_ms)
  STEP_T0=$T0
}
# "within"/"over" the limit for a longest block as recorded (">=N" is at
# least N; "?" or "-" gives nothing).
limit_word() {  # limit_word <block> <limit ms>
  awk -v b="$1" -v l="$2" 'BEGIN { if (b !~ /^(>=)?[0-9]/) exit
    sub(/^>=/, "", b); print (b + 0 > l + 0) ? "OVER the " l " ms limit" : "within the " l " ms limit" }'
}
# Records the step after wait_complete (its status given) or another wait.
record() {  # record <wait status>
  local rc=$1 block hwm picture note=$NOTE
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
  [[ -n $hwm ]] || hwm=$(cat "$RUN/rss_peak" 2>/dev/null || echo 0)
  if alive; then ping_probe $((SECONDS + 2)) || true; fi
  snap
  block=$(pv phase_longest_block_ms)
  [[ $(pv phase) == "$STEP" ]] || block=">=$(($(now_ms) - T0))"  # blocked before the probe could start the phase
  case $rc in
  0) picture=$(awk -v m="$PICTURE_MS" 'BEGIN { printf "%.2f", m / 1000 }') ;;
  1) picture="not finished (case limit ${CASE_LIMIT} s)"
     block=">=$(($(now_ms) - T0)) (still blocked)" ;;
  2) picture="program ended"
     note="$(cat "$RUN/killed" 2>/dev/null || echo "the program ended") after $((($(now_ms) - T0) / 1000)) s"
     block="${block:-?}, then blocked until killed" ;;
  3) picture="-" ;;
  esac
  [[ $rc == 2 ]] && hwm=$(cat "$RUN/rss_peak" 2>/dev/null || echo 0)
  local threads word
  threads=$(threads_max "$STEP_T0")
  [[ -n $threads ]] && note="${note:+$note; }most threads $threads"
  if [[ -n $LIMIT_MS ]]; then
    word=$(limit_word "${block:-?}" "$LIMIT_MS")
    [[ -n $word ]] && note="${note:+$note; }$word"
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$CASE" "$STEP" "${block:-?}" "$picture" "$((hwm / 1024))" "$note" "$(load)" >>"$RESULTS"
  log "  block: ${block:-?} ms; picture: $picture; peak $((hwm / 1024)) MB $note"
  if ((rc == 0)) && [[ -n $MAPREGION ]]; then
    shot_region "$OUT/$KEY-$(tr -c 'A-Za-z0-9\n' '_' <<<"$STEP" | sed 's/__*/_/g; s/_$//').png" "$MAPREGION" 2>/dev/null || true
  fi
  return "$rc"
}

# The map takes the keyboard when the pointer enters it: the pointer goes
# to the control panel, then into the middle of the map.
pointer_into_map() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$MAIN")"
  MX=$((X + WIDTH - VIEW_W / 2)) MY=$((Y + HEIGHT / 2))
  xdotool mousemove $((X + 10)) $((Y + HEIGHT - 60))
  sleep 0.2
  xdotool mousemove $((MX - 20)) $((MY - 20))
  sleep 0.2
  xdotool mousemove "$MX" "$MY"
}
# The pointer's moves may start a frame of their own: waited for first,
# outside the step.
settle() {
  local T0 PICTURE_MS NOTE
  T0=$(now_ms)
  wait_complete
}
key_step() {  # key_step <name> <key>
  pointer_into_map
  settle
  begin_step "$1"
  xdotool key --clearmodifiers "$2"
  wait_complete
  record $?
}
menu_step() {  # menu_step <name> <menu> <item>
  begin_step "$1"
  menu_pick "$MAIN" "$2" "$3" || NOTE="menu item not picked"
  wait_complete
  record $?
}
drag_step() {  # drag_step <name>
  pointer_into_map
  settle
  begin_step "$1"
  xdotool mousemove "$MX" "$MY" mousedown 1
  for _ in $(seq 20); do xdotool mousemove_relative -- 10 5; sleep 0.02; done
  xdotool mouseup 1
  wait_complete
  record $?
}
# Chooses a file through a File menu item and its dialog (with "replace",
# the question whether to append or replace a point list is answered
# first); the step starts at the Return that accepts the file. Returns 1
# when the dialog did not come.
open_through_menu() {  # open_through_menu <item> <dialog title regex> <path> [replace]
  local dlg ask
  menu_pick "$MAIN" File "$1" || return 1
  if [[ ${4:-} == replace ]]; then
    ask=$(wait_window '^Please confirm$' 10) || return 1
    xdotool windowfocus --sync "$ask" 2>/dev/null || true
    xdotool key alt+r
    window_gone '^Please confirm$' 10 || return 1
  fi
  dlg=$(wait_window "$2" 10) || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool type --delay 5 -- "$3"
  T0=$(now_ms)
  confirm_file_dialog "$2" "$dlg"
}
close_step() {
  begin_step "close (Alt+F4) until the program ended"
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key alt+F4
  while alive && ((SECONDS < DEADLINE)); do sleep 0.05; done
  local gone=$(($(now_ms) - T0)) hwm
  hwm=$(cat "$RUN/rss_peak" 2>/dev/null || echo 0)
  snap
  if alive; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$CASE" "$STEP" "-" "not finished (case limit ${CASE_LIMIT} s)" "-" "" >>"$RESULTS"
  else
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$CASE" "$STEP" "$(pv phase_longest_block_ms)" \
      "$(awk -v m="$gone" 'BEGIN { printf "%.2f", m / 1000 }')" "-" "whole run's peak $((hwm / 1024)) MB (sampled)" "$(load)" >>"$RESULTS"
  fi
  log "  ended after $gone ms"
}
not_reached() {  # not_reached <steps...>
  local s
  for s in "$@"; do printf '%s\t%s\t-\tnot reached\t-\t\n' "$CASE" "$s" >>"$RESULTS"; done
}

# Starts a case and waits for the start-up picture; false when that failed.
begin_case() {  # begin_case <key> <name>
  KEY=$1 CASE=$2 MAPREGION=""
  log "case $CASE"
  start_case "$CASE"
  if [[ -z $MAIN ]]; then
    exit_status
    printf '%s\tstart\t-\tno main window\t-\tprogram %s\n' "$CASE" "$EXIT_TEXT" >>"$RESULTS"
    end_case
    return 1
  fi
  map_region "$MAIN"
  STEP=start T0=$(now_ms)
  wait_complete
  record $? || { end_case; return 1; }
  snap
  [[ $(pv status3) == "($VIEW_W,$VIEW_H)" ]] ||
    printf '%s\tview size\t-\t-\t-\tthe view is %s, not %s\n' "$CASE" "$(pv status3)" "$VIEW" >>"$RESULTS"
  pointer_into_map
}

# Runs the steps given as functions; after a step that did not complete the
# rest are recorded as not reached.
run_steps() {  # run_steps <step command>...  (each a quoted command line)
  local i rc
  for ((i = 1; i <= $#; i++)); do
    eval "${!i}"
    rc=$?
    if ((rc == 3)); then xdotool key Return; wait_until 5 test -z "$(message_box)"; fi
    if ((rc == 1 || rc == 2)); then
      local rest=() j
      for ((j = i + 1; j <= $#; j++)); do rest+=("$(sed -E "s/^[a-z_]+ '([^']*)'.*/\1/" <<<"${!j}")"); done
      not_reached "${rest[@]}"
      return 1
    fi
  done
}

load_points_step() {  # load_points_step <file> [replace]
  begin_step "load (File, Load Point List...${2:+, Replace})"
  if ! open_through_menu "Load Point List..." '^Select Map Data Input File\.\.\.$' "$1" "${2:-}"; then
    NOTE="file dialog did not open"
  fi
  wait_complete
  record $?
}

# A number as the grid settings show it: six decimals, trailing zeros dropped.
six() { awk -v v="$1" 'BEGIN { s = sprintf("%.6f", v); sub(/0+$/, "", s); sub(/\.$/, "", s); print s }'; }

# The grid's file read, then its levels in the settings dialog; the second
# step runs from OK to the drawn grid. With a level count, the levels are
# set as the benchmarks set them (count levels from half a step above the
# lowest value); without one the defaults are kept.
load_grid_steps() {  # load_grid_steps <file> [levels]
  local dlg rc
  begin_step "read file (until the settings dialog)"
  open_through_menu "Load Map Grid Data..." '^Select Map Grid Data Input File\.\.\.$' "$1" ||
    NOTE="file dialog did not open"
  dlg=""
  while alive && ((SECONDS < DEADLINE)); do
    dlg=$(xdotool search --onlyvisible --name '^Map Grid Data Settings$' 2>/dev/null | head -1)
    [[ -n $dlg ]] && break
    [[ -n $(message_box) ]] && break
    sleep 0.05
  done
  PICTURE_MS=$(($(now_ms) - T0))
  if [[ -n $dlg ]]; then rc=0; elif ! alive; then rc=2; elif [[ -n $(message_box) ]]; then rc=3; else rc=1; fi
  ((rc == 3)) && NOTE="message box \"$(xdotool getwindowname "$(message_box)")\""
  record $rc || return
  if [[ -n ${2:-} ]]; then
    local lo hi step10 step lowest
    read -r lo hi <"${1%.warray}.range"
    step10=$(six "$(awk -v a="$lo" -v b="$hi" 'BEGIN { printf "%.17g", (b - a) / 10 }')")
    step=$(awk -v a="$lo" -v b="$hi" -v n="$2" 'BEGIN { printf "%.6f", (b - a) / n }')
    lowest=$(awk -v a="$lo" -v s="$step" 'BEGIN { printf "%.6f", a + s / 2 }')
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    if tab_to_text "$dlg" "$step10"; then
      xdotool type -- "$step"
      xdotool key shift+Tab shift+Tab
      if wait_until 3 selection_is "$(six "$lo")"; then
        xdotool type -- "$lowest"
      else
        NOTE="lowest level not set"
      fi
    else
      NOTE="levels not set"
    fi
  fi
  begin_step "OK in the settings: contours traced, stored and drawn${2:+ ($2 levels)}"
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key Return
  wait_complete
  record $?
}

# The traced contours saved through "Save Contours as Point List" into the
# case's folder; the step runs from the Return that accepts the name until
# the file is written and the program is free.
save_contours_step() {
  local dlg rc target=$RUN/contours.plotbook
  rm -f "$target"
  begin_step "save the contours (File, Save Contours as Point List)"
  if menu_pick "$MAIN" File "Save Contours as Point List" &&
    dlg=$(wait_window '^Select Map Data Output File\.\.\.$' 10); then
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    xdotool key ctrl+a
    xdotool type --delay 5 -- "$target"
    T0=$(now_ms)
    confirm_file_dialog '^Select Map Data Output File\.\.\.$' "$dlg"
  else
    NOTE="save dialog did not open"
  fi
  wait_complete
  rc=$?
  ((rc == 0)) && ! [[ -s $target ]] && NOTE="no file written"
  ((rc == 0)) && [[ -s $target ]] && NOTE="$(($(stat -c %s "$target") / 1048576)) MB written"
  record $rc
}

# ---- The window size giving the view asked for ----
calibrate() {
  WIN_W=$((VIEW_W + 560)) WIN_H=$((VIEW_H + 120))
  local try size w h
  for try in 1 2 3; do
    CASE=calibrate
    start_case calibrate
    T0=$(now_ms)
    [[ -n $MAIN ]] && wait_complete
    snap
    size=$(pv status3)
    end_case
    [[ $size =~ ^\(([0-9]+),([0-9]+)\)$ ]] || { log "calibration: no view size from the probe"; return 1; }
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
    log "calibration: window ${WIN_W}x${WIN_H} gives the view ${w}x${h}"
    ((w == VIEW_W && h == VIEW_H)) && return 0
    WIN_W=$((WIN_W + VIEW_W - w)) WIN_H=$((WIN_H + VIEW_H - h))
  done
  return 0
}

# ---- The cases ----
pans() {
  printf '%s\n' "key_step 'pan right (arrow key)' Right" "key_step 'pan left (arrow key)' Left" \
    "drag_step 'drag 200 x 100 px'"
}
case_points() {
  begin_case points "1M points, plain CSV list" || return
  mapfile -t p < <(pans)
  run_steps "load_points_step '$INPUTS/points.csv'" "${p[@]}" "close_step 'close'"
  end_case
}
case_labels() {
  begin_case labels "1M points as labelled markers (L), labels on" || return
  local z=() p
  for i in 1 2 3; do z+=("key_step 'zoom in to $i (PageDown)' Next"); done
  for i in 2 1 0; do z+=("key_step 'zoom out to $i (PageUp)' Prior"); done
  mapfile -t p < <(pans)
  run_steps "load_points_step '$INPUTS/labels.csv'" "${z[@]}" "${p[@]}" "close_step 'close'"
  end_case
}
case_grid() {
  begin_case grid "smooth 2000 x 2000 grid, 20 levels" || return
  local z=() p
  for i in 1 2 3 4 5 6; do z+=("key_step 'zoom in to $i (PageDown)' Next"); done
  for i in 5 4 3 2 1 0; do z+=("key_step 'zoom out to $i (PageUp)' Prior"); done
  mapfile -t p < <(pans)
  # Centred first: the view starts on (0, 0), and from zoom 3 on the grid
  # (20..40 N, 0..20 E) would lie outside it.
  run_steps "load_grid_steps '$INPUTS/smooth.warray' 20" \
    "menu_step 'View, Centre Map Grid Data' View 'Centre Map Grid Data'" "${z[@]}" "${p[@]}" "close_step 'close'"
  end_case
}
case_seam() {
  begin_case seam "10M-point line across the 180th meridian at every step, plain CSV list" || return
  mapfile -t p < <(pans)
  run_steps "load_points_step '$INPUTS/seam.csv'" "${p[@]}" "close_step 'close'"
  end_case
}
case_checker() {
  begin_case checker "664 x 664 checkerboard of 0 and 2, default levels" || return
  mapfile -t p < <(pans)
  run_steps "load_grid_steps '$INPUTS/checker.warray'" "${p[@]}" "save_contours_step 'save the contours'" \
    "close_step 'close'"
  end_case
}

# The grid on the command line: the phase starts as soon as the window
# shows, so that the window's own construction is not counted; the step
# ends with the contours drawn.
case_cmdgrid() {
  KEY=cmdgrid CASE="smooth 2000 x 2000 grid on the command line, default levels" MAPREGION=""
  log "case $CASE"
  start_case cmdgrid "$INPUTS/smooth.warray"
  if [[ -z $MAIN ]]; then
    printf '%s\tstart\t-\tno main window\t-\t\n' "$CASE" >>"$RESULTS"
    end_case
    return
  fi
  map_region "$MAIN"
  T0=$(now_ms)
  STEP="from the window shown to the grid drawn"
  phase "$STEP" || NOTE="the phase began late"
  wait_complete
  record $? || { end_case; return; }
  snap
  NOTE="the run's longest block $(pv longest_block_ms) ms, $(pv longest_block_at_ms) ms after the start"
  printf '%s\t%s\t%s\t-\t-\t%s\t%s\n' "$CASE" "whole run" "$(pv longest_block_ms)" "$NOTE" "$(load)" >>"$RESULTS"
  run_steps "close_step 'close'"
  end_case
}

# Alt+F4 on the main window: the time until it is gone from the screen and
# until the process has ended. With a status prefix, the close counts only
# when the status bar still starts with it in a report the UI thread gave
# right before the key (the work it names was still running); otherwise the
# row says the case was invalid.
close_timed_step() {  # close_timed_step <moment> [status prefix]
  local gone="" ended status=""
  begin_step "close (Alt+F4) $1"
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  if [[ -n ${2:-} ]] && ! status_starts "$2"; then
    status=$(pv status0)
    xdotool key alt+F4
    T0=$(now_ms)
    while alive && ((SECONDS < DEADLINE)); do sleep 0.05; done
    printf '%s\t%s\t-\tinvalid\t-\tthe work had ended before the close: the status bar said "%s", not "%s..."\t%s\n' \
      "$CASE" "$STEP" "$status" "$2" "$(load)" >>"$RESULTS"
    log "  invalid: the status bar said \"$status\" at the close"
    return
  fi
  xdotool key alt+F4
  while alive && ((SECONDS < DEADLINE)); do
    if [[ -z $gone ]] && ! xdotool search --onlyvisible --name '^Plotbook-Flat$' >/dev/null 2>&1; then
      gone=$(($(now_ms) - T0))
    fi
    sleep 0.01
  done
  ended=$(($(now_ms) - T0))
  [[ -n $gone ]] || gone=$ended
  if alive; then
    printf '%s\t%s\t-\tnot ended (case limit %s s)\t-\t\t%s\n' "$CASE" "$STEP" "$CASE_LIMIT" "$(load)" >>"$RESULTS"
  else
    printf '%s\t%s\t-\t%s\t-\twindow gone %s s, process ended %s s\t%s\n' "$CASE" "$STEP" \
      "$(awk -v m="$ended" 'BEGIN { printf "%.2f", m / 1000 }')" \
      "$(awk -v m="$gone" 'BEGIN { printf "%.2f", m / 1000 }')" \
      "$(awk -v m="$ended" 'BEGIN { printf "%.2f", m / 1000 }')" "$(load)" >>"$RESULTS"
  fi
  log "  window gone after $gone ms, ended after $ended ms"
}
status_starts() {  # status_starts <prefix>: the program's status line, asked now
  ping_probe $((SECONDS + 5)) || return 1
  [[ $(pv status0) == "$1"* ]]
}
# The labelled markers' list loaded through the File menu and the window
# closed while it is read (2 s into the read), while its layers are drawn
# on workers, and once the picture is complete; each RUNS times.
case_closes() {
  local run moment
  for ((run = 1; run <= RUNS; run++)); do
    for moment in "while read" "while drawn" "once drawn"; do
      begin_case closes "1M points as labelled markers, closed $moment (run $run)" || continue
      if [[ $moment == "once drawn" ]]; then
        load_points_step "$INPUTS/labels.csv" || { end_case; continue; }
      else
        open_through_menu "Load Point List..." '^Select Map Data Input File\.\.\.$' "$INPUTS/labels.csv" ||
          log "  file dialog did not open"
        if [[ $moment == "while read" ]]; then
          wait_until 60 status_starts Loading && sleep 2
        else
          wait_until "$CASE_LIMIT" status_starts Drawing
        fi
      fi
      # A read that is over by the close would time another close.
      if [[ $moment == "while read" ]]; then close_timed_step "$moment" Loading; else close_timed_step "$moment"; fi
      end_case
    done
  done
}

# Resident memory at rest: once two readings 1 s apart differ by less than
# 1 % (at most 30 s), in MB.
rss_at_rest() {
  local a b i
  a=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
  for ((i = 0; i < 30; i++)); do
    sleep 1
    b=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null)
    [[ -n $a && -n $b ]] || break
    awk -v a="$a" -v b="$b" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d < 0.01 * a) }' && break
    a=$b
  done
  echo $((${b:-0} / 1024))
}
# The heap as the probe's last report gives it (PBF_UI_PROBE_HEAP): in use,
# free in the arenas, and the arenas' count, in MB.
heap_note() {
  ping_probe $((SECONDS + 10)) || true
  snap
  local use free arenas
  use=$(pv heap_in_use_kb) free=$(pv heap_free_kb) arenas=$(pv heap_arenas)
  [[ -n $use ]] || return 0
  echo "heap: $((use / 1024)) MB in use, $((free / 1024)) MB free in $arenas arenas"
}
# The million-point list loaded five times, each load replacing the last,
# with the resident memory at rest after each picture is complete, and the
# heap's figures then.
case_reloads() {
  local i rest heap
  PROBE_HEAP=1
  begin_case reloads "1M points, loaded 5 times (Replace)" || { PROBE_HEAP=""; return; }
  PROBE_HEAP=""
  for i in 1 2 3 4 5; do
    load_points_step "$INPUTS/points.csv" $( ((i > 1)) && echo replace) || { end_case; return; }
    rest=$(rss_at_rest)
    heap=$(heap_note)
    printf '%s\t%s\t-\t-\t%s\tresident at rest after load %d%s\t%s\n' "$CASE" "at rest after load $i" "$rest" "$i" \
      "${heap:+; $heap}" "$(load)" >>"$RESULTS"
    log "  at rest after load $i: $rest MB resident${heap:+; $heap}"
    snap
    [[ -n $heap ]] && grep '^heap_arena=' <<<"$SNAP" >"$OUT/heap-after-load-$i.txt"
  done
  run_steps "close_step 'close'"
  end_case
}

# The million points each in a colour of its own, against the same points
# in one colour (the points case's load).
case_colours() {
  begin_case colours "1M points, each marker of its own colour (C line per record)" || return
  run_steps "load_points_step '$INPUTS/colours.csv'" "close_step 'close'"
  end_case
  begin_case colours1 "the same 1M points in one colour" || return
  run_steps "load_points_step '$INPUTS/points.csv'" "close_step 'close'"
  end_case
}

# ---- Threads, process limits, long labels, a large map picture, closes
# while busy ----

# Keys sent into the map one after the other, the given ms apart; the step
# lasts until the picture after the last one is complete.
keys_step() {  # keys_step <name> <delay ms> <key>...
  local name=$1 delay=$2
  shift 2
  pointer_into_map
  settle
  begin_step "$name"
  xdotool key --clearmodifiers --delay "$delay" "$@"
  wait_complete
  record $?
}
EIGHT_KEYS="Next Right Prior Left Next Right Prior Left"
# The most threads at once over the whole run, against the limit of twice
# the cores and 16.
threads_row() {
  local most limit=$((2 * $(nproc) + 16))
  most=$(threads_max 0)
  printf '%s\t%s\t-\t-\t-\t%s\t%s\n' "$CASE" "whole run: most threads at once" \
    "${most:-?} threads (sampled every 10 ms); limit 2 x $(nproc) cores + 16 = $limit: $(
      [[ -n $most ]] && ((most <= limit)) && echo within || echo OVER)" "$(load)" >>"$RESULTS"
  log "  most threads at once: ${most:-?} (limit $limit)"
}
# The labelled markers loaded, then 8 zoom and pan keys 40 ms apart, with
# the program's threads counted throughout.
case_threads() {
  SAMPLE_THREADS=1 KEEP_LOGS=1
  if begin_case threads "1M labelled markers (L), 8 zoom and pan keys 40 ms apart: threads"; then
    run_steps "load_points_step '$INPUTS/labels.csv'" \
      "keys_step '8 keys 40 ms apart (PageDown, Right, PageUp, Left, ...)' 40 $EIGHT_KEYS" "close_step 'close'"
    threads_row
    end_case
  fi
  SAMPLE_THREADS="" KEEP_LOGS=""
}

# Alt+F4 with the time until the process has ended and its exit status
# (the step is recorded whether or not earlier steps completed).
close_status_row() {
  local ended status
  if alive; then
    begin_step "close (Alt+F4): exit status"
    xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
    xdotool key alt+F4
    while alive && ((SECONDS < DEADLINE)); do sleep 0.05; done
    ended=$(awk -v m="$(($(now_ms) - T0))" 'BEGIN { printf "%.2f", m / 1000 }')
  else
    STEP="exit status (ended before the close)" ended="-"
  fi
  exit_status
  status=$EXIT_TEXT
  printf '%s\t%s\t-\t%s\t%s\t%s%s\t%s\n' "$CASE" "$STEP" "$ended" "$(($(cat "$RUN/rss_peak" 2>/dev/null || echo 0) / 1024))" \
    "$status" "$(grep -m1 -iE "can.t create thread|resource temporarily|terminate|abort" "$RUN/program.log" |
      sed 's/^/; output: /' | tr -d '\t' | cut -c1-200)" "$(load)" >>"$RESULTS"
  log "  $STEP: $status"
}
# The user the ulimit case runs as: AS_UID and AS_GID; 1 when none.
pick_user() {
  if ((EUID != 0)); then
    log "ulimit: not root: the runs are made as $(id -un), whose other processes count too"
    AS_UID="" AS_GID=""
    return 0
  fi
  if ! id "$RUN_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$RUN_USER" ||
      { log "ulimit: cannot make the user $RUN_USER"; return 1; }
  fi
  AS_UID=$(id -u "$RUN_USER") AS_GID=$(id -g "$RUN_USER")
  ((AS_UID != 0)) || { log "ulimit: $RUN_USER is root"; return 1; }
  if pgrep -u "$AS_UID" >/dev/null; then
    log "ulimit: $RUN_USER has processes running: its limit would count them"
    return 1
  fi
}
# As the user: true when it can read the file.
user_reads() { setpriv --reuid="$AS_UID" --regid="$AS_GID" --clear-groups -- test -r "$1"; }
# The 1M labelled markers (with the 8 keys), the 1M points as one line and
# the 2000 x 2000 grid, each run by an ordinary user under a limit of 40
# processes (root ignores the limit): every step reached and exit status 0
# after Alt+F4.
case_ulimit() {
  local dir=$INPUTS f
  pick_user || { printf '%s\t-\t-\tnot run\t-\tno ordinary user to run as\t\n' "ulimit" >>"$RESULTS"; return; }
  chmod a+rx "$WORK"
  if [[ -n $AS_UID ]]; then
    for f in labels.csv points.csv smooth.warray; do
      user_reads "$INPUTS/$f" && continue
      # Copied where the user can read them.
      dir=$WORK/inputs
      mkdir -p "$dir"
      chmod a+rx "$dir"
      cp "$INPUTS/labels.csv" "$INPUTS/points.csv" "$INPUTS/smooth.warray" "$INPUTS/smooth.range" "$dir/"
      chmod a+r "$dir"/*
      break
    done
    user_reads "$PROGRAM" || { log "ulimit: $RUN_USER cannot run $PROGRAM"; return; }
  fi
  NPROC_LIMIT=40 SAMPLE_THREADS=1 KEEP_LOGS=1
  local who="user ${RUN_USER}" p z=()
  [[ -n $AS_UID ]] || who="user $(id -un)"
  if begin_case ulimit-labels "1M labelled markers, ulimit -u 40, $who"; then
    run_steps "load_points_step '$dir/labels.csv'" \
      "keys_step '8 keys 40 ms apart (PageDown, Right, PageUp, Left, ...)' 40 $EIGHT_KEYS"
    close_status_row
    threads_row
    end_case
  fi
  if begin_case ulimit-points "1M points as one line, ulimit -u 40, $who"; then
    mapfile -t p < <(pans)
    run_steps "load_points_step '$dir/points.csv'" "${p[@]}"
    close_status_row
    threads_row
    end_case
  fi
  if begin_case ulimit-grid "smooth 2000 x 2000 grid, 20 levels, ulimit -u 40, $who"; then
    for i in 1 2 3; do z+=("key_step 'zoom in to $i (PageDown)' Next"); done
    for i in 2 1 0; do z+=("key_step 'zoom out to $i (PageUp)' Prior"); done
    mapfile -t p < <(pans)
    run_steps "load_grid_steps '$dir/smooth.warray' 20" \
      "menu_step 'View, Centre Map Grid Data' View 'Centre Map Grid Data'" "${z[@]}" "${p[@]}"
    close_status_row
    threads_row
    end_case
  fi
  NPROC_LIMIT="" AS_UID="" AS_GID="" SAMPLE_THREADS="" KEEP_LOGS=""
}

# 300 lone points with labels of 100 KB each: loaded, moved and zoomed,
# each step's longest block against 100 ms.
case_longlabels() {
  if begin_case longlabels "300 lone points (L) with 100 KB labels"; then
    LIMIT_MS=100
    run_steps "load_points_step '$INPUTS/longlabels.plotbook'" "key_step 'pan right (arrow key)' Right" \
      "key_step 'zoom in to 1 (PageDown)' Next" "close_step 'close'"
    end_case
  fi
  LIMIT_MS=""
}

# File, "Load Alternate Map..." with an 8192 x 4096 JPEG; the probe's phase
# starts at the Return that accepts the file, so the block counted is from
# the choice until the picture is complete.
altmap_step() {
  local title='^Choose World MAP Image File\.\.\.$'
  begin_step "File, Load Alternate Map... (8192 x 4096 JPEG), from the choice"
  if menu_pick "$MAIN" File "Load Alternate Map..." && dlg=$(wait_window "$title" 10); then
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    xdotool type --delay 5 -- "$INPUTS/altmap.jpg"
    phase "$STEP" || NOTE="the UI thread was busy at the choice"
    T0=$(now_ms) STEP_T0=$T0
    confirm_file_dialog "$title" "$dlg"
  else
    NOTE="file dialog did not open"
  fi
  wait_complete
  record $?
}
case_altmap() {
  if begin_case altmap "8192 x 4096 JPEG as the alternate map"; then
    LIMIT_MS=100
    run_steps "altmap_step" "key_step 'pan right (arrow key)' Right" "close_step 'close'"
    end_case
  fi
  LIMIT_MS=""
}

# ---- Quick choices of an alternate map on one busy core ----

# Chooses a file through File, "Load Alternate Map..." and its dialog;
# returns once the dialog has gone, the read going on. 1 when the dialog did
# not come.
choose_alt_map() {  # choose_alt_map <path>
  local title='^Choose World MAP Image File\.\.\.$' dlg
  menu_pick "$MAIN" File "Load Alternate Map..." || return 1
  dlg=$(wait_window "$title" 60) || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool type --delay 5 -- "$1"
  confirm_file_dialog "$title" "$dlg"
  window_gone "$title" 60
}
# The 8192 x 4096 PNG chosen <count> times, each as soon as the dialog can
# be opened again; the step lasts until the picture after the last is
# complete. Sets CHOICE_THREADS, CHOICE_PEAK_MB and CHOICE_REST_MB.
CHOICE_THREADS="" CHOICE_PEAK_MB="" CHOICE_REST_MB=""
altmap_choices_step() {  # altmap_choices_step <count>
  local i rc
  CHOICE_THREADS="" CHOICE_PEAK_MB="" CHOICE_REST_MB=""
  local times="$1 times in a row"
  (($1 == 1)) && times=once
  begin_step "File, Load Alternate Map... $times (8192 x 4096 PNG)"
  for ((i = 1; i <= $1; i++)); do
    choose_alt_map "$INPUTS/altmap.png" || { NOTE="the file dialog of choice $i did not open or close"; break; }
  done
  wait_complete
  rc=$?
  local ended
  ended=$(now_ms)
  record "$rc"
  rc=$?
  ((rc == 0)) || return "$rc"
  CHOICE_THREADS=$(threads_max "$STEP_T0" "$ended")
  CHOICE_PEAK_MB=$(($(awk '/^VmHWM:/ { print $2 }' "/proc/$PID/status" 2>/dev/null || echo 0) / 1024))
  CHOICE_REST_MB=$(rss_at_rest)
  printf '%s\t%s\t-\t-\t%s\tresident at rest, the image chosen %s\t%s\n' "$CASE" "at rest after the choices" \
    "$CHOICE_REST_MB" "$times" "$(load)" >>"$RESULTS"
  log "  most threads $CHOICE_THREADS, peak $CHOICE_PEAK_MB MB, at rest $CHOICE_REST_MB MB"
}
# One choice of the 8192 x 4096 PNG against ten in a row, each in a program
# of its own pinned with a busy loop to one core: the most threads at once
# (limit: one choice's + 1), the peak resident memory (limit: one choice's
# + one image, 8192 x 4096 x 4 bytes) and the resident memory at rest
# (limit: within 10 % of one choice's).
case_altmapchoices() {
  local cpu=$(($(nproc) - 1)) n
  local -A threads peak rest
  # The file dialog's folder reads run on GLib's pool ("pool-..."), more or
  # fewer at its first opening: not the program's readers.
  SAMPLE_THREADS=1 KEEP_LOGS=1 PIN_CPU=$cpu THREADS_SKIP=pool-
  taskset -c "$cpu" bash -c 'while :; do :; done' &
  BUSY=$!
  for n in 1 10; do
    if begin_case "altmapchoices-$n" "8192 x 4096 PNG as the alternate map, chosen $( ((n == 1)) && echo once || echo "$n times"), on one busy core ($cpu)"; then
      if run_steps "altmap_choices_step $n"; then
        threads[$n]=$CHOICE_THREADS peak[$n]=$CHOICE_PEAK_MB rest[$n]=$CHOICE_REST_MB
      fi
      run_steps "close_step 'close'"
      end_case
    fi
  done
  kill "$BUSY" 2>/dev/null
  wait "$BUSY" 2>/dev/null
  BUSY="" SAMPLE_THREADS="" KEEP_LOGS="" PIN_CPU="" THREADS_SKIP=""
  local image=$((8192 * 4096 * 4 / 1048576))
  CASE="altmapchoices"
  choices_row "most threads at once" "${threads[10]:-}" "${threads[1]:-}" $((${threads[1]:-0} + 1)) \
    "threads (sampled every 10 ms, GLib's pool not counted)" "one choice's + 1"
  choices_row "peak resident memory" "${peak[10]:-}" "${peak[1]:-}" $((${peak[1]:-0} + image)) MB \
    "one choice's + one image ($image MB)"
  choices_row "resident memory at rest" "${rest[10]:-}" "${rest[1]:-}" $((${rest[1]:-0} * 11 / 10)) MB \
    "one choice's + 10 %"
}
# A row of ten choices against one, and whether the ten are within the
# limit.
choices_row() {  # choices_row <what> <ten> <one> <limit> <unit> <limit's text>
  local word="not measured"
  [[ -n $2 && -n $3 ]] && { (($2 <= $4)) && word=within || word=OVER; }
  printf '%s\t%s\t-\t-\t-\t%s\t%s\n' "$CASE" "ten choices against one: $1" \
    "ten: ${2:-?} $5, one: ${3:-?} $5; limit $6 = $4: $word" "$(load)" >>"$RESULTS"
  log "  $1: ten ${2:-?}, one ${3:-?} $5 (limit $4: $word)"
}

# The close of the main window as its frame's close button asks for it
# (WM_DELETE_WINDOW, tools/wm_close.py: it reaches the main window also
# while a modal window has the focus), timed until the process has ended,
# with its exit status. The wait is bounded (MODAL_WAIT s): a close that is
# dropped leaves the program running, and that is reported.
MODAL_WAIT=20
wm_close_row() {  # wm_close_row <moment> [status prefix that must hold]
  local ended="" status note="" st=""
  begin_step "close of the main window (WM close) $1"
  if [[ -n ${2:-} ]] && ! status_starts "$2"; then
    st=$(pv status0)
    note="invalid: the work had ended before the close (status bar \"$st\", not \"$2...\"); "
  fi
  "$PY" -I -S "$ROOT/tools/wm_close.py" "$MAIN" || note="${note}the close message was not sent; "
  local end=$((SECONDS + MODAL_WAIT))
  while alive && ((SECONDS < end)); do sleep 0.01; done
  if alive; then
    local shown=no
    xwininfo -id "$MAIN" 2>/dev/null | grep -q 'Map State: IsViewable' && shown=yes
    printf '%s\t%s\t-\tnot ended after %s s\t-\t%sthe close was dropped: the program stays (main window shown: %s); OVER the 2 s limit\t%s\n' \
      "$CASE" "$STEP" "$MODAL_WAIT" "$note" "$shown" "$(load)" >>"$RESULTS"
    log "  not ended after $MODAL_WAIT s (main window shown: $shown)"
    return
  fi
  ended=$(($(now_ms) - T0))
  exit_status
  status=$EXIT_TEXT
  printf '%s\t%s\t-\t%s\t-\t%s%s; %s\t%s\n' "$CASE" "$STEP" \
    "$(awk -v m="$ended" 'BEGIN { printf "%.2f", m / 1000 }')" "$note" "$status" \
    "$( ((ended <= 2000)) && echo "within the 2 s limit" || echo "OVER the 2 s limit")" "$(load)" >>"$RESULTS"
  log "  ended after $ended ms, $status"
}
# The contour save under way: its file chosen, the status bar saying so.
start_contour_save() {
  local dlg target=$RUN/contours.plotbook
  menu_pick "$MAIN" File "Save Contours as Point List" || return 1
  dlg=$(wait_window '^Select Map Data Output File\.\.\.$' 10) || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 5 -- "$target"
  confirm_file_dialog '^Select Map Data Output File\.\.\.$' "$dlg"
  wait_until 30 status_starts Saving
}
case_modalclose() {
  KEEP_LOGS=1
  if begin_case modalclose-save "checkerboard: main window closed during the contour save"; then
    if run_steps "load_grid_steps '$INPUTS/checker.warray'" && start_contour_save; then
      wm_close_row "during the contour save" Saving
    else
      printf '%s\tsave\t-\tnot reached\t-\tthe save did not start\t\n' "$CASE" >>"$RESULTS"
    fi
    end_case
  fi
  if begin_case modalclose-tle "main window closed while the Select Satellite box is up"; then
    if menu_pick "$MAIN" Tools "Satellite TLE Ground Track..." &&
      answer_file_dialog '^Select TLE Input File\.\.\.$' "$ROOT/tests/data/tle/track-reference.tle" &&
      wait_window '^Select Satellite:$' 30 >/dev/null; then
      wm_close_row "with the Select Satellite box up"
    else
      printf '%s\tSelect Satellite box\t-\tnot reached\t-\tthe box did not show\t\n' "$CASE" >>"$RESULTS"
    fi
    end_case
  fi
  if begin_case modalclose-settings "main window closed while the Map Settings dialog is up"; then
    if menu_pick "$MAIN" Options "Map Settings..." && wait_window '^Map Settings$' 30 >/dev/null; then
      wm_close_row "with the Map Settings dialog up"
    else
      printf '%s\tMap Settings\t-\tnot reached\t-\tthe dialog did not show\t\n' "$CASE" >>"$RESULTS"
    fi
    end_case
  fi
  # The ground track saved over an earlier file (its Replace confirmed):
  # the close while the question "Include Orbit Altitude?" is up abandons
  # the save. The row says too whether the earlier file is byte for byte as
  # it was, and whether the recent files the close saved are those the
  # program had before the save (the TLE file only).
  if begin_case modalclose-track "main window closed while Include Orbit Altitude? is up, the target an existing file"; then
    local track=$RUN/track.plotbook tle=$ROOT/tests/data/app/iss.tle dlg="" ask="" kept recent why=""
    printf 'the earlier track\n' >"$track"
    cp "$track" "$RUN/track.before"
    if ! menu_pick "$MAIN" Tools "Satellite TLE Ground Track..." ||
      ! answer_file_dialog '^Select TLE Input File\.\.\.$' "$tle"; then
      why="the TLE file was not opened"
    else
      wait_complete
      if ! menu_pick "$MAIN" Tools "Save Ground Track as Point List" ||
        ! dlg=$(wait_window '^Select Map Data Output File\.\.\.$' 10); then
        why="the save dialog did not show"
      fi
    fi
    if [[ -n $dlg ]]; then
      if ask=$(type_until_question "$dlg" "$track"); then
        xdotool windowfocus --sync "$ask" 2>/dev/null || true
        xdotool key alt+r
        wait_window '^Include Orbit Altitude\?$' 30 >/dev/null || why="the question did not show"
      else
        why="the question whether to replace the file did not show"
      fi
    fi
    if [[ -z $why ]]; then
      wm_close_row "with Include Orbit Altitude? up, over an earlier file"
      cmp -s "$track" "$RUN/track.before" && kept="earlier file byte for byte unchanged" ||
        kept="earlier file CHANGED"
      recent=$(awk '/^\[Recent\]/ { r = 1; next } /^\[/ { r = 0 } r && /^file[0-9]+=./' \
        "$RUN/home/.Plotbook-Flat/Plotbook-Flat.conf" 2>/dev/null)
      [[ $recent == "file1=$tle" ]] && recent="Recent unchanged" || recent="Recent CHANGED (${recent//$'\n'/ })"
      # Onto the note of the row just written.
      awk -F'\t' -v OFS='\t' -v add="$kept; $recent" 'NR == n { $6 = $6 "; " add } { print }' \
        n="$(wc -l <"$RESULTS")" "$RESULTS" >"$RESULTS.new" && mv "$RESULTS.new" "$RESULTS"
    else
      printf '%s\tInclude Orbit Altitude?\t-\tnot reached\t-\t%s\t\n' "$CASE" "$why" >>"$RESULTS"
    fi
    end_case
  fi
  KEEP_LOGS=""
}

# The main window closed while the toolkit's own question is up inside the
# image save dialog (it runs a loop of its own, which no modal hook sees):
# "replace the file?" after an existing file's name was accepted, and its
# error after a name under a regular file. Each row gives the time until the
# process ended (limit 2 s); a row after the first whether the existing
# file was replaced.
chooser_question_row() {  # chooser_question_row <moment> <path typed>
  local dlg q
  if menu_pick "$MAIN" File "Save Image" && dlg=$(wait_window '^Save Image As \.\.\.$' 10) &&
    q=$(type_until_question "$dlg" "$2"); then
    wm_close_row "$1"
  else
    printf '%s\t%s\t-\tnot reached\t-\tthe question did not show\t\n' "$CASE" "$1" >>"$RESULTS"
  fi
}
case_chooserclose() {
  local existing
  KEEP_LOGS=1
  if begin_case chooserclose-replace "main window closed while the save dialog asks whether to replace a file"; then
    existing=$RUN/existing.png
    printf 'the earlier picture\n' >"$existing"
    cp "$existing" "$RUN/existing.orig"
    chooser_question_row "with the replace question up" "$existing"
    end_case
    printf '%s\t%s\t-\t-\t-\t%s\t%s\n' "$CASE" "the existing file after the close" \
      "$(cmp -s "$existing" "$RUN/existing.orig" && echo "unchanged: nothing replaced" || echo "REPLACED")" "$(load)" >>"$RESULTS"
  fi
  # "The folder contents could not be displayed" needs a folder it cannot
  # read, which root reads all the same; a name under a regular file brings
  # an error of the same kind.
  if begin_case chooserclose-error "main window closed while the save dialog shows its error about a name under a regular file"; then
    printf 'a regular file\n' >"$RUN/plain"
    chooser_question_row "with the error up" "$RUN/plain/x.png"
    end_case
  fi
  KEEP_LOGS=""
}

log "inputs in $INPUTS"
inputs
calibrate
for c in $CASES; do
  case $c in
  points) case_points ;;
  labels) case_labels ;;
  grid) case_grid ;;
  checker) case_checker ;;
  seam) case_seam ;;
  cmdgrid) case_cmdgrid ;;
  closes) case_closes ;;
  reloads) case_reloads ;;
  colours) case_colours ;;
  threads) case_threads ;;
  ulimit) case_ulimit ;;
  longlabels) case_longlabels ;;
  altmap) case_altmap ;;
  altmapchoices) case_altmapchoices ;;
  modalclose) case_modalclose ;;
  chooserclose) case_chooserclose ;;
  *) log "unknown case $c" ;;
  esac
done

{
  echo "Program: $PROGRAM ($type build), $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null)," \
    "view ${VIEW}, window manager: ${PBF_GUI_WM:-none}, $(nproc) cores, limits ${CASE_LIMIT} s and ${MEM_MB} MB a case."
  echo
  echo "| case | step | UI thread's longest block (ms) | picture complete (s) | peak memory (MB) | note | load |"
  echo "|---|---|---|---|---|---|---|"
  awk -F'\t' '{ printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7 }' "$RESULTS"
  echo
  echo "Per case, over its steps after the start: the longest block and the peak memory."
  echo
  echo "| case | UI thread's longest block (ms) | peak memory (MB) |"
  echo "|---|---|---|"
  awk -F'\t' '$2 != "start" && $2 != "view size" {
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      b = $3; sub(/^>=/, "", b); sub(/[^0-9.].*/, "", b)
      if (b != "" && (!($1 in block) || b + 0 > block[$1] + 0)) block[$1] = b + 0
      if ($3 ~ /^>=/ || $3 ~ /blocked/) open[$1] = ">="
      if ($5 ~ /^[0-9]+$/ && $5 + 0 > mem[$1] + 0) mem[$1] = $5 }
    END { for (i = 1; i <= n; i++) { c = order[i]
      printf "| %s | %s%s | %s |\n", c, open[c], (c in block) ? block[c] : "-", (c in mem) ? mem[c] : "-" } }' "$RESULTS"
} >"$OUT/results.md"
cat "$OUT/results.md"
log "results in $OUT"
