#!/usr/bin/env bash
# A ground track in the real program under Xvfb: started with a TLE file of
# three satellites, the chooser opens; picking one draws its track in the
# track colour on the map; a new choice cancelled leaves no track.
# Usage: tle_track_test.sh <program> <TLE file>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
TLE=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

# Fraction of the main window's pixels in the track colour (pure green).
green_fraction() {
  import -window root "$WORK/screen.png"
  $IM "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -resize 50% \
    -fx '(g > 0.8 && r < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:mean]' info:
}
# Waits until green_fraction compares with <limit> as <op> (gt or lt).
wait_green() {  # wait_green <gt|lt> <limit> <seconds>
  local end=$((SECONDS + $3)) v
  while :; do
    v=$(green_fraction)
    if awk -v v="$v" -v m="$2" -v op="$1" 'BEGIN { exit !(op == "gt" ? v > m : v < m) }'; then
      echo "$v"; return 0
    fi
    ((SECONDS < end)) || { echo "$v"; return 1; }
    sleep 0.2
  done
}
"$PROGRAM" "$TLE" >"$WORK/program.log" 2>&1 &
PID=$!
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || end_test
CHOOSER=$(wait_window '^Select Satellite:$' "$WAIT" || true)
check "the chooser opens for a file of three satellites" test -n "$CHOOSER"
[[ -n "$CHOOSER" ]] || end_test
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT
before=$(green_fraction)

# The filter (Tab from the list), typed in lower case, narrows the list to
# one name; back in the list, Home selects its first row and Return chooses
# it. The program takes the keys in order: the list is narrowed first.
xdotool windowfocus --sync "$CHOOSER" 2>/dev/null || true
xdotool key Tab
xdotool type --delay 20 "zarya"
xdotool key shift+Tab Home Return
check "the chooser closes" window_gone '^Select Satellite:$' "$WAIT"

after=$(wait_green gt "$(awk -v b="$before" 'BEGIN { print b + 0.003 }')" "$WAIT" || true)
check "the track is drawn in green (green $before -> $after)" \
  awk -v a="$after" -v b="$before" 'BEGIN { exit !(a > b + 0.003) }'

# Tools > Satellite TLE Ground Track... starts by removing the track; the
# open dialog cancelled leaves none.
check "Tools, Satellite TLE Ground Track..." menu_pick "$MAIN" Tools "Satellite TLE Ground Track..."
OPEN=$(wait_window '^Select TLE Input File\.\.\.$' "$WAIT" || true)
check "the TLE open dialog shows" test -n "$OPEN"
if [[ -n "$OPEN" ]]; then
  xdotool windowfocus --sync "$OPEN" 2>/dev/null || true
  xdotool key Escape
  window_gone '^Select TLE Input File\.\.\.$' "$WAIT" || true
fi
gone=$(wait_green lt "$(awk -v b="$before" 'BEGIN { print b + 0.001 }')" "$WAIT" || true)
check "no track is left after the cancelled choice (green $gone)" \
  awk -v g="$gone" -v b="$before" 'BEGIN { exit !(g < b + 0.001) }'

xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key alt+F4
end=$((SECONDS + WAIT))
while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
check "program ends" bash -c "! kill -0 $PID 2>/dev/null"
check "the TLE file is in the recent files" grep -q "$(basename "$TLE")" "$HOME"/.Plotbook-Flat/Plotbook-Flat.conf
end_test
