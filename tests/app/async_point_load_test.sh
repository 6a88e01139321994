#!/usr/bin/env bash
# A long point list loaded at start-up, read and built off the UI thread: a
# zoom key pressed during the load acts, the list then appears centred on its
# box with the zoom kept, and the close box ends the program. (Whether the
# key comes before the list is shown depends on the machine's speed, so it
# is not checked; the UI thread's blocks are measured by
# tools/accept-responsiveness.sh.)
# Usage: async_point_load_test.sh <program>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

# 150,000 points jumping between two regions 30 degrees apart in latitude
# and longitude: some 30 geodesic points per join, so the build takes
# seconds. The list's box: latitudes 10..48.8, longitudes 20..57.8.
awk 'BEGIN { for (i = 0; i < 150000; i++)
  if (i % 2) printf "%.1f,%.1f\n", 40 + (i % 89) / 10, 50 + (i % 79) / 10
  else printf "%.1f,%.1f\n", 10 + (i % 97) / 10, 20 + (i % 83) / 10 }' >"$WORK/big.csv"

start_program "$WORK/big.csv" || true
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs

zoom_is() { [[ "$(field_text "$MAIN" 3)" == "$1" ]]; }
lat_near() { awk -v v="$(field_text "$MAIN" 1)" -v w="$1" 'BEGIN { exit !(v != "" && v - w < 1 && w - v < 1) }'; }
xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+equal
wait_until "$WAIT" zoom_is 1 || true
check "Ctrl+= zooms in" zoom_is 1
wait_until "$WAIT" lat_near 29.4 || true
check "the list appears, centred, when loaded (latitude $(field_text "$MAIN" 1))" lat_near 29.4
check "the zoom stays" zoom_is 1
close_program "$MAIN"
finish_with_logs
