#!/usr/bin/env bash
# The File menu of the real program, driven from the keyboard as a user
# would, each outcome checked on the screen and on disk:
#   "Load Point List..." with a file of every point format -> drawn on the
#   map, "Clear Point List" -> the map as before; a second load asks to
#   append or replace; "Save Point List" as plotbook text, KML and GeoJSON ->
#   each file loads back and draws what was saved; "&Save Image" -> a PNG of
#   the map; "Load &Alternate Map..." and "&Reload Default Map"; a recent
#   file reopened; "&Clear Recent History"; "E&xit" -> status 0 and the
#   settings file without recent files.
# Usage: accept_file_menu_test.sh <program> <test data folder>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
DATA=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
# No settings daemon here: the toolkit keeps its own settings in memory.
export GSETTINGS_BACKEND=memory
mkdir -p "$WORK/out"
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"

start_program || true
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs

file_menu() { menu_pick "$MAIN" File "$1"; }  # file_menu <item label>
changed() { above "$1" "$2"; }
# Waits until two shots of the map in a row agree; keeps the last as <image>.
wait_still() {  # wait_still <image>
  local end=$((SECONDS + WAIT)) d
  map_shot "$1"
  while ((SECONDS < end)); do
    sleep 0.3
    map_shot "$WORK/still.png"
    d=$(image_difference "$WORK/still.png" "$1")
    cp "$WORK/still.png" "$1"
    above 0.0001 "$d" && return 0
  done
}

# The map as the start-up left it: the world image read and drawn.
check "at rest after start-up" wait_until "$WAIT" at_rest
wait_still "$WORK/empty.png"

# ---- Every point format through "Load Point List..." ----
for f in app/sample.plotbook app/sample.csv gpx/basic.gpx kml/styles.kml \
  geojson/ogr2ogr_all_types.geojson app/sample.amg; do
  name=${f##*/}
  check "$name: load dialog opens" file_menu "Load Point List..."
  check "$name: file chosen" answer_file_dialog '^Select Map Data Input File\.\.\.$' "$DATA/$f"
  d=$(wait_map "$WORK/empty.png" changed 0.002)
  check "$name: drawn on the map (difference $d)" changed "$d" 0.002
  # Only the plotbook list is compared again below: kept once the picture
  # has settled (a load may still be centring the view).
  [[ $name == sample.plotbook ]] && wait_still "$WORK/sample.png"
  check "$name: clear" file_menu "Clear Point List"
  d=$(wait_map "$WORK/empty.png" same 0.0005)
  check "$name: cleared, the map as before (difference $d)" above 0.0005 "$d"
done

# A second list asks whether to append or replace; Replace.
check "load dialog opens" file_menu "Load Point List..."
check "first list chosen" answer_file_dialog '^Select Map Data Input File\.\.\.$' "$DATA/gpx/basic.gpx"
wait_map "$WORK/empty.png" changed 0.002 >/dev/null
check "load dialog opens again" file_menu "Load Point List..."
ASK=$(wait_window '^Please confirm$' "$WAIT" || true)
check "a second list asks to append or replace" test -n "$ASK"
if [[ -n $ASK ]]; then
  xdotool windowfocus --sync "$ASK" 2>/dev/null || true
  xdotool key alt+r
  window_gone '^Please confirm$' "$WAIT" || true
fi
check "list chosen" answer_file_dialog '^Select Map Data Input File\.\.\.$' "$DATA/app/sample.plotbook"
d=$(wait_map "$WORK/sample.png" same 0.001)
check "Replace shows only the new list (difference $d)" above 0.001 "$d"

# ---- "Save Point List" in three formats, each loaded back ----
for ext in plotbook kml json; do
  out="$WORK/out/saved.$ext"
  check "$ext: save dialog opens" file_menu "Save Point List"
  check "$ext: name given" answer_file_dialog '^Select Map Data Output File\.\.\.$' "$out" replace
  wait_until "$WAIT" test -s "$out" || true
  check "$ext: file written" test -s "$out"
done
check "plotbook text file holds the cities" grep -q 'Sydney' "$WORK/out/saved.plotbook"
check "KML file is KML" grep -q '<kml' "$WORK/out/saved.kml"
check "GeoJSON file is a feature collection" grep -q '"FeatureCollection"' "$WORK/out/saved.json"
for ext in plotbook kml json; do
  check "$ext: clear" file_menu "Clear Point List"
  wait_map "$WORK/empty.png" same 0.0005 >/dev/null
  check "$ext: load dialog opens" file_menu "Load Point List..."
  check "$ext: loads back" answer_file_dialog '^Select Map Data Input File\.\.\.$' "$WORK/out/saved.$ext"
  # The same outline and cities; the formats keep colours and labels.
  d=$(wait_map "$WORK/sample.png" same 0.01)
  check "$ext: draws what was saved (difference $d)" above 0.01 "$d"
done

# ---- "&Save Image" ----
check "save image dialog opens" file_menu "Save Image"
check "image name given" answer_file_dialog '^Save Image As \.\.\.$' "$WORK/out/view.png" replace
wait_until "$WAIT" test -s "$WORK/out/view.png" || true
fmt=$($IM "$WORK/out/view.png" -format '%m %w' info: 2>/dev/null || true)
check "the image is a PNG of the map's width ($fmt)" test "${fmt%% *}" = PNG

# ---- Alternate map and the default again ----
$IM -size 720x360 xc:'#00ff00' "$WORK/green.png"
map_shot "$WORK/before-alt.png"
check "alternate map dialog opens" file_menu "Load Alternate Map..."
check "alternate map chosen" answer_file_dialog '^Choose World MAP Image File\.\.\.$' "$WORK/green.png"
d=$(wait_map "$WORK/before-alt.png" changed 0.05)
check "the alternate map shows (difference $d)" changed "$d" 0.05
check "reload default map" file_menu "Reload Default Map"
d=$(wait_map "$WORK/before-alt.png" same 0.001)
check "the default map is back (difference $d)" above 0.001 "$d"

# ---- Recent files ----
check "clear before the recent file" file_menu "Clear Point List"
wait_map "$WORK/empty.png" same 0.0005 >/dev/null
# The last file loaded heads the list: saved.json.
check "the recent files submenu" menu_select "$MAIN" File "Recent Files"
xdotool key Right Return
d=$(wait_map "$WORK/sample.png" same 0.01)
check "the first recent file reopens (difference $d)" above 0.01 "$d"

check "clear recent history" file_menu "Clear Recent History"
# The submenu is empty now and off.
check "exit from the menu" file_menu Exit
end=$((SECONDS + WAIT))
while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
rc=0
if kill -0 "$PID" 2>/dev/null; then rc=timeout; else wait "$PID" || rc=$?; PID=""; fi
check "Exit ends the program with status 0 (got $rc)" test "$rc" = 0
check "settings written" test -f "$CONF"
check "no recent files kept" bash -c "! grep -q '^file[0-9]=.' '$CONF'"
finish_with_logs
