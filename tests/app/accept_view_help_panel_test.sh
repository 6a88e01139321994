#!/usr/bin/env bash
# The View, Options and Help menus and the control panel of the real
# program, driven as a user would, each outcome checked on the screen and
# in the settings file:
#   "&Location..." (Ctrl+G), Zoom In and Out by their keys, "Max Zoom In",
#   "Max Zoom Out", "Centre Point List" and "Zoom Point List" -> the
#   viewpoint fields; "&Map Settings...", "&MapQuest Options..." (a change
#   kept in the settings file) and "&Point List Settings..."; "&View Help",
#   "&Licence", "&Check for Updates..." against a local server, "&About";
#   the six move and zoom buttons, the display check boxes (the map changes
#   and comes back) and the map type (a static map from the local server).
# Usage: accept_view_help_panel_test.sh <program> <point list> <https server
#        script> <static map image>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
POINTS=$(readlink -f "$2")
SERVER=$(readlink -f "$3")
STATIC=$(readlink -f "$4")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
# No settings daemon here: the toolkit keeps its own settings in memory.
export GSETTINGS_BACKEND=memory
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
SERVER_PID=""
trap '{ [[ -n "$PID" ]] && kill "$PID" 2>/dev/null; [[ -n "$SERVER_PID" ]] && kill "$SERVER_PID" 2>/dev/null; } || true; rm -rf "$WORK"' EXIT

# ---- A local server for the update check and the static map ----
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$WORK/server.key" -out "$WORK/server.pem" \
  >/dev/null 2>&1
exec 3< <(python3 "$SERVER" "$WORK/server.pem" "$WORK/server.key" "$STATIC")
read -r PORT SERVER_PID <&3
check "test server runs (port $PORT)" test -n "$PORT"
mkdir -p "$(dirname "$CONF")"
cat >"$CONF" <<EOF
[Online]
MapQuestHost=127.0.0.1:$PORT
MapQuestKey=IMAGEKEY
UpdateHost=127.0.0.1:$PORT
CACertFile=$WORK/server.pem
EOF

start_program "$POINTS" || true
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT

focus_main() { xdotool windowfocus --sync "$MAIN" 2>/dev/null || true; }
press() { focus_main; xdotool key --clearmodifiers "$@"; }
# The viewpoint fields: latitude 1, longitude 2, zoom 3.
field_is() { [[ "$(field_text "$MAIN" "$1")" == "$2" ]]; }
wait_field() {  # wait_field <index> <text>: true once the field shows it
  wait_until "$WAIT" field_is "$1" "$2"
}
# Ends the dialog called <regex> with a key and waits for it to go.
close_dialog() {  # close_dialog <regex> <key>
  local d
  d=$(wait_window "$1" "$WAIT") || return 1
  xdotool windowfocus --sync "$d" 2>/dev/null || true
  xdotool key "$2"
  window_gone "$1" "$WAIT"
}

# Opens a menu item by its label. A viewpoint field read last keeps the
# focus and with it the Alt keys: the focus goes to the map first.
pick() {  # pick <menu> <item label>
  # A click on the map (which takes no other action on a click) takes it.
  xdotool mousemove $((X + WIDTH * 3 / 4 + 40)) $((Y + HEIGHT / 2 + 40)) click 1
  check "menu $1: $2" menu_pick "$MAIN" "$1" "$2"
}

# ---- View ----
# The list given on the command line is centred at start.
check "start-up list centred: latitude" wait_field 1 -24.55
check "start-up list centred: longitude" field_is 2 133.9

press ctrl+g
LOC=$(wait_window '^Set View Location$' "$WAIT" || true)
check "Ctrl+G opens the location dialog" test -n "$LOC"
if [[ -n $LOC ]]; then
  xdotool windowfocus --sync "$LOC" 2>/dev/null || true
  xdotool key ctrl+a type "10"
  xdotool key Tab ctrl+a
  xdotool type "20"
  xdotool key Tab ctrl+a
  xdotool type "2"
  xdotool key Return
  check "location dialog closes on Return" window_gone '^Set View Location$' "$WAIT"
fi
check "location: latitude 10" wait_field 1 10
check "location: longitude 20" field_is 2 20
check "location: zoom 2" field_is 3 2

press ctrl+plus
check "Ctrl++ zooms in" wait_field 3 3
press ctrl+minus
check "Ctrl+- zooms out" wait_field 3 2
pick View "Max Zoom In"
check "Max Zoom In" wait_field 3 7
pick View "Max Zoom Out"
check "Max Zoom Out" wait_field 3 0
pick View "Centre Point List"
check "Centre Point List: latitude" wait_field 1 -24.55
check "Centre Point List: longitude" field_is 2 133.9
pick View "Zoom Point List"
zoomed() { ! field_is 3 0; }
wait_until "$WAIT" zoomed || true
zoom=$(field_text "$MAIN" 3)
check "Zoom Point List zooms in on the list (zoom $zoom)" test "$zoom" -gt 0
check "Zoom Point List keeps the centre" field_is 1 -24.55

