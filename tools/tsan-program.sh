#!/usr/bin/env bash
# The whole program built with ThreadSanitizer (PBF_TSAN, -O1 as
# tools/tsan-tests.sh, in the same build folder) and driven from the
# keyboard under Xvfb and openbox, the way a user crosses its work on
# threads:
#   1. two point lists opened one right after the other;
#   2. Escape in the progress window of a contour tracing;
#   3. a close during a list's read, and during its drawing;
#   4. data changes, settings changes and zooms while a list is drawn;
#   5. 20 closes at random moments (the seed is printed; PBF_TSAN_SEED
#      repeats a run).
# PBF_TSAN_SEQUENCES runs only the sequences named (two_lists,
# contour_escape, close_during_work, changes, random_closes), in that order.
# Each program run must end with status 0 and leave no ThreadSanitizer
# report (tools/tsan.supp names only uninstrumented libraries); a report is
# printed. The logs stay in <build-dir>/tsan-program (PBF_TSAN_RESULTS
# names another folder).
#
#   tools/tsan-program.sh [build-dir]      (default build-tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$(readlink -f "${1:-build-tsan}")

if [[ -z ${PBF_GUI_TEST_INNER:-} ]]; then
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$build" "${generator[@]}" -DPBF_TSAN=ON -DPBF_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    >/dev/null
  cmake --build "$build" -j"$(nproc)" --target Plotbook-Flat
fi

PROGRAM=$build/bin/Plotbook-Flat
export PBF_GUI_WM=${PBF_GUI_WM:-openbox}
source "$root/tests/app/gui_test_lib.sh"
under_xvfb "$0" "$build"
scratch_home
export GSETTINGS_BACKEND=memory
started=$SECONDS

RESULTS=${PBF_TSAN_RESULTS:-$build/tsan-program}
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
echo "logs in $RESULTS"

# ---- Inputs: small enough for a few minutes on two cores ----
inputs=$root/tools/responsiveness_inputs.py
# Lines between scattered points: long joins, reduced on several threads.
LINES=$WORK/lines.csv
python3 "$inputs" --count 30000 points "$LINES"
# Labelled lone markers: the marker and label layers, drawn in bands.
LABELS=$WORK/labels.csv
python3 "$inputs" --count 20000 points "$LABELS" L
# A checkerboard: every cell crossed by the default levels, so that the
# tracing keeps its progress window up a while.
GRID=$WORK/checker.warray
python3 "$inputs" --size 300 checker "$GRID"

# ---- One program run ----

PROBE=$WORK/probe.txt
RUN=""
# Starts the program with the arguments given as the run <name> and waits
# for its main window (MAIN, empty when none came).
declare -A RUNS=()
launch() {  # launch <name> [arguments...]
  RUN=$1
  shift
  # A name used again gets a number.
  RUNS[$RUN]=$((${RUNS[$RUN]:-0} + 1))
  ((${RUNS[$RUN]} == 1)) || RUN=$RUN-${RUNS[$RUN]}
  rm -f "$PROBE"
  G_SLICE=always-malloc PBF_UI_PROBE=$PROBE \
    TSAN_OPTIONS="suppressions=$root/tools/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1 log_path=$RESULTS/$RUN.tsan" \
    "$PROGRAM" "$@" >"$RESULTS/$RUN.out" 2>&1 &
  PID=$!
  T0=$SECONDS
  MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
  T1=$SECONDS
  check "$RUN: main window shows" test -n "$MAIN"
  [[ -n $MAIN ]] && return 0
  kill -KILL "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  PID=""
  echo "--- $RUN: program output"
  tail -n 60 "$RESULTS/$RUN.out"
  return 1
}

