#!/usr/bin/env bash
# Faults a user met in the real program, each checked where it showed:
# - "ISS.TLE" (upper-case extension) on the command line and from the
#   recent files builds its ground track, with no "Invalid file format";
# - arrow keys and Page Down on the map move the view, the viewpoint fields
#   follow, and a move button then moves on from there (fields and map);
# - after a dialog closed with the pointer over the map, an arrow key moves
#   the view (not the focus among the panel's buttons);
# - the help window closes with Escape, and opening it prints no GTK
#   warnings.
# Usage: view_keys_help_test.sh <program> <element-set file of one satellite>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
TLE=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
UPPER="$WORK/ISS.TLE"
cp "$TLE" "$UPPER"

# ---- ISS.TLE from the command line ----
start_program "$UPPER" || true
check "main window shows" test -n "$MAIN"
[[ -n $MAIN ]] || finish_with_logs
no_error_box() { ! xdotool search --onlyvisible --name '^(Error|Plotbook-Flat Error)' >/dev/null 2>&1; }
# The file is opened once the start-up has read the world image.
check "the start-up ended" wait_until "$WAIT" startup_ended
check "at rest after the start-up" wait_until "$WAIT" at_rest
check "no error box after ISS.TLE on the command line" no_error_box
close_program "$MAIN"
check "ISS.TLE opened as element sets (first recent file)" recent_first "$CONF" "$UPPER"
check "no invalid-format message" bash -c "! grep -q 'Invalid file format' '$WORK/program.log'"

# ---- ISS.TLE from the recent files, then keys on the map ----
start_program || true
[[ -n $MAIN ]] || finish_with_logs
eval "$(xdotool getwindowgeometry --shell "$MAIN")"  # X Y WIDTH HEIGHT
map_shot "$WORK/before-track.png"
check "menu File: Recent Files, the first entry" submenu_pick_first "$MAIN" File "Recent Files"
changed=$(wait_map "$WORK/before-track.png" changed 0.002)
check "the recent ISS.TLE draws its track (map changed by $changed)" above "$changed" 0.002
check "no error box after the recent ISS.TLE" no_error_box
check "no invalid-format message from the recent files" bash -c "! grep -q 'Invalid file format' '$WORK/program.log'"

field_is() { [[ "$(field_text "$MAIN" "$1")" == "$2" ]]; }
wait_field() { wait_until "$WAIT" field_is "$1" "$2"; }
# The map takes the keyboard when the pointer enters it: the first key
# moving the map shows it has, and the others follow. (The fields are read
# after the keys only: a field read takes the keyboard.)
xdotool mousemove --sync $((X + WIDTH * 3 / 4)) $((Y + HEIGHT / 2))
xdotool mousemove --sync $((X + WIDTH * 3 / 4 + 20)) $((Y + HEIGHT / 2 + 20))
map_shot "$WORK/before-keys.png"
xdotool key Left
d_first=$(wait_map "$WORK/before-keys.png" changed 0.002)
check "the map takes the keyboard as the pointer enters it ($d_first)" above "$d_first" 0.002
xdotool key Left Up Next
check "keys: longitude field follows (-60)" wait_field 2 -60
check "keys: latitude field follows (15)" wait_field 1 15
check "keys: zoom field follows (1)" wait_field 3 1
map_shot "$WORK/after-keys.png"
buttons=$(move_buttons "$MAIN")
check "six move and zoom buttons found" test "$(wc -l <<<"$buttons")" -eq 6
xdotool mousemove $(sed -n "4p" <<<"$buttons") click 1   # down: 15 / 2 at zoom 1
check "down button after the keys: latitude 7.5" wait_field 1 7.5
check "down button after the keys: longitude stays -60" field_is 2 -60
check "down button after the keys: zoom stays 1" field_is 3 1
# The picture moved on from the keys' view, not back to the old one.
d_keys=$(wait_map "$WORK/after-keys.png" changed 0.002)
d_start=$(image_difference "$WORK/now.png" "$WORK/before-keys.png")
check "map moved on from the keys' view ($d_keys)" above "$d_keys" 0.002
check "map did not jump back to the view before the keys ($d_start)" above "$d_start" 0.002

# ---- A dialog closed over the map: the arrow keys still move the view ----
# The down button has the keyboard. The location dialog opens (Ctrl+G),
# the pointer moves onto the map while the dialog is up (as when the user
# ends it with a click on its button over the map), and the dialog closes
# (Escape): the pointer has not entered the map since.
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key ctrl+g
LOC=$(wait_window '^Set View Location$' "$WAIT" || true)
check "Ctrl+G opens the location dialog" test -n "$LOC"
if [[ -n $LOC ]]; then
  # A corner of the map the dialog (centred on the window) leaves free.
  xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT * 4 / 5))
  xdotool windowfocus --sync "$LOC" 2>/dev/null || true
  xdotool key Escape
  check "the location dialog closes on Escape" window_gone '^Set View Location$' "$WAIT"
fi
# The main window has the keyboard again (the window manager's part, done
# here when there is none).
xdotool windowactivate --sync "$MAIN" 2>/dev/null || xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
map_shot "$WORK/before-dialog-key.png"
xdotool key Left
d_left=$(wait_map "$WORK/before-dialog-key.png" changed 0.002)
check "Left after the dialog moves the map ($d_left)" above "$d_left" 0.002
check "Left after the dialog: longitude field follows (-75)" wait_field 2 -75
check "Left after the dialog: latitude stays 7.5" field_is 1 7.5

# ---- Help: Escape closes it, no GTK warnings ----
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key ctrl+F1
HELP=$(wait_window '^Help' "$WAIT" || true)
check "Ctrl+F1 opens the help window" test -n "$HELP"
if [[ -n $HELP ]]; then
  xdotool windowactivate --sync "$HELP" 2>/dev/null || xdotool windowfocus --sync "$HELP" 2>/dev/null || true
  xdotool key Escape
  check "Escape closes the help window" window_gone '^Help' "$WAIT"
fi
check "no GTK warnings" bash -c "! grep -q 'Gtk-CRITICAL' '$WORK/program.log'"
close_program "$MAIN"
finish_with_logs
