#!/usr/bin/env bash
# Acceptance of the overlay tools in the real program under Xvfb, driven
# from the keyboard as a user would: every command of the Tools menu, the
# pattern and grid-data commands of the File menu, their two settings
# dialogs in the Options menu and the grid's Centre and Zoom in the View
# menu, with the fixture files of each format. Each overlay is added and
# seen on the map (its pixels, its line in the file legend), exported, taken
# off the map again, and its export opened as a point list, which draws it
# again from the file.
# Usage: accept_tools_test.sh <program> <test data folder>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
DATA=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
OUT="$WORK/out"
mkdir -p "$OUT"

# ---- Driving ----

focus_main() { xdotool windowfocus --sync "$MAIN" 2>/dev/null || true; }

# An item of a menu of the main window, by its label.
menu() { check "menu $1: $2" menu_pick "$MAIN" "$@"; }

# A save dialog proposes a name: the path typed replaces all of it.
answer_save_dialog() {  # answer_save_dialog <regex> <path>
  local dlg
  dlg=$(wait_window "$1" "$WAIT") || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key ctrl+a
  answer_file_dialog "$1" "$2"
}

# Presses keys in the dialog called <regex> and waits for it to close.
answer() {  # answer <regex> <keys...>
  local dlg
  dlg=$(wait_window "$1" "$WAIT") || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key --delay 100 "${@:2}"
  window_gone "$1" "$WAIT"
}

# Replaces the text of the field holding <old> in the dialog called <regex>.
dialog_field() {  # dialog_field <regex> <old> <new>
  local dlg
  dlg=$(wait_window "$1" "$WAIT") || return 1
  tab_to_text "$dlg" "$2" || return 1
  xdotool type --delay 20 "$3"
}

# ---- Looking ----

shot() { import -window root "$WORK/screen.png"; }

