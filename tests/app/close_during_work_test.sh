#!/usr/bin/env bash
# Closing the real program while it works, under a window manager, from the
# keyboard:
#   the contour tracing of a grid behind its progress dialog -> Alt+F4 on
#   the main window, or on the progress dialog, cancels it and the program
#   ends with status 0; Escape in the progress dialog only cancels it;
#   a point list being read, and being drawn -> Alt+F4 ends the program;
#   the contours being saved behind their progress window, the chooser of a
#   TLE file ("Select Satellite:"), a settings dialog and a message box ->
#   the main window's close (Alt+F4 to the window manager with the main
#   window focused: the toolkit drops it, the program hears it all the
#   same) ends the modal window as cancelled and the program with status 0;
#   the earlier file at the save's target stays as it was;
#   the toolkit's own question in a save dialog (whether to replace an
#   existing file; its error about a name under a regular file) -> the main
#   window's close answers it as cancelled, ends the dialog and the program
#   with status 0; the existing file stays as it was;
#   the question "Include Orbit Altitude?" of a ground track's save over an
#   earlier file (Replace confirmed) -> the window manager's close of the
#   main window abandons the save: the program ends with status 0, the
#   earlier file, the recent files and the folder of saves stay as they were.
# No time is measured: each end is waited for with a generous bound.
# Usage: close_during_work_test.sh <program> <TLE file of several sets> <point list>
#                                  <TLE file of one set>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
TLE=$(readlink -f "$2")
POINTS=$(readlink -f "$3")
ONE_SET=$(readlink -f "$4")
WM_CLOSE="$(dirname "$(readlink -f "$0")")/../../tools/wm_close.py"
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
export GSETTINGS_BACKEND=memory

# A checkerboard of 0 and 2: every cell crossed by the default levels, so
# that the tracing and its store keep the progress dialog up a while.
GRID="$WORK/checker.warray"
awk 'BEGIN { n = 360; print "0, 0"; print -(n - 1) ", " (n - 1); print "1, 1"
  for (r = 0; r < n; r++) { line = ""; for (c = 0; c < n; c++) line = line ((r + c) % 2 ? "2 " : "0 "); print line } }' >"$GRID"
# Its contours written as a point list take some seconds (some 200 MB).
SAVE_GRID="$WORK/checker-save.warray"
awk 'BEGIN { n = 500; print "0, 0"; print -(n - 1) ", " (n - 1); print "1, 1"
  for (r = 0; r < n; r++) { line = ""; for (c = 0; c < n; c++) line = line ((r + c) % 2 ? "2 " : "0 "); print line } }' >"$SAVE_GRID"
# A point list that takes a while to read and to draw.
LIST="$WORK/points.csv"
awk 'BEGIN { srand(7); for (i = 0; i < 400000; i++) printf "%.6f,%.6f,0,p%d\n", rand() * 170 - 85, rand() * 358 - 179, i }' >"$LIST"

# Ends when the program has ended; checks its status.
ended() {  # ended <what>
  local end=$((SECONDS + 120))
  while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
  if kill -0 "$PID" 2>/dev/null; then
    check "$1: the program ends" false
    kill "$PID" 2>/dev/null || true
    PID=""
    return
  fi
  local rc=0
  wait "$PID" || rc=$?
  PID=""
  check "$1: the program ends with status 0 (got $rc)" test "$rc" -eq 0
}

# Opens the grid through the File menu and answers its settings dialog with
# Escape: the tracing starts behind the progress dialog, whose id is put in
# PROGRESS.
start_tracing() {
  PROGRESS=""
  menu_pick "$MAIN" File "Load Map Grid Data..." || return 1
  answer_file_dialog '^Select Map Grid Data Input File\.\.\.$' "$GRID" || return 1
  local dlg
  dlg=$(wait_window '^Map Grid Data Settings$' 120) || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key Escape
  PROGRESS=$(wait_window '^Progress$' 120) || return 1
}

# ---- Alt+F4 on the main window while the progress dialog is up ----
start_program || true
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "tracing: the progress dialog shows" start_tracing
xdotool windowactivate --sync "$MAIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key alt+F4
ended "Alt+F4 on the main window during the tracing"