# Waits for the program's end (pressing Alt+F4 first with "close"), then
# checks that it ended with status 0 and left no ThreadSanitizer report.
# The exit status tells a crash (a signal, an abort) from reports (66).
ended() {  # ended [close]
  if [[ ${1:-} == close && -n $MAIN ]]; then
    xdotool windowactivate --sync "$MAIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
  fi
  local rc=0 reports t2=$SECONDS
  if [[ -n $PID ]]; then
    gone() { ! kill -0 "$PID" 2>/dev/null; }
    if ! wait_until "$WAIT" gone; then
      check "$RUN: the program ends" false
      kill -KILL "$PID" 2>/dev/null || true
    fi
    wait "$PID" || rc=$?
    PID=""
  fi
  echo "$RUN: $((SECONDS - T0)) s (window $((T1 - T0)) s, end $((SECONDS - t2)) s)"
  case $rc in
  0) check "$RUN: ends with status 0" true ;;
  66) check "$RUN: ends without ThreadSanitizer reports (status 66)" false ;;
  *) check "$RUN: ends with status 0, not $rc (a crash or an abort)" false
     echo "--- $RUN: program output"; tail -n 60 "$RESULTS/$RUN.out" ;;
  esac
  reports=$(find "$RESULTS" -maxdepth 1 -name "$RUN.tsan.*" -size +0 | sort)
  check "$RUN: no ThreadSanitizer report" test -z "$reports"
  for f in $reports; do
    echo "--- $f"
    cat "$f"
  done
  MAIN=""
}

# The status line as the program's probe last wrote it (once a second).
status_is() {  # status_is <regex>
  awk 'index($0, "status0=") == 1 { print substr($0, 9); exit }' "$PROBE" 2>/dev/null | grep -Eq "$1"
}
status() { awk 'index($0, "status0=") == 1 { print substr($0, 9); exit }' "$PROBE" 2>/dev/null || true; }
# A modal window of the program over the main window (a question, a
# message): its id, or nothing.
other_window() {
  xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -vx "$MAIN" | head -1 || true
}

# The map takes the keyboard when the pointer enters it: the pointer goes to
# the window's left edge, then into the middle of the map (right of the
# control panel). Nothing is clicked.
pointer_into_map() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$MAIN")"
  xdotool mousemove $((X + 5)) $((Y + HEIGHT / 2))
  xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2))
}
keys() {  # keys <key>...: pressed in the main window, one at a time
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key --clearmodifiers --delay 150 "$@"
}

# File, "Load Point List...": replaces the list shown when the program asks
# (Append or Replace), then types the path into the file dialog.
load_list() {  # load_list <path>
  menu_pick "$MAIN" File "Load Point List..." || return 1
  asked() { [[ -n $(xdotool search --onlyvisible --name '^(Please confirm|Select Map Data Input File\.\.\.)$' 2>/dev/null) ]]; }
  wait_until "$WAIT" asked || return 1
  local q
  q=$(xdotool search --onlyvisible --name '^Please confirm$' 2>/dev/null | head -1 || true)
  if [[ -n $q ]]; then
    xdotool windowfocus --sync "$q" 2>/dev/null || true
    xdotool key alt+r
    window_gone '^Please confirm$' "$WAIT" || return 1
  fi
  answer_file_dialog '^Select Map Data Input File\.\.\.$' "$1"
}
done_loading() { status_is '^(Done|Drawing)'; }

# ---- 1. Two lists opened one right after the other ----
two_lists() {
echo "== two lists, one right after the other"
if launch two-lists-startup "$LINES"; then
  # The first is read from the command line as the window shows.
  check "two-lists-startup: the second list is opened" load_list "$LABELS"
  check "two-lists-startup: it is loaded" wait_until "$WAIT" done_loading
  ended close
fi
if launch two-lists-menu; then
  check "two-lists-menu: the first list is opened" load_list "$LABELS"
  check "two-lists-menu: the second list is opened" load_list "$LINES"
  check "two-lists-menu: it is loaded" wait_until "$WAIT" done_loading
  ended close
fi
}