# Pixels of the map close to a pure colour (lines one pixel wide count).
pixels() {  # pixels <colour>
  $IM "$WORK/screen.png" -crop "$MAP" +repage -fuzz 25% -fill black +opaque "$1" \
    -fill white -opaque "$1" -format '%[fx:round(mean * w * h)]' info:
}
# Their mean column, in pixels from the map's left edge (-1 when none).
pixels_x() {  # pixels_x <colour>
  $IM "$WORK/screen.png" -crop "$MAP" +repage -fuzz 25% -fill black +opaque "$1" \
    -fill white -opaque "$1" -colorspace gray -scale "${MAPW}x1!" -depth 16 txt:- |
    awk -F'[,:() ]+' 'NR > 1 { s += $3; sx += $3 * $1 } END { print (s > 0 ? int(sx / s) : -1) }'
}
# Screenshots until the command holds, for at most the given seconds; the
# command measures the screenshot and leaves what it found in a variable.
seen() {  # seen <seconds> <command...>
  local end=$((SECONDS + $1))
  shift
  while :; do
    shot
    "$@" && return 0
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
COUNT=0
count_is() {  # count_is <colour> <gt|lt> <n>: COUNT, the pixels of that colour
  COUNT=$(pixels "$1")
  if [[ $2 == gt ]]; then ((COUNT > $3)); else ((COUNT < $3)); fi
}
wait_pixels() { seen "$WAIT" count_is "$@"; }  # wait_pixels <colour> <gt|lt> <n>

# The grid's colours: bright and saturated, which the world image and the
# window's controls are not.
VIVID='(max(r, max(g, b)) > 0.93 && min(r, min(g, b)) < 0.25) ? 1 : 0'
vivid() {  # vivid <geometry>: fraction of the region in those colours
  $IM "$WORK/screen.png" -crop "$1" +repage -sample 50% -fx "$VIVID" -format '%[fx:mean]' info:
}
vivid_x() {  # vivid_x <geometry>: their mean column, as a fraction of the width
  $IM "$WORK/screen.png" -crop "$1" +repage -sample 50% -fx "$VIVID" -scale "$((${1%%x*} / 2))x1!" -depth 16 txt:- |
    awk -F'[,:() ]+' 'NR > 1 { s += $3; sx += $3 * $1; n++ } END { printf "%.4f\n", (s > 0 ? sx / s / n : -1) }'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# A colour legend where one corner holds it and the other not.
legend_at() { above "$1" 0.1 && ! above "$2" 0.05; }
# The grid ten times larger than at zoom 0, kept in the middle.
zoomed_in() { above "$1" "$(awk -v w="$2" 'BEGIN { print 10 * w }')" && near "$3" 0.5 0.05; }

# Rows of text in the file legend, white on the black band below the world
# image at the foot of the map (its middle: the grid legend is at the right).
legend_lines() {
  $IM "$WORK/screen.png" -crop "$LEGEND" +repage -fuzz 20% -fill black +opaque white \
    -colorspace gray -scale "1x${LEGENDH}!" -depth 8 txt:- |
    awk -F'[,:() ]+' 'NR > 1 { on = $3 > 3; if (on && !was) n++; was = on } END { print n + 0 }'
}
LINES=0
legend_is() { LINES=$(legend_lines); ((LINES == $1)); }
wait_legend() { seen "$WAIT" legend_is "$1"; }  # wait_legend <lines>

# ---- Files ----

# The comment lines at the head of a written point list (mark dropped).
header() { sed '1s/^\xEF\xBB\xBF//' "$1" | awk '/^\/\// { print; next } { exit }'; }
has_header() {  # has_header <file> <line...>: the file's header is these lines
  local want
  want=$(printf '%s\n' "${@:2}")
  [[ "$(header "$1" | sed 's/ *$//')" == "$want" ]]
}
# The first data line of a written point list.
first_point() { grep -m1 -E '^-?[0-9]+\.[0-9]+,' "$1"; }
# Two text files alike but for a byte-order mark and line ends.
same_text() { diff <(sed '1s/^\xEF\xBB\xBF//' "$1" | tr -d '\r') <(tr -d '\r' <"$2") >/dev/null; }
# More than <n> pixels counted (COUNT), their mean column x near <column>.
drawn_again() { ((COUNT > $1)) && near "$x" "$2" "$3"; }
# A point-list file exported, opened again through "Load Point List...".
open_as_point_list() {  # open_as_point_list <file>
  menu File "Load Point List..."
  answer_file_dialog '^Select Map Data Input File\.\.\.$' "$1"
}
clear_point_list() { menu File "Clear Point List"; }
# The export of <what> opened as a point list draws more than <n> pixels of
# <colour> again (their mean column near <column>, when given); "Clear
# Point List" takes them off.
reopen_export() {  # reopen_export <file> <what> <colour> <n> [<column> <tolerance>]
  open_as_point_list "$1"
  wait_pixels "$3" gt "$4" || true
  x=$(pixels_x "$3")
  if [[ -n ${5:-} ]]; then
    check "the $2 export opens as a point list, drawn where it was ($COUNT pixels, column $x of $5)" \
      drawn_again "$4" "$5" "$6"
  else
    check "the $2 export opens as a point list, drawn again ($COUNT pixels, more than $4)" \
      test "$COUNT" -gt "$4"
  fi
  clear_point_list
  wait_pixels "$3" lt 20 || true
  check "its point list cleared ($COUNT)" test "$COUNT" -lt 20
}

"$PROGRAM" >"$WORK/program.log" 2>&1 &
PID=$!
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || end_test
wait_until "$WAIT" map_shows "$MAIN" || true
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT
# The map is the window right of the control panel, between the menu and
# the status bar.
MAPW=$((WIDTH - 345))
MAP="${MAPW}x$((HEIGHT - 60))+$((X + 345))+$((Y + 30))"
LEGENDH=150
LEGEND="300x${LEGENDH}+$((X + 345 + MAPW / 2 - 150))+$((Y + HEIGHT - 30 - LEGENDH))"
GRIDLEGEND="150x230+$((X + WIDTH - 170))+$((Y + HEIGHT - 280))"
TOPLEGEND="150x230+$((X + 355))+$((Y + 30))"
# The map between the two legends.
BODY="${MAPW}x$((HEIGHT - 540))+$((X + 345))+$((Y + 270))"

# The file legend switched on with its check box, the fifth switch of the
# panel.
legend_box=$(panel_marks "$MAIN" | sed -n 5p)
check "the File Legend check box found" test -n "$legend_box"
[[ -n $legend_box ]] && xdotool mousemove $legend_box click 1
wait_legend 1 || true
check "the file legend names the world image ($LINES line)" test "$LINES" -eq 1

# ---- Satellite AzEl Contours ----
shot
for c in '#00ffff' '#00ff00'; do
  check "no $c lines before the contours ($(pixels "$c"))" test "$(pixels "$c")" -lt 50
done
menu Tools "Satellite AzEl Contours..."
check "AzEl dialog: satellite at 60E, OK" \
  answer '^Azimuth & Elevation Contours$' ctrl+a 6 0 Return
wait_pixels '#00ffff' gt 1000 || true
check "elevation contours drawn in cyan ($COUNT pixels)" test "$COUNT" -gt 1000
azel=$COUNT
check "azimuth lines drawn in green ($(pixels '#00ff00') pixels)" test "$(pixels '#00ff00')" -gt 1000

menu Tools "Save AzEl as Point List"
check "Save AzEl as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/azel.plotbook"
wait_until "$WAIT" test -s "$OUT/azel.plotbook" || true
check "AzEl export: its header" has_header "$OUT/azel.plotbook" \
  "//AzEl Contour GIS map data file created by Plotbook-Flat version 1.5" \
  "//AzEl Satellite : Latitude:0N, Longitude:60E, Altitude:GEO km"
menu Tools "Delete AzEl Contours"
wait_pixels '#00ffff' lt 50 || true
check "Delete AzEl Contours: the cyan lines go ($COUNT)" test "$COUNT" -lt 50
check "the green lines go too" test "$(pixels '#00ff00')" -lt 50

reopen_export "$OUT/azel.plotbook" AzEl '#00ffff' $((azel / 2))

# ---- Satellite TLE Ground Track ----
menu Tools "Satellite TLE Ground Track..."
check "TLE file opened" answer_file_dialog '^Select TLE Input File\.\.\.$' "$DATA/app/iss.tle"
wait_pixels '#00ff00' gt 3000 || true
check "24 hours of track drawn in green ($COUNT pixels)" test "$COUNT" -gt 3000
day=$COUNT
wait_legend 2 || true
check "the file legend names the satellite ($LINES lines)" test "$LINES" -eq 2

menu Tools "Save TLE Data"
check "Save TLE Data: file named" answer_save_dialog '^Select TLE Output File Name\.\.\.$' "$OUT/iss.tle"
wait_until "$WAIT" test -s "$OUT/iss.tle" || true
check "the saved set is the one loaded" same_text "$OUT/iss.tle" "$DATA/app/iss.tle"

menu Tools "Ground Track Settings..."
# Track Length (hours): 24 at first.
check "Ground Track Settings: two hours" dialog_field '^TLE Ground Track Settings$' 24 2
xdotool key Return
window_gone '^TLE Ground Track Settings$' "$WAIT" || true
wait_pixels '#00ff00' lt $((day / 3)) || true
check "the track is shorter ($day -> $COUNT pixels)" test "$COUNT" -lt $((day / 3))
check "and still drawn" test "$COUNT" -gt 300
track=$COUNT

menu Tools "Save Ground Track as Point List"
check "Save Ground Track as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/orbit.plotbook"
check "Include Orbit Altitude? Yes" answer '^Include Orbit Altitude\?$' Return
wait_until "$WAIT" test -s "$OUT/orbit.plotbook" || true
check "orbit export: its header" has_header "$OUT/orbit.plotbook" \
  "//TLE Satellite Orbit GIS map data file created by Plotbook-Flat version 1.5" \
  "//ISS (ZARYA) (1998-067A), Epoch (UTC): 2008-09-20 12:25:40.104"
# The first point, at the epoch, against python3-sgp4 (the orbit tests' table).
read -r ref_lat ref_lon ref_alt < <(awk '$1 == 0 && $2 == 0 { print $3, $4, $5; exit }' "$DATA/tle/track-reference.txt")
IFS=, read -r lat lon alt < <(first_point "$OUT/orbit.plotbook")
ref_alt=$(awk -v a="$ref_alt" 'BEGIN { print a * 1000 }')
at_reference() { near "$lat" "$ref_lat" 0.001 && near "$lon" "$ref_lon" 0.001 && near "$alt" "$ref_alt" 100; }
check "orbit export starts where python3-sgp4 puts the ISS ($lat $lon $alt m)" at_reference
menu Tools "Save Ground Track as Point List"
check "Save Ground Track as Point List again: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/track.plotbook"
check "Include Orbit Altitude? No" answer '^Include Orbit Altitude\?$' alt+n
wait_until "$WAIT" test -s "$OUT/track.plotbook" || true
check "ground-track export: its header" has_header "$OUT/track.plotbook" \
  "//TLE Satellite Ground Track GIS map data file created by Plotbook-Flat version 1.5" \
  "//ISS (ZARYA) (1998-067A), Epoch (UTC): 2008-09-20 12:25:40.104"
check "ground-track export: no altitudes" \
  bash -c "! grep -qE '^-?[0-9.]+,-?[0-9.]+,-?[0-9]' '$OUT/track.plotbook'"

menu Tools "Delete TLE Ground Track"
wait_pixels '#00ff00' lt 50 || true
check "Delete TLE Ground Track: the track goes ($COUNT)" test "$COUNT" -lt 50
wait_legend 1 || true
check "and its legend line ($LINES line)" test "$LINES" -eq 1

reopen_export "$OUT/orbit.plotbook" orbit '#00ff00' $((track / 2))

# ---- Distance circles ----
shot
check "nothing red before the circle ($(pixels '#ff0000'))" test "$(pixels '#ff0000')" -lt 50
menu Tools "Add Distance Circle..."
check "Add Distance Circle: 1000 km round the view's centre, OK" answer '^Add Distance Circle$' Return
wait_pixels '#ff0000' gt 50 || true
check "the circle is drawn in red ($COUNT pixels)" test "$COUNT" -gt 50
circle=$COUNT
# Its column once two screenshots agree: a frame caught while it is being
# drawn puts it elsewhere.
circle_settled() { local before; before=$(pixels_x '#ff0000'); shot; circle_x=$(pixels_x '#ff0000'); [[ $circle_x == "$before" ]]; }
seen "$WAIT" circle_settled || true

menu Tools "Save Distance Circles as Point List"
check "Save Distance Circles as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/circles.plotbook"
wait_until "$WAIT" test -s "$OUT/circles.plotbook" || true
check "circle export: its header" has_header "$OUT/circles.plotbook" \
  "//GIS map data file created by Plotbook-Flat version 1.5"
check "circle export: the radius and the centre" \
  bash -c "grep -qx 'R 1000.000' '$OUT/circles.plotbook' && grep -qx '0.000000,0.000000' '$OUT/circles.plotbook'"
menu Tools "Delete All Circles"
wait_pixels '#ff0000' lt 20 || true
check "Delete All Circles: the circle goes ($COUNT)" test "$COUNT" -lt 20

reopen_export "$OUT/circles.plotbook" circle '#ff0000' $((circle / 2)) "$circle_x" 3

# ---- Satellite elliptic beams ----
menu Tools "Add Satellite Elliptic Beam..."
check "Add Satellite Elliptic Beam: satellite at 0E, 3 by 3 degrees, OK" \
  answer '^GEO Satellite Elliptic Beam$' Return
wait_pixels '#ff0000' gt 100 || true
check "the beam is drawn in red ($COUNT pixels)" test "$COUNT" -gt 100
beam=$COUNT
wait_legend 2 || true
check "the file legend names the beams' satellite ($LINES lines)" test "$LINES" -eq 2

menu Tools "Save Satellite Beams as Point List"
check "Save Satellite Beams as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/beams.plotbook"
wait_until "$WAIT" test -s "$OUT/beams.plotbook" || true
check "beam export: its header" has_header "$OUT/beams.plotbook" \
  "//GIS map data file created by Plotbook-Flat version 1.5" \
  "//Elliptic Satellite Beams from Satellite at : 0E"
menu Tools "Save Satellite Beams as Satpat File"
check "Satpat Beam Name: the proposed name" answer '^Satpat Beam Name$' Return
check "Save Satellite Beams as Satpat File: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/beams.satpat"
wait_until "$WAIT" test -s "$OUT/beams.satpat" || true
printf 'SatelliteEllipticBeam\n0.000,0.000,0.000,N\n' >"$WORK/beams-head.txt"
check "satpat export: the beam's name and satellite" \
  same_text <(head -2 "$OUT/beams.satpat") "$WORK/beams-head.txt"
menu Tools "Delete All Elliptic Beams"
wait_pixels '#ff0000' lt 20 || true
check "Delete All Elliptic Beams: the beam goes ($COUNT)" test "$COUNT" -lt 20
wait_legend 1 || true
check "and its legend line ($LINES line)" test "$LINES" -eq 1

# The satpat export opens as a satellite pattern.
menu File "Load Satellite Pattern..."
check "Load Satellite Pattern: the beams' file" \
  answer_file_dialog '^Select Satellite Pattern File\.\.\.$' "$OUT/beams.satpat"
wait_pixels '#ff0000' gt $((beam / 2)) || true
check "the beams' satpat file draws the beam again ($COUNT of $beam)" test "$COUNT" -gt $((beam / 2))
menu File "Clear Satellite Pattern"
wait_pixels '#ff0000' lt 20 || true
check "Clear Satellite Pattern: it goes ($COUNT)" test "$COUNT" -lt 20

# ---- Satellite pattern ----
menu File "Load Satellite Pattern..."
check "Load Satellite Pattern: a pattern file" \
  answer_file_dialog '^Select Satellite Pattern File\.\.\.$' "$DATA/satpat/beam_normal.satpat"
wait_pixels '#ff0000' gt 200 || true
check "the pattern is drawn in red ($COUNT pixels)" test "$COUNT" -gt 200
pattern_x=$(pixels_x '#ff0000')
wait_legend 2 || true
check "the file legend names the pattern ($LINES lines)" test "$LINES" -eq 2

menu Options "Satellite Pattern Settings..."
# The satellite's longitude: the file puts it at 156E.
check "Satellite Pattern Settings: satellite moved to 120E" \
  dialog_field '^Satellite Pattern Settings$' 156 120
xdotool key Return
window_gone '^Satellite Pattern Settings$' "$WAIT" || true
# 36 degrees west: a tenth of the map's width.
moved_west() { moved_x=$(pixels_x '#ff0000'); ((moved_x >= 0 && pattern_x - moved_x > MAPW / 15)); }
seen "$WAIT" moved_west || true
check "the pattern moved west with its satellite (column $pattern_x -> $moved_x)" moved_west
pattern=$(pixels '#ff0000')

menu File "Save SatPat as Point List"
check "Save SatPat as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/pattern.plotbook"
wait_until "$WAIT" test -s "$OUT/pattern.plotbook" || true
check "pattern export: its header" has_header "$OUT/pattern.plotbook" \
  "//GIS map data file created by Plotbook-Flat version 1.5" \
  "//From Satellite Pattern File : beam_normal.satpat"
menu File "Clear Satellite Pattern"
wait_pixels '#ff0000' lt 20 || true
check "Clear Satellite Pattern: the pattern goes ($COUNT)" test "$COUNT" -lt 20
wait_legend 1 || true
check "and its legend line ($LINES line)" test "$LINES" -eq 1

reopen_export "$OUT/pattern.plotbook" pattern '#ff0000' $((pattern / 3)) "$moved_x" 20

# ---- Map grid data ----
menu File "Load Map Grid Data..."
check "Load Map Grid Data: a grid file" \
  answer_file_dialog '^Select Map Grid Data Input File\.\.\.$' "$DATA/warray/reference/smooth_square.warray"
check "Map Grid Data Settings at load: OK" answer '^Map Grid Data Settings$' Return
# The contours are traced on a worker, then drawn with the legend.
legend_bottom_right() { legend=$(vivid "$GRIDLEGEND"); other=$(vivid "$TOPLEGEND"); legend_at "$legend" "$other"; }
seen "$WAIT" legend_bottom_right || true
check "the grid's colour legend in the bottom right corner ($legend, top left $other)" \
  legend_bottom_right
# Its cells are drawn on workers: they may follow the legend.
grid_drawn() { whole=$(vivid "$BODY"); above "$whole" 0.0005; }
seen "$WAIT" grid_drawn || true
check "the grid is drawn ($whole)" grid_drawn
wait_legend 3 || true
check "the file legend names the grid file and its range ($LINES lines)" test "$LINES" -eq 3

menu Options "Map Grid Data Settings..."
dlg=$(wait_window '^Map Grid Data Settings$' "$WAIT" || true)
check "Map Grid Data Settings from the Options menu" test -n "$dlg"
if [[ -n "$dlg" ]]; then
  # Each legend corner has its mnemonic: Alt+T is Top Left.
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  xdotool key alt+t
  xdotool key alt+o
  window_gone '^Map Grid Data Settings$' "$WAIT" || true
fi
legend_top_left() { legend=$(vivid "$GRIDLEGEND"); other=$(vivid "$TOPLEGEND"); legend_at "$other" "$legend"; }
seen "$WAIT" legend_top_left || true
check "the colour legend moved to the top left ($other there, $legend bottom right)" legend_top_left

# View: "Centre Map Grid Data", then "Zoom Map Grid Data"; the zoom keeps
# the centre.
start_x=$(vivid_x "$BODY")
menu View "Centre Map Grid Data"
centred() { centred_x=$(vivid_x "$BODY"); near "$centred_x" 0.5 0.05; }
seen "$WAIT" centred || true
check "Centre Map Grid Data: the grid in the middle (column $start_x -> $centred_x of 1)" centred
menu View "Zoom Map Grid Data"
grid_zoomed() { zoomed=$(vivid "$BODY"); zoomed_x=$(vivid_x "$BODY"); zoomed_in "$zoomed" "$whole" "$zoomed_x"; }
seen "$WAIT" grid_zoomed || true
check "Zoom Map Grid Data: the grid fills the map ($whole -> $zoomed, column $zoomed_x)" grid_zoomed

menu File "Save Contours as Point List"
check "Save Contours as Point List: file named" \
  answer_save_dialog '^Select Map Data Output File\.\.\.$' "$OUT/contours.plotbook"
wait_until "$WAIT" test -s "$OUT/contours.plotbook" || true
# The contours are written behind a progress window; the grid commands
# come back when it has gone.
window_gone '^Progress$' "$WAIT" || true
# The range read from the grid file itself (three header lines, then values).
range=$(awk 'NR > 3 { for (i = 1; i <= NF; i++) { v = $i + 0; if (v == -999) continue
                        if (n++ == 0 || v < lo) lo = v; if (n == 1 || v > hi) hi = v } }
             END { printf "//Grid Data: Min Value:%8.4f, Max Value:%8.4f", lo, hi }' \
          "$DATA/warray/reference/smooth_square.warray")
check "contour export: its header" has_header "$OUT/contours.plotbook" \
  "//GIS map data file created by Plotbook-Flat version 1.5" \
  "//Contours From Grid Data File: smooth_square.warray" "$range"
menu File "Clear Map Grid Data"
grid_gone() { cleared=$(vivid "$MAP"); above 0.0005 "$cleared"; }
seen "$WAIT" grid_gone || true
check "Clear Map Grid Data: grid and legend go ($cleared)" grid_gone

open_as_point_list "$OUT/contours.plotbook"
contours_drawn() { again=$(vivid "$BODY"); above "$again" 0.001; }
seen "$WAIT" contours_drawn || true
check "the contour export opens as a point list, in the contours' colours ($again)" contours_drawn

close_program "$MAIN"
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
check "the last file opened heads the recent files" recent_first "$CONF" "$OUT/contours.plotbook"
for f in orbit.plotbook circles.plotbook beams.satpat pattern.plotbook; do
  check "$f is among the recent files" grep -q "=$OUT/$f\$" "$CONF"
done
end_test
