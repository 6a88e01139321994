# Shared pieces of the shell tests that drive the real program under Xvfb.
# Sourced first thing:
#   source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
#   under_xvfb "$0" "$@"   # the script again under a display of its own
#   scratch_home           # a temporary HOME in $WORK, removed at exit
# The caller sets PID to the program's process id so that it is ended at
# exit, and keeps its counters through check and finish.

IM=convert-im6.q16  # ImageMagick's convert (a convert on PATH may be another)

passed=0
failed=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit $?
}
# finish, showing the program's output ($WORK/program.log) after a failure.
end_test() {
  if ((failed > 0)); then
    echo "--- program output"; cat "$WORK/program.log"
  fi
  finish
}

# Runs the command until it succeeds, for at most the given seconds.
wait_until() {  # wait_until <seconds> <command...>
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS < end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Visible window whose name matches, within the given seconds; prints its id.
wait_window() {  # wait_window <regex> <seconds>
  local end=$((SECONDS + $2)) id
  while ((SECONDS < end)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  return 1
}
window_gone() {  # window_gone <regex> <seconds>
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# True when the numbers differ by at most tolerance.
near() {  # near <a> <b> <tolerance>
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

# Opens a menu of the main window with Alt+<menu key> and, once its popup
# shows (a second visible window of the program's name), presses the item
# key(s).
menu_command() {  # menu_command <main window id> <menu key> <item key>...
  local main=$1 menu=$2 before
  shift 2
  before=$(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | wc -l)
  xdotool windowfocus --sync "$main" 2>/dev/null || true
  xdotool key "alt+$menu"
  popup_shows() {
    (($(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | wc -l) > before))
  }
  wait_until 5 popup_shows || return 1
  xdotool key "$@"
}

# Types a path into the file dialog whose name matches and accepts it. The
# location field of an open dialog opens on "/" and a save dialog's name
# field has the focus already; a name without a folder (taken in the folder
# the dialog shows) needs the location field opened first (Ctrl+L, open
# dialogs only). The first Return may only close the name completion, so
# Return is pressed until the dialog goes. With "replace", the name a save
# dialog proposes is selected whole first (the toolkit selects only the part
# before the extension).
answer_file_dialog() {  # answer_file_dialog <regex> <path> [replace]
  local dlg
  dlg=$(wait_window "$1" 10) || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  [[ ${3:-} == replace ]] && xdotool key ctrl+a
  [[ "$2" == /* ]] || xdotool key ctrl+l
  xdotool type --delay 10 "$2"
  for _ in 1 2 3 4; do
    window_gone "$1" 1 && return 0
    xdotool key Return
  done
  window_gone "$1" 5
}

# A scratch folder WORK with HOME inside it, removed at exit together with
# the program (PID, set by the caller once it runs).
scratch_home() {
  export NO_AT_BRIDGE=1
  WORK=$(mktemp -d)
  export HOME="$WORK/home"
  mkdir -p "$HOME"
  PID=""
  # "|| true": under set -e a failed kill (the program gone) would end the
  # trap, and the script, with status 1.
  trap '{ [[ -n "$PID" ]] && kill "$PID" 2>/dev/null; } || true; rm -rf "$WORK"' EXIT
}

# Ends the program (PID) with Alt+F4 on its main window and checks that it
# went with status 0.
close_program() {  # close_program <window id>
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key alt+F4
  local end=$((SECONDS + 15))
  while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
  if kill -0 "$PID" 2>/dev/null; then
    check "Alt+F4 ends the program" false
  else
    local rc=0
    wait "$PID" || rc=$?
    PID=""
    check "Alt+F4 ends the program with status 0 (got $rc)" test "$rc" -eq 0
  fi
}

# True when the [Recent] group of the configuration file lists path first.
recent_first() {  # recent_first <configuration file> <path>
  awk -v f="file1=$2" '/^\[Recent\]/ { r = 1; next } /^\[/ { r = 0 } r && $0 == f { ok = 1 } END { exit !ok }' "$1"
}

# The viewpoint fields of the main window are the white boxes of its control
# panel at the left, top to bottom and left to right: latitude, longitude,
# zoom. A read-only field still selects its text on a triple click, which
# the selection then hands out.
fields() {  # fields <window id>: "x y width height" per field, window-relative
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$WORK/fields.png"
  # The panel ends at the first column (past the margin) without the
  # panel's background colour: the map view's.
  local panel
  panel=$($IM "$WORK/fields.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    -fill black -opaque white -fuzz 1% -fill white -opaque '#f6f5f4' -fuzz 0 -fill black +opaque white \
    -scale "${WIDTH}x1!" -depth 16 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $1 > 40 && $3 / 65535 < 0.25 { print $1; exit }')
  $IM "$WORK/fields.png" -crop "${panel:-$((WIDTH / 3))}x${HEIGHT}+${X}+${Y}" +repage \
    -fuzz 1% -fill white -opaque white -fill black +opaque white \
    -define connected-components:verbose=true \
    -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" { split($2, g, /[x+]/); if (g[1] >= 80 && g[2] >= 20 && g[2] <= 60) print g[4], g[3], g[1], g[2] }' |
    sort -n -k1,1 |
    # The focused field is drawn a pixel or two smaller: boxes less than
    # ten rows apart are one row of fields, ordered left to right.
    awk 'NR == 1 || $1 > top + 10 { top = $1 } { print top, $2, $1, $3, $4 }' |
    sort -n -k1,1 -k2,2 | cut -d" " -f2-
}
field_text() {  # field_text <window id> <index from 1>
  local box fx fy fw fh X Y WIDTH HEIGHT SCREEN WINDOW
  box=$(fields "$1" | sed -n "${2}p")
  [[ -n "$box" ]] || return 1
  read -r fx fy fw fh <<<"$box"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  # A marker first (xclip takes the selection in the background), so that
  # the field's text is known to have arrived.
  printf 'no-field-text' | xclip -selection primary -i
  wait_until 5 selection_is no-field-text || return 1
  xdotool mousemove $((X + fx + fw / 2)) $((Y + fy + fh / 2)) click --repeat 3 --delay 50 1
  # The first click of three may take the selection before the text is
  # selected: wait for the text.
  wait_until 5 selection_has_text || return 1
  xclip -o -selection primary 2>/dev/null
}
selection_is() { [[ "$(xclip -o -selection primary 2>/dev/null)" == "$1" ]]; }
selection_has_text() {
  local s
  s=$(xclip -o -selection primary 2>/dev/null) && [[ -n "$s" && "$s" != no-field-text ]]
}

# True once the world image shows: the right half of the window, where the
# map lies right of the control panel, is in good part clearly blue (the
# oceans). Sets blue to that fraction; the screenshot is $WORK/screen.png.
blue=""
map_shows() {  # map_shows <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$WORK/screen.png"
  blue=$($IM "$WORK/screen.png" -crop "$((WIDTH / 2))x${HEIGHT}+$((X + WIDTH / 2))+${Y}" +repage \
    -resize 200x -fx '(b > r + 0.1 && b > g) ? 1 : 0' -format '%[fx:mean]' info:)
  awk -v s="$blue" 'BEGIN { exit !(s > 0.1) }'
}

# Runs the calling script again under a display of its own, once:
#   source .../gui_test_lib.sh; under_xvfb "$0" "$@"
under_xvfb() {
  if [[ -z "${PBF_GUI_TEST_INNER:-}" ]]; then
    export PBF_GUI_TEST_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}

# ---- Menus, file dialogs and screen regions ----

# True while a menu of the program is open: its popup is a second visible
# window of the program's name.
menu_open() {
  (($(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | wc -l) > 1))
}
# Opens a menu of the main window by its Alt key and activates the item
# <downs> presses of Down below the first. The toolkit skips separators and
# disabled items, so the caller counts the enabled items only.
menu_pick() {  # menu_pick <window id> <alt key> <downs>
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "alt+$2"
  wait_until 5 menu_open || return 1
  local i
  for ((i = 0; i < $3; i++)); do xdotool key Down; done
  xdotool key Return
  wait_until 5 bash -c '(($(xdotool search --onlyvisible --name "^Plotbook-Flat$" 2>/dev/null | wc -l) < 2))'
}
# Position of a word in the rest of the arguments, from 0.
index_of() {  # index_of <word> <words...>
  local want=$1 i=0
  shift
  for w in "$@"; do
    [[ $w == "$want" ]] && { echo "$i"; return 0; }
    i=$((i + 1))
  done
  return 1
}

# Root-window screenshot cut to a region: <file> <w>x<h>+<x>+<y>.
shot_region() {  # shot_region <file> <geometry>
  import -window root "$WORK/root.png"
  $IM "$WORK/root.png" -crop "$2" +repage "$1"
}
# RMSE (0..1) of two images of one size.
image_difference() {  # image_difference <a> <b>
  { compare-im6.q16 -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'
}
# True when the numbers compare so: above <a> <b> is a > b.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a > b) }'; }

# The map of the main window: right of the control panel, below the menu
# bar, above the status bar, with a margin. Sets MAPREGION for map_shot.
MAPREGION=""
map_region() {  # map_region <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  MAPREGION="$((WIDTH * 62 / 100))x$((HEIGHT - 70))+$((X + WIDTH * 37 / 100))+$((Y + 35))"
}
map_shot() { shot_region "$1" "$MAPREGION"; }
# Waits until the map differs from <image> by more than (or, with "same",
# at most) the tolerance; prints the last difference.
wait_map() {  # wait_map <image> changed|same <tolerance>
  local end=$((SECONDS + 15)) d
  while :; do
    map_shot "$WORK/now.png"
    d=$(image_difference "$WORK/now.png" "$1")
    if [[ $2 == changed ]]; then above "$d" "$3" && break; else above "$3" "$d" && break; fi
    ((SECONDS < end)) || break
    sleep 0.2
  done
  echo "$d"
}

# Starts the program with the arguments given, its output in
# $WORK/program.log, and waits for its main window (MAIN, empty when none
# came) and the world image on it.
start_program() {  # start_program [arguments...]
  "$PROGRAM" "$@" >"$WORK/program.log" 2>&1 &
  PID=$!
  MAIN=$(wait_window '^Plotbook-Flat$' 30 || true)
  [[ -n $MAIN ]] || return 1
  wait_until 20 map_shows "$MAIN" || true
  map_region "$MAIN"
}
# finish, after the program's output and the settings file (CONF, when
# set) when something failed.
finish_with_logs() {
  if ((failed > 0)); then
    echo "--- program output"; cat "$WORK/program.log"
    [[ -n ${CONF:-} && -f $CONF ]] && { echo "--- $CONF"; cat "$CONF"; }
  fi
  finish
}