# ---- Options ----
pick Options "Map Settings..."
check "Map Settings opens and closes" close_dialog '^Map Settings$' Escape
pick Options "Point List Settings..."
check "Point List Settings opens and closes" close_dialog '^Point List Settings$' Escape

pick Options "MapQuest Options..."
MQ=$(wait_window '^MapQuest Options$' "$WAIT" || true)
check "MapQuest Options opens" test -n "$MQ"
if [[ -n $MQ ]]; then
  # Five map types, then the scale-bar switch: tick it, then OK.
  box=$(window_marks "$MQ" | sed -n 6p)
  check "the scale-bar switch found" test -n "$box"
  if [[ -n $box ]]; then
    xdotool mousemove $box click 1
  fi
  xdotool windowfocus --sync "$MQ" 2>/dev/null || true
  xdotool key Return
  check "MapQuest Options closes on Return" window_gone '^MapQuest Options$' "$WAIT"
fi

# ---- Help ----
pick Help "View Help"
HELP=$(wait_window '^Help' "$WAIT" || true)
check "View Help opens the help window" test -n "$HELP"
help_title_has() { xdotool search --onlyvisible --name '^Help: ' getwindowname %@ 2>/dev/null | grep -q "$1"; }
check "the help window shows how to use the program" wait_until "$WAIT" help_title_has 'Using Plotbook-Flat'
pick Help "Licence"
check "Licence shows the licence page" wait_until "$WAIT" help_title_has 'Licence'
# No window manager here to close it: moved off the screen instead.
[[ -n $HELP ]] && xdotool windowmove "$HELP" 3000 3000

pick Help "Check for Updates..."
# The server lists version 1.6; this is 1.5.
check "Check for Updates finds the newer version" close_dialog '^Update Available$' Escape

pick Help "About Plotbook-Flat..."
check "About opens and closes" close_dialog '^About Plotbook-Flat\.\.\.$' Escape

# ---- Control panel ----
buttons=$(move_buttons "$MAIN")
check "six move and zoom buttons found" test "$(wc -l <<<"$buttons")" -eq 6
click_button() { xdotool mousemove $(sed -n "${1}p" <<<"$buttons") click 1; }
pick View "Max Zoom Out"
wait_field 3 0 || true
lat=$(field_text "$MAIN" 1) lon=$(field_text "$MAIN" 2)
click_button 1
field_above() { above "$(field_text "$MAIN" "$1")" "$2"; }
check "up: latitude rises" wait_until "$WAIT" field_above 1 "$lat"
click_button 4
check "down: latitude back" wait_field 1 "$lat"
click_button 3
check "right: longitude rises" wait_until "$WAIT" field_above 2 "$lon"
click_button 2
check "left: longitude back" wait_field 2 "$lon"
click_button 6
check "plus: zoom 1" wait_field 3 1
click_button 5
check "minus: zoom 0" wait_field 3 0

# Radio buttons and check boxes below the buttons, top to bottom and left
# to right: the two map types, then the 17 display switches.
marks=$(panel_marks "$MAIN")
check "map types and 17 display switches found ($(wc -l <<<"$marks"))" test "$(wc -l <<<"$marks")" -eq 19
mark() { sed -n "${1}p" <<<"$marks"; }

map_shot "$WORK/base.png"
# Cross hairs, grid, file legend, point list lines and labels: each changes
# the map and a second click brings it back. The rest have no data: off.
names=("" "" "" "Cross Hairs" "Lat,Long Grid" "File Legend" "Point List Lines" "Point List Labels")
for i in 3 4 5 6 7; do
  xdotool mousemove $(mark $i) click 1
  d=$(wait_map "$WORK/base.png" changed 0.0005)
  check "${names[$i]}: the map changes (difference $d)" above "$d" 0.0005
  xdotool mousemove $(mark $i) click 1
  d=$(wait_map "$WORK/base.png" same 0.0001)
  check "${names[$i]}: and comes back (difference $d)" above 0.0001 "$d"
done
xdotool mousemove $(mark 8) click 1
map_shot "$WORK/now.png"
d=$(image_difference "$WORK/now.png" "$WORK/base.png")
check "AzEl Contours without contours does nothing (difference $d)" above 0.0001 "$d"

# Map type: the static map from the test server, then the world image.
xdotool mousemove $(mark 2) click 1
d=$(wait_map "$WORK/base.png" changed 0.05)
check "MapQuest shows the static map (difference $d)" above "$d" 0.05
xdotool mousemove $(mark 1) click 1
d=$(wait_map "$WORK/base.png" same 0.0001)
check "Blue Marble brings the world image back (difference $d)" above 0.0001 "$d"

close_program "$MAIN"
check "the scale bar is kept in the settings file" grep -q '^ScaleBar=1$' "$CONF"
finish_with_logs
