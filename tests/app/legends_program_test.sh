#!/usr/bin/env bash
# Both legends of the real program in sight at once: started with grid data
# (its colour legend at the bottom right) and the file legend on at the
# bottom, the colour legend's white frame is whole (nothing covers its lower
# levels) and the file legend's black box is there. Then again with the
# file legend at the top.
# Usage: legends_program_test.sh <program> <grid file>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
GRID=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"

# Boxes "width height" of the connected regions of one colour in the window.
regions() {  # regions <window id> <colour>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$WORK/legends.png"
  $IM "$WORK/legends.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    -fuzz 2% -fill white -opaque "$2" -fill black +opaque white \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" || $NF == "gray(255)" { split($2, g, /[x+]/); print g[1], g[2] }'
}
# The colour legend's frame: a white rectangle 137 x 217 pixels.
legend_frame_whole() {
  regions "$MAIN" white | awk '$1 >= 134 && $1 <= 140 && $2 >= 214 && $2 <= 220 { found = 1 } END { exit !found }'
}
# White pixels (text) in the middle columns of the map, clear of the
# colour legend at the side.
white_in_map() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  import -window root "$WORK/map.png"
  $IM "$WORK/map.png" -crop "$((WIDTH * 63 / 100 - 300))x${HEIGHT}+$((X + WIDTH * 37 / 100 + 150))+${Y}" +repage \
    -fill black +opaque white -format '%[fx:int(mean * w * h)]' info:
}
# The file legend's lines of white text have come, besides what the map
# showed before it was switched on.
WHITE_BEFORE=0
file_legend_shown() { WHITE_NOW=$(white_in_map); ((WHITE_NOW > WHITE_BEFORE + 300)); }

# "File Legend" is off at start: its box is the lowest unticked (white)
# check box of the control panel, the only other one being "Lat,Long Grid"
# above it.
tick_file_legend() {
  local X Y WIDTH HEIGHT SCREEN WINDOW box
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  import -window root "$WORK/panel.png"
  box=$($IM "$WORK/panel.png" -crop "$((WIDTH / 3))x${HEIGHT}+${X}+${Y}" +repage \
    -fill black +opaque white \
    -define connected-components:verbose=true -connected-components 4 null: |
    awk '$NF == "srgb(255,255,255)" || $NF == "gray(255)" { split($2, g, /[x+]/); if (g[1] >= 10 && g[1] <= 20 && g[2] >= 10 && g[2] <= 20) print g[4] + g[2] / 2, g[3] + g[1] / 2 }' |
    sort -n -k1,1 | tail -1)
  [[ -n $box ]] || return 1
  read -r by bx <<<"$box"
  xdotool mousemove $((X + ${bx%.*})) $((Y + ${by%.*})) click 1
}

for position in bottom top; do
  if [[ $position == top ]]; then
    # The file legend's position is a stored setting (0 is the top).
    sed -i 's/^LegendPos=.*/LegendPos=0/' "$CONF"
    grep -q '^LegendPos=0$' "$CONF" || printf '[INIT]\nLegendPos=0\n' >>"$CONF"
  fi
  start_program "$GRID" || true
  check "main window shows" test -n "$MAIN"
  [[ -n $MAIN ]] || finish_with_logs
  wait_until "$WAIT" legend_frame_whole || true
  WHITE_BEFORE=$(white_in_map)
  check "File Legend check box found" tick_file_legend
  check "file legend at the $position: its text shows" wait_until "$WAIT" file_legend_shown
  echo "white pixels in the map: $WHITE_BEFORE before, ${WHITE_NOW:-} after"
  check "file legend at the $position: the colour legend is whole" wait_until "$WAIT" legend_frame_whole
  if ((failed > 0)); then cp "$WORK/legends.png" "${TMPDIR:-/tmp}/legends_program_test.png" 2>/dev/null || true; fi
  close_program "$MAIN"
done
finish_with_logs
