#!/usr/bin/env bash
# The real program with grid data under Xvfb:
#   started with a grid file -> no settings dialog, the contours and the
#   cell markers are drawn over the map with the colour legend in the
#   bottom right corner -> "Centre Map Grid Data" brings the grid to the
#   middle of the map -> "Zoom Map Grid Data" makes it fill the map.
# Usage: grid_program_test.sh <program> <grid file>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
GRID=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# The grid's colours: bright and saturated (one channel above 93 %, another
# below 25 %), which the world image's oceans, land, desert and ice are not,
# nor the window's own controls.
VIVID='(max(r, max(g, b)) > 0.93 && min(r, min(g, b)) < 0.25) ? 1 : 0'
vivid() {  # vivid <png> <geometry>: fraction of the region in those colours
  $IM "$1" -crop "$2" +repage -sample 50% -fx "$VIVID" -format '%[fx:mean]' info:
}
vivid_x() {  # vivid_x <png> <geometry>: their mean column, as a fraction of the width
  local all weighted
  all=$(vivid "$1" "$2")
  weighted=$($IM "$1" -crop "$2" +repage -sample 50% -fx "($VIVID) * i / w" -format '%[fx:mean]' info:)
  awk -v a="$all" -v w="$weighted" 'BEGIN { if (a > 0) printf "%.4f\n", w / a; else print -1 }'
}
PROBE="$WORK/probe.txt"
shot() {  # shot <name> [<earlier name>]: a screenshot once the screen has
          # changed from the earlier one and the program is at rest: two
          # screenshots alike, no paint between them, nothing being drawn
  local prev="" cur before="" paints prevPaints=""
  [[ -n "${2:-}" ]] && before=$(md5sum <"$WORK/$2.png")
  local end=$((SECONDS + WAIT))
  while ((SECONDS < end)); do
    import -window root "$WORK/$1.png"
    cur=$(md5sum <"$WORK/$1.png")
    fresh_report || return 1
    paints=$(probe_value paints)
    if [[ "$cur" == "$prev" && "$cur" != "$before" && "$paints" == "$prevPaints" ]] && at_rest; then
      return 0
    fi
    prev=$cur prevPaints=$paints
    sleep 0.2
  done
  return 1
}

PBF_UI_PROBE=$PROBE "$PROGRAM" "$GRID" >"$WORK/program.log" 2>&1 &
PID=$!

MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || { cat "$WORK/program.log"; finish; }
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT

# The legend sits in the bottom right corner of the map, above the status
# bar; everything above it is the map and the control panel.
LEGEND="150x230+$((X + WIDTH - 170))+$((Y + HEIGHT - 280))"
OTHER="150x230+$((X + WIDTH / 2))+$((Y + HEIGHT - 280))"
BODY="${WIDTH}x$((HEIGHT - 360))+${X}+$((Y + 40))"

# The contours are traced at start-up, then drawn: wait for the legend.
end=$((SECONDS + WAIT))
legend=0
while ((SECONDS < end)); do
  import -window root "$WORK/start.png"
  legend=$(vivid "$WORK/start.png" "$LEGEND")
  above "$legend" 0.15 && break
  sleep 0.5
done
check "the grid drawn at start-up, the program at rest" shot start
check "no settings dialog at start-up" \
  bash -c '! xdotool search --onlyvisible --name "^Map Grid Data Settings$" >/dev/null 2>&1'
legend=$(vivid "$WORK/start.png" "$LEGEND")
other=$(vivid "$WORK/start.png" "$OTHER")
check "colour legend in the bottom right corner (vivid $legend, other corner $other)" \
  awk -v l="$legend" -v o="$other" 'BEGIN { exit !(l > 0.15 && o < 0.05) }'
whole=$(vivid "$WORK/start.png" "$BODY")
check "grid drawn on the map (vivid $whole)" above "$whole" 0.0001
startx=$(vivid_x "$WORK/start.png" "$BODY")

check "View, Centre Map Grid Data" menu_pick "$MAIN" View "Centre Map Grid Data"
check "centred, the program at rest" shot centred start
centredx=$(vivid_x "$WORK/centred.png" "$BODY")

# "Zoom Map Grid Data": the view keeps its centre.
check "View, Zoom Map Grid Data" menu_pick "$MAIN" View "Zoom Map Grid Data"
check "zoomed, the program at rest" shot zoomed centred
zoomed=$(vivid "$WORK/zoomed.png" "$BODY")
zoomedx=$(vivid_x "$WORK/zoomed.png" "$BODY")
check "centred: the grid moved to the centre of the view (columns $startx -> $centredx, zoomed $zoomedx)" \
  awk -v s="$startx" -v c="$centredx" -v z="$zoomedx" \
    'function abs(x) { return x < 0 ? -x : x } BEGIN { exit !(c > 0 && abs(c - z) < 0.03 && abs(s - z) > 0.08) }'
check "zoomed: the grid fills much more of the map ($whole -> $zoomed)" \
  awk -v a="$zoomed" -v b="$whole" 'BEGIN { exit !(a > 0.01 && a > 10 * b) }'

close_program "$MAIN"
((failed == 0)) || { echo "--- program output"; cat "$WORK/program.log"; }
finish
