#!/usr/bin/env bash
# The map image commands in the real program under Xvfb:
#   "&Save Image" (Ctrl+S) as PNG, JPEG, BMP and TGA -> each file reloads and
#   matches the map on the screen; "Load &Alternate Map..." shows the chosen
#   image (also an 8192 x 4096 JPEG, read on a thread), and the next dialog
#   opens in that image's folder; a broken one is refused with an error box
#   and the alternate map stays; "&Reload Default Map" brings the default
#   image back.
# Usage: map_image_test.sh <program> <folder of test images>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
IMAGES=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
mkdir -p "$WORK/out"
CMP=compare-im6.q16

focus_main() { xdotool windowfocus --sync "$MAIN" 2>/dev/null || true; }

shot() { import -window root "$WORK/screen.png"; }

# Fraction of pixels of the map area that are strongly red.
red_fraction() {
  shot
  $IM "$WORK/screen.png" -crop "${MAPW}x${MAPH}+${MAPX}+${MAPY}" +repage -resize 160x \
    -fx '(r > 0.7 && g < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:mean]' info:
}
# Fraction of pixels of the map area that are strongly green.
green_fraction() {
  shot
  $IM "$WORK/screen.png" -crop "${MAPW}x${MAPH}+${MAPX}+${MAPY}" +repage -resize 160x \
    -fx '(g > 0.7 && r < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:mean]' info:
}
# Fraction of pixels of the map area that are strongly magenta.
magenta_fraction() {
  shot
  $IM "$WORK/screen.png" -crop "${MAPW}x${MAPH}+${MAPX}+${MAPY}" +repage -resize 160x \
    -fx '(r > 0.7 && g < 0.3 && b > 0.7) ? 1 : 0' -format '%[fx:mean]' info:
}
# Fraction of the map area that is clearly blue (the default image's oceans).
blue_fraction() {
  shot
  $IM "$WORK/screen.png" -crop "${MAPW}x${MAPH}+${MAPX}+${MAPY}" +repage -resize 160x \
    -fx '(b > r + 0.1 && b > g) ? 1 : 0' -format '%[fx:mean]' info:
}
# Waits until <function> prints a value above <min>; prints the last value.
wait_fraction() {  # wait_fraction <function> <min> <seconds>
  local end=$((SECONDS + $3)) v
  while :; do
    v=$($1)
    if awk -v v="$v" -v m="$2" 'BEGIN { exit !(v > m) }'; then echo "$v"; return 0; fi
    ((SECONDS < end)) || { echo "$v"; return 1; }
    sleep 0.2
  done
}

start_program || true
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || end_test
# A save before the start-up's world image is drawn would hold less than
# the screen shows by the time it is compared.
check "at rest after start-up" wait_until "$WAIT" at_rest
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT

# ---- the view saved in each format, compared with the screen ----

# The first save tells the map's size; the map is the right-hand part of the
# window, its top just below the menu bar.
MAPX="" MAPY="" MAPW="" MAPH=""
# Where on the screen a saved image's centre patch lies: searched in a small
# band below the window's top, at the map's known horizontal place.
locate_map() {  # locate_map <saved image>
  local w h px py sx sy out
  read -r w h < <($IM "$1" -format '%w %h\n' info:)
  MAPW=$w MAPH=$h MAPX=$((X + WIDTH - w))
  px=$((w / 2 - 32)) py=$((h / 2 - 32))
  $IM "$1" -crop "64x64+${px}+${py}" +repage "$WORK/patch.png"
  sx=$((MAPX + px - 6)) sy=$((Y + py))
  $IM "$WORK/screen.png" -crop "76x140+${sx}+${sy}" +repage "$WORK/band.png"
  out=$($CMP -metric RMSE -subimage-search "$WORK/band.png" "$WORK/patch.png" null: 2>&1 || true)
  # "... @ dx,dy"
  local at=${out##*@ }
  [[ $at =~ ^[0-9]+,[0-9]+$ ]] || { MAPX="" MAPY=""; return 1; }
  MAPX=$((sx + ${at%%,*} - px))
  MAPY=$((sy + ${at##*,} - py))
}

# RMSE (0..1) between a saved image and the same region of the screen.
screen_difference() {  # screen_difference <saved image>
  local cw=$((MAPW - 40)) ch=$((MAPH - 40))
  $IM "$WORK/screen.png" -crop "${cw}x${ch}+$((MAPX + 20))+$((MAPY + 20))" +repage "$WORK/region.png"
  $IM "$1" -crop "${cw}x${ch}+20+20" +repage "$WORK/saved-region.png"
  # compare's status is 1 when the images differ at all.
  { $CMP -metric RMSE "$WORK/region.png" "$WORK/saved-region.png" null: 2>&1 || true; } |
    sed -E 's/.*\((.*)\).*/\1/'
}

for ext in png jpg bmp tga; do
  out="$WORK/out/view.$ext"
  focus_main
  xdotool key ctrl+s
  check "$ext: save dialog answered" answer_file_dialog '^Save Image As \.\.\.$' "$out"
  end=$((SECONDS + WAIT))
  while [[ ! -s $out ]] && ((SECONDS < end)); do sleep 0.1; done
  check "$ext: image written" test -s "$out"
  [[ -s $out ]] || continue
  fmt=$($IM "$out" -format '%m' info: 2>/dev/null || true)
  case $ext in png) want=PNG ;; jpg) want=JPEG ;; bmp) want=BMP ;; tga) want=TGA ;; esac
  check "$ext: reloads as $want (got $fmt)" test "${fmt%3}" = "$want"
  # Until the screen shows the map again the search can find nothing.
  if [[ -z $MAPY ]]; then
    end=$((SECONDS + WAIT))
    until shot && locate_map "$out" || ((SECONDS >= end)); do sleep 0.2; done
  fi
  tolerance=0.01
  [[ $ext == jpg ]] && tolerance=0.04
  # The dialog has gone; wait for the map to be painted again.
  end=$((SECONDS + WAIT))
  while :; do
    shot
    diff=$(screen_difference "$out")
    awk -v d="$diff" -v t="$tolerance" 'BEGIN { exit !(d < t) }' && break
    ((SECONDS < end)) || break
    sleep 0.2
  done
  check "$ext: matches the screen (difference $diff, at most $tolerance)" \
    awk -v d="$diff" -v t="$tolerance" 'BEGIN { exit !(d < t) }'
