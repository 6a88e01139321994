#!/usr/bin/env bash
# The real program started with a point list far from (0, 0) opens it as the
# start-up file: the list replaces nothing, and "Centre Point List" follows,
# so the viewpoint fields and the picture are centred on the list.
# Usage: startup_view_test.sh <program> <point list> <latitude> <longitude>
#   latitude, longitude: the centre of the list's bounding box, degrees
set -euo pipefail

PROGRAM=$(readlink -f "$1")
POINTS=$(readlink -f "$2")
WANT_LAT=$3
WANT_LON=$4
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

"$PROGRAM" "$POINTS" >"$WORK/program.log" 2>&1 &
PID=$!
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT

lat="" lon=""
view_centred() {
  lat=$(field_text "$MAIN" 1 || true)
  lon=$(field_text "$MAIN" 2 || true)
  near "$lat" "$WANT_LAT" 0.01 && near "$lon" "$WANT_LON" 0.01
}
wait_until "$WAIT" view_centred || true
check "latitude field shows the list's centre ($lat, want $WANT_LAT)" near "$lat" "$WANT_LAT" 0.01
check "longitude field shows the list's centre ($lon, want $WANT_LON)" near "$lon" "$WANT_LON" 0.01

# The picture: in a column of the map view near its right edge (clear of
# the cross hairs) the view's black background lies above and below the
# world image, which spans the whole view width at zoom 0 and is twice as
# wide as high. The list's red outline must lie at the centre of the view,
# and at the list's latitude on the world image.
import -window root "$WORK/screen.png"
read -r vtop vbottom itop ibottom < <($IM "$WORK/screen.png" \
  -crop "1x${HEIGHT}+$((X + WIDTH - 40))+${Y}" +repage -depth 8 txt:- |
  awk -F'[,:() ]+' 'NR > 1 { black[$2] = $3 < 10 && $4 < 10 && $5 < 10; n = $2 }
    END {
      for (y = 0; y <= n && !black[y]; y++) {}
      vtop = y
      for (y = n; y >= 0 && !black[y]; y--) {}
      vbottom = y
      for (y = vtop; y <= vbottom && black[y]; y++) {}
      itop = y
      for (y = vbottom; y >= vtop && black[y]; y--) {}
      print vtop, vbottom, itop, y
    }')
H=$((ibottom - itop + 1))
W=$((H * 2))
L=$((X + WIDTH - W))
T=$((Y + itop))
VX=$((L + W / 2))
VY=$((Y + (vtop + vbottom) / 2))
read -r rw rh rx ry < <($IM "$WORK/screen.png" -fill black -opaque white \
  -fuzz 25% -fill white -opaque red -fuzz 0 -fill black +opaque white \
  -format '%@\n' info: | tr 'x+' '  ')
RX=$((rx + rw / 2))
RY=$((ry + rh / 2))
centred() { near "$RX" "$VX" 3 && near "$RY" "$VY" 6; }
check "outline centred in the view (outline centre $RX,$RY, view centre $VX,$VY)" centred
# The image wraps round in longitude, so only the latitude can be read off it.
olat=$(awk -v y="$RY" -v t="$T" -v h="$H" 'BEGIN { print 90 - 180 * (y - t) / h }')
check "outline drawn at its latitude on the world image ($olat)" near "$olat" "$WANT_LAT" 3

close_program "$MAIN"
if ((failed > 0)); then
  echo "--- program output"; cat "$WORK/program.log"
  cp "$WORK/screen.png" "${TMPDIR:-/tmp}/startup_view_test.png" 2>/dev/null &&
    echo "--- screenshot kept in ${TMPDIR:-/tmp}/startup_view_test.png"
fi
finish
