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
source "$(dirname "$0")/gui_script_lib.sh"

"$PROGRAM" "$POINTS" >"$WORK/program.log" 2>&1 &
PID=$!
MAIN=$(wait_window '^Plotbook-Flat$' 30 || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish
eval "$(xdotool getwindowgeometry --shell "$MAIN")"  # X Y WIDTH HEIGHT

# The viewpoint fields are the white boxes of the control panel at the
# left, top to bottom and left to right: latitude, longitude, zoom. A
# read-only field still selects its text on a triple click, which the
# selection then hands out.
fields() {
  import -window root "$WORK/fields.png"
  $IM "$WORK/fields.png" -crop "$((WIDTH * 2 / 5))x${HEIGHT}+${X}+${Y}" +repage \
    -fx 'min(r,g,b) > 0.99 ? 1 : 0' -define connected-components:verbose=true \
    -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" { split($2, g, /[x+]/); if (g[1] >= 80 && g[2] >= 20 && g[2] <= 60) print g[4], g[3], g[1], g[2] }' |
    sort -n -k1,1 |
    # The focused field is drawn a pixel or two smaller: boxes less than
    # ten rows apart are one row of fields, ordered left to right.
    awk 'NR == 1 || $1 > top + 10 { top = $1 } { print top, $2, $1, $3, $4 }' |
    sort -n -k1,1 -k2,2 | cut -d" " -f2-
}
field_text() {  # field_text <index from 1>
  local box
  box=$(fields | sed -n "${1}p")
  [[ -n "$box" ]] || return 1
  read -r fx fy fw fh <<<"$box"
  xdotool mousemove $((X + fx + fw / 2)) $((Y + fy + fh / 2)) click --repeat 3 --delay 50 1
  sleep 0.2
  xclip -o -selection primary 2>/dev/null
}
lat="" lon=""
view_centred() {
  lat=$(field_text 1 || true)
  lon=$(field_text 2 || true)
  near "$lat" "$WANT_LAT" 0.01 && near "$lon" "$WANT_LON" 0.01
}
wait_until 30 view_centred || true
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
  awk -F'[,:() ]+' 'NR > 1 { black[$2] = $4 < 10 && $5 < 10 && $6 < 10; n = $2 }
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
read -r rw rh rx ry < <($IM "$WORK/screen.png" -fx '(r > 0.7 && g < 0.3 && b < 0.3) ? 1 : 0' \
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