done
[[ -n $MAPY ]] || end_test

# ---- alternate map, a broken one, and back to the default ----

mkdir -p "$WORK/maps"
$IM -size 720x360 xc:'#ff0000' "$WORK/maps/red.png"
$IM -size 720x360 xc:'#00ff00' "$WORK/maps/green.png"
check "default map shows (blue $(wait_fraction blue_fraction 0.1 "$WAIT" || true))" \
  bash -c "awk -v v=$(blue_fraction) 'BEGIN { exit !(v > 0.1) }'"

ALTMAP='^Choose World MAP Image File\.\.\.$'
# The largest image the map takes at its own size, read on a thread.
$IM -size 8192x4096 xc:'#ff00ff' -quality 90 "$WORK/big.jpg"
check "large map command" menu_pick "$MAIN" File "Load Alternate Map..."
check "large map dialog answered" answer_file_dialog "$ALTMAP" "$WORK/big.jpg"
magenta=$(wait_fraction magenta_fraction 0.3 "$WAIT" || true)
check "large map shows (magenta $magenta)" awk -v v="$magenta" 'BEGIN { exit !(v > 0.3) }'
check "at rest after the large map" wait_until "$WAIT" at_rest
check "its status says it is done" test "$(probe_value status0)" = "Done."

check "alternate map command" menu_pick "$MAIN" File "Load Alternate Map..."
# A full path into a folder the dialog does not show.
check "alternate map dialog answered" answer_file_dialog "$ALTMAP" "$WORK/maps/red.png"
# The map is taller than the world at zoom 0: the image fills a band of it.
red=$(wait_fraction red_fraction 0.3 "$WAIT" || true)
check "alternate map shows (red $red)" awk -v v="$red" 'BEGIN { exit !(v > 0.3) }'

# The next dialog opens in the folder of the file chosen, not in the one it
# showed: a name alone finds the file beside it.
check "alternate map command again" menu_pick "$MAIN" File "Load Alternate Map..."
check "a name alone is taken in the folder of the last map" answer_file_dialog "$ALTMAP" green.png
if ! window_gone "$ALTMAP" "$WAIT"; then
  xdotool key Escape
  window_gone "$ALTMAP" "$WAIT" || true
fi
green=$(wait_fraction green_fraction 0.3 "$WAIT" || true)
check "the map beside it shows (green $green)" awk -v v="$green" 'BEGIN { exit !(v > 0.3) }'

check "alternate map command a third time" menu_pick "$MAIN" File "Load Alternate Map..."
check "broken map chosen" answer_file_dialog "$ALTMAP" "$IMAGES/truncated.jpg"
ERR=$(wait_window 'Error$' "$WAIT" || true)
check "the broken map is refused in an error box" test -n "$ERR"
if [[ -n $ERR ]]; then
  xdotool windowfocus --sync "$ERR" 2>/dev/null || true
  xdotool key Return
  window_gone 'Error$' "$WAIT" || true
fi
green=$(green_fraction)
check "the alternate map stays (green $green)" awk -v v="$green" 'BEGIN { exit !(v > 0.3) }'

check "default map command" menu_pick "$MAIN" File "Reload Default Map"
blue=$(wait_fraction blue_fraction 0.1 "$WAIT" || true)
check "default map is back (blue $blue)" awk -v v="$blue" 'BEGIN { exit !(v > 0.1) }'
green=$(green_fraction)
check "no green left (green $green)" awk -v v="$green" 'BEGIN { exit !(v < 0.05) }'

focus_main
xdotool key alt+F4
end=$((SECONDS + WAIT))
while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
check "program ends" bash -c "! kill -0 $PID 2>/dev/null"
end_test