# ---- Alt+F4 on the progress dialog ----
start_program || true
check "main window shows again" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "tracing again: the progress dialog shows" start_tracing
xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
xdotool key alt+F4
ended "Alt+F4 on the progress dialog"

# ---- Escape in the progress dialog: cancelled, the program stays ----
start_program || true
check "main window shows a third time" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "tracing a third time: the progress dialog shows" start_tracing
xdotool windowfocus --sync "$PROGRESS" 2>/dev/null || true
xdotool key Escape
check "Escape: the progress dialog goes" window_gone '^Progress$' 120
check "Escape: the program stays" kill -0 "$PID"
# The message that the tracing was cancelled, a window of its own.
message_box() { xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -vx "$MAIN" | head -1 || true; }
has_box() { [[ -n $(message_box) ]]; }
no_box() { [[ -z $(message_box) ]]; }
check "Escape: the cancel is reported" wait_until 120 has_box
box=$(message_box)
[[ -z "$box" ]] || { xdotool windowfocus --sync "$box" 2>/dev/null || true; xdotool key Return; }
check "the report is answered" wait_until 120 no_box
close_program "$MAIN"
# Not left behind to be taken for the next program's window.
[[ -z "$PID" ]] || { kill "$PID" 2>/dev/null || true; PID=""; }

# The status line, as the program's probe last wrote it.

# ---- A point list read, then drawn ----
for moment in read drawn; do
  rm -f "$WORK/probe.txt"
  start_program "$LIST" || true
  check "$moment: main window shows" test -n "$MAIN"
  [[ -n "$MAIN" ]] || finish_with_logs
  if [[ $moment == drawn ]]; then
    check "the list is read and drawn" wait_until 120 status_is '^(Drawing|Done)'
  else
    wait_until 120 status_is '^Loading' || true
  fi
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key alt+F4
  ended "Alt+F4 while the list is $moment"
done

# ---- The main window closed while a modal window of the program is up ----
# The main window is disabled, or a modal dialog holds the toolkit's grab:
# the window manager's close of the main window (Alt+F4 with it focused;
# activating it would focus the dialog) is dropped by the toolkit.
close_main() {
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key alt+F4
}
intact() { [[ -f "$1" && $(cat "$1") == "$2" ]]; }
# The save runs while its progress window is up (the status bar may name a
# layer being drawn meanwhile, on a busy machine).
saving() { xdotool search --onlyvisible --name '^Progress$' >/dev/null 2>&1; }
shows() { wait_window "$1" 120 >/dev/null; }

# The contours saved behind their progress window. The earlier file is put
# at the target once the save runs (the save dialog would ask before it
# replaced one): the save writes beside it and renames over it at its end.
start_program "$SAVE_GRID" || true
check "save: main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
# The tracing runs at background priority: with every core busy with other
# work it takes minutes, so its bound is longer than the others'.
check "save: the grid is traced" wait_until 600 at_rest
TARGET="$WORK/saved/contours.plotbook"
mkdir -p "$WORK/saved"
menu_pick "$MAIN" File "Save Contours as Point List" || true
check "save: the file is named" answer_file_dialog '^Select Map Data Output File\.\.\.$' "$TARGET" replace
check "save: the progress window shows" shows '^Progress$'
echo "the earlier file" >"$TARGET"
check "save: still saving" saving
close_main
ended "the main window closed during the contour save"
check "save: the earlier file is intact" intact "$TARGET" "the earlier file"

# The chooser of a TLE file of several sets, at start-up.
start_program "$TLE" || true
check "chooser: main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "chooser: Select Satellite: shows" shows '^Select Satellite:$'
close_main
ended "the main window closed while Select Satellite: is up"

# A settings dialog.
start_program || true
check "settings: main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
menu_pick "$MAIN" Options "Map Settings..." || true
check "settings: Map Settings shows" shows '^Map Settings$'
close_main
ended "the main window closed while Map Settings is up"