# ---- 2. Escape during a contour tracing ----
contour_escape() {
echo "== Escape in the contour tracing's progress window"
if launch contour-escape; then
  tracing() {
    menu_pick "$MAIN" File "Load Map Grid Data..." || return 1
    answer_file_dialog '^Select Map Grid Data Input File\.\.\.$' "$GRID" || return 1
    local dlg
    dlg=$(wait_window '^Map Grid Data Settings$' "$WAIT") || return 1
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    xdotool key Escape
    PROGRESS=$(wait_window '^Progress$' "$WAIT")
  }
  PROGRESS=""
  check "contour-escape: the progress window shows" tracing
  if [[ -n $PROGRESS ]]; then
    xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
    xdotool key Escape
    check "contour-escape: the progress window goes" window_gone '^Progress$' "$WAIT"
    # The message that the tracing was cancelled.
    has_box() { [[ -n $(other_window) ]]; }
    no_box() { [[ -z $(other_window) ]]; }
    check "contour-escape: the cancel is reported" wait_until "$WAIT" has_box
    box=$(other_window)
    [[ -z $box ]] || { xdotool windowfocus --sync "$box" 2>/dev/null || true; xdotool key Return; }
    check "contour-escape: the report is answered" wait_until "$WAIT" no_box
  fi
  ended close
fi
}

# ---- 3. A close during a read and during drawing ----
close_during_work() {
echo "== a close during a read, and during drawing"
# The list is read as the window shows: closed at once.
if launch close-reading "$LINES"; then
  echo "close-reading: status \"$(status)\""
  ended close
fi
if launch close-drawing "$LABELS"; then
  check "close-drawing: the list is drawn" wait_until "$WAIT" status_is '^Drawing'
  ended close
fi
}

# ---- 4. Data, settings and zooms changed while drawing ----
changes() {
echo "== data, settings and zooms changed while a list is drawn"
drawing() { wait_until "$WAIT" status_is '^(Drawing|Done)'; }
if launch changes "$LABELS"; then
  pointer_into_map
  check "changes: the list is drawn" drawing
  keys Next Next Right Down Prior Left
  # Point List Settings: the check box "Label Waypoints" toggled, the line
  # width one more, OK.
  settings() {
    menu_pick "$MAIN" Options "Point List Settings..." || return 1
    local dlg
    dlg=$(wait_window '^Point List Settings$' "$WAIT") || return 1
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    xdotool key --delay 100 Tab space Tab Up Return
    window_gone '^Point List Settings$' "$WAIT"
  }
  check "changes: point list settings" settings
  keys ctrl+equal Next Up
  check "changes: another list replaces it" load_list "$LINES"
  keys Next Right Prior
  check "changes: it is loaded" drawing
  keys ctrl+minus Next Left
  check "changes: the list cleared" menu_pick "$MAIN" File "Clear Point List"
  check "changes: the labels again" load_list "$LABELS"
  keys Next Next
  check "changes: zoom to the list" menu_pick "$MAIN" View "Zoom Point List"
  keys Prior Down
  check "changes: settings again" settings
  keys Next Prior
  check "changes: the list cleared again" menu_pick "$MAIN" File "Clear Point List"
  ended close
fi
}

# ---- 5. 20 closes at random moments ----
random_closes() {
SEED=${PBF_TSAN_SEED:-$(( $(date +%s) % 32768 ))}
echo "== 20 closes at random moments, seed $SEED (PBF_TSAN_SEED=$SEED repeats them)"
RANDOM=$SEED
for i in $(seq 1 20); do
  args=()
  case $((RANDOM % 4)) in
  0) ;;
  1) args=("$LINES") ;;
  2) args=("$LABELS") ;;
  3) args=("$GRID") ;;
  esac
  # Up to 6 s after the window shows: while the world image or the file is
  # read, the lines built, the grid traced or the layers drawn. The delay
  # is the test's input, not a wait.
  delay=$(printf '%d.%03d' $((RANDOM % 6)) $((RANDOM % 1000)))
  name=$(printf 'random-close-%02d' "$i")
  echo "$name: ${args[*]:-no file}, closed $delay s after the window shows"
  if launch "$name" "${args[@]}"; then
    sleep "$delay"
    ended close
  fi
done
}

for sequence in ${PBF_TSAN_SEQUENCES:-two_lists contour_escape close_during_work changes random_closes}; do
  case $sequence in
  two_lists | contour_escape | close_during_work | changes | random_closes)
    t0=$SECONDS
    "$sequence"
    echo "$sequence: $((SECONDS - t0)) s"
    ;;
  *) check "a known sequence: $sequence" false ;;
  esac
done

echo "ThreadSanitizer program run: $((SECONDS - started)) s"
finish