# A message box of the toolkit's own (its own loop): a second point list
# asks whether to append or replace.
start_program "$POINTS" || true
check "message box: main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "message box: the list is loaded" wait_until 120 at_rest
menu_pick "$MAIN" File "Load Point List..." || true
check "message box: Please confirm shows" shows '^Please confirm$'
close_main
ended "the main window closed while the message box is up"

# A question the toolkit asks on its own inside a save dialog, with a loop
# of its own: an existing file's name accepted -> "replace it?"; a name
# under a regular file -> its error that it cannot create a file there. The
# main window's close (as its frame's close button sends it: Alt+F4 would
# go to the question) answers it as cancelled, then ends the dialog and the
# program: the existing file is not replaced.
EXISTING="$WORK/existing.png"
printf 'the earlier picture\n' >"$EXISTING"
cp "$EXISTING" "$WORK/existing.orig"
printf 'a regular file\n' >"$WORK/plain"
for asked in replace error; do
  typed=$EXISTING
  [[ $asked == error ]] && typed=$WORK/plain/x.png
  start_program || true
  check "$asked: main window shows" test -n "$MAIN"
  [[ -n "$MAIN" ]] || finish_with_logs
  menu_pick "$MAIN" File "Save Image" || true
  chooser=$(wait_window '^Save Image As \.\.\.$' "$WAIT" || true)
  check "$asked: the save dialog shows" test -n "$chooser"
  question=""
  [[ -n "$chooser" ]] && question=$(type_until_question "$chooser" "$typed" || true)
  check "$asked: the toolkit's question shows" test -n "$question"
  python3 "$WM_CLOSE" "$MAIN" || true
  ended "the main window closed while the toolkit's $asked question is up"
done
check "replace: the existing file is unchanged" cmp -s "$EXISTING" "$WORK/existing.orig"
# The ground track saved over an earlier file: the file dialog's Replace
# confirmed, then the question whether to include the altitude is up at the
# close. The recent files are seeded; the start-up's TLE file goes first.
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
TRACK="$WORK/saved/track.plotbook"
mkdir -p "$WORK/saved"
printf 'the earlier track\n' >"$TRACK"
cp "$TRACK" "$WORK/track.before"
mkdir -p "$(dirname "$CONF")"
printf '[Recent]\nfile1=%s\n' "$POINTS" >"$CONF"
recent() { awk '/^\[Recent\]/ { r = 1; next } /^\[/ { r = 0 } r && /^file[0-9]+=./' "$CONF"; }
recent_kept() { [[ $(recent) == "$(printf 'file1=%s\nfile2=%s' "$ONE_SET" "$POINTS")" ]]; }
# Names an existing file in a save dialog and confirms the toolkit's
# question whether to replace it (Alt+R: Replace).
save_over() {  # save_over <dialog regex> <path>
  local dlg ask
  dlg=$(wait_window "$1" "$WAIT") || return 1
  ask=$(type_until_question "$dlg" "$2") || return 1
  xdotool windowfocus --sync "$ask" 2>/dev/null || true
  xdotool key alt+r
  window_gone "$1" "$WAIT"
}
start_program "$ONE_SET" || true
check "track: main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
check "track: the TLE file is loaded" wait_until 120 at_rest
menu_pick "$MAIN" Tools "Save Ground Track as Point List" || true
check "track: the earlier file named, Replace confirmed" save_over '^Select Map Data Output File\.\.\.$' "$TRACK"
check "track: Include Orbit Altitude? shows" shows '^Include Orbit Altitude\?$'
check "track: the close is sent" python3 "$WM_CLOSE" "$MAIN"
ended "the main window closed while Include Orbit Altitude? is up"
check "track: the earlier file is byte for byte as it was" cmp -s "$TRACK" "$WORK/track.before"
check "track: the recent files are as they were ($(recent | tr '\n' ' '))" recent_kept
folder_kept() { ! grep -qx "PointPath=$WORK/saved" "$CONF"; }
check "track: the save's folder is not kept ($(grep '^PointPath=' "$CONF" || true))" folder_kept

finish_with_logs
