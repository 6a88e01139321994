#!/usr/bin/env bash
# Draws the program's built-in pictures into resources/art/ with ImageMagick.
# The PNG files are committed; run this only to change the art.
#   tools/make-art.sh [output-folder]
set -euo pipefail

out="${1:-$(cd "$(dirname "$0")/.." && pwd)/resources/art}"
mkdir -p "$out"
IM=convert-im6.q16
command -v "$IM" >/dev/null || IM=convert
# Fixed dates and no text chunks, so the files only change when the art does.
png() {
    local args=("$@")
    local target="${args[-1]}"
    unset 'args[-1]'
    "$IM" "${args[@]}" -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt "$target"
}

# Fallback world map: ocean with a 30-degree graticule, equator and date line.
# 640 x 320, longitude -180 at the left, north up (2 pixels per degree).
grid=""
for x in 0 60 120 180 240 300 360 420 480 540 600 639; do grid+=" line $x,0 $x,319"; done
for y in 0 60 120 180 240 300 319; do grid+=" line 0,$y 639,$y"; done
png -size 640x320 gradient:'#1d4f7a'-'#0b2a47' \
    -stroke '#3f77a3' -strokewidth 1 -draw "$grid" \
    -stroke '#d9b95c' -draw "line 0,160 639,160" \
    -stroke '#c04040' -draw "line 0,0 0,319 line 639,0 639,319" \
    -type TrueColor "PNG24:$out/defaultmap.png"

# Marker: a white square with a black rim, tinted by the layer's colour.
png -size 30x30 xc:black -fill white -draw "rectangle 3,3 26,26" "PNG24:$out/marker.png"

# Plain white box, stretched and tinted for the legends.
png -size 10x10 xc:white "PNG24:$out/WHITEBOX.png"

# Circle: white disc with a thin dark rim on transparency.
png -size 32x32 xc:none -fill white -stroke '#202020' -strokewidth 2 \
    -draw "circle 15.5,15.5 15.5,2" "PNG32:$out/circle1.png"

# Arrow pointing north: white shaft and head on transparency.
png -size 32x32 xc:none -fill white -stroke '#202020' -strokewidth 1 \
    -draw "polygon 15.5,1 27,14 19,14 19,30 12,30 12,14 4,14" "PNG32:$out/arrow1.png"

# Satellite: body, two solar wings, a dish.
png -size 200x200 xc:none \
    -fill '#2b4f9e' -stroke '#d0d8ff' -strokewidth 2 \
    -draw "rectangle 6,80 66,120" -draw "rectangle 134,80 194,120" \
    -stroke '#9fb3e6' -strokewidth 1 \
    -draw "line 26,80 26,120 line 46,80 46,120 line 154,80 154,120 line 174,80 174,120 line 6,100 66,100 line 134,100 194,100" \
    -stroke '#707070' -strokewidth 4 -draw "line 66,100 76,100 line 124,100 134,100" \
    -fill '#d8c070' -stroke '#5a4a20' -strokewidth 2 -draw "roundrectangle 76,70 124,130 6,6" \
    -fill '#e8e8e8' -stroke '#606060' -draw "ellipse 100,150 22,10 0,360" \
    -stroke '#606060' -strokewidth 3 -draw "line 100,130 100,141" "PNG32:$out/satellite1.png"

# Drag cursor: a closed hand seen from the back, 22 x 23, black outline,
# white fill, transparent elsewhere (hot spot 7, 0 is set by the program).
png -size 22x23 xc:none -fill white -stroke black -strokewidth 1 \
    -draw "roundrectangle 3,6 19,20 4,4" \
    -draw "roundrectangle 5,2 9,9 2,2" -draw "roundrectangle 9,1 13,9 2,2" \
    -draw "roundrectangle 13,2 17,9 2,2" -draw "roundrectangle 1,8 5,15 2,2" \
    -draw "line 9,6 9,10 line 13,6 13,10" "PNG32:$out/dragcursor.png"

# Program icon: a flat map with a graticule and a red track.
icon() {
    local size=$1 file=$2
    png -size 32x32 xc:none -fill '#1d5c8f' -stroke '#0b2238' -strokewidth 1 \
        -draw "roundrectangle 1,5 30,26 3,3" \
        -stroke '#7fb0d8' -draw "line 1,15.5 30,15.5 line 8,5 8,26 line 15.5,5 15.5,26 line 23,5 23,26" \
        -fill none -stroke '#ff4040' -strokewidth 2 -draw "bezier 4,22 10,8 20,24 28,9" \
        -fill '#ffd040' -stroke '#402000' -strokewidth 1 -draw "circle 28,9 28,11" \
        -resize "${size}x${size}" "PNG32:$file"
}
icon 32 "$out/programicon.png"
icon 32 "$out/programiconbmp.png"
icon 16 "$out/programicon16.png"
icon 48 "$out/programicon48.png"

# About background: 33 x 211 vertical gradient, stretched by the dialog.
png -size 33x211 gradient:'#f4f8fc'-'#9db8d6' -type TrueColor "PNG24:$out/aboutback.png"

# Maker's branding picture, 60 x 62: a stylised kestrel over a ring.
png -size 60x62 xc:white -fill none -stroke '#1d5c8f' -strokewidth 3 -draw "circle 30,31 30,5" \
    -fill '#b5562a' -stroke '#5a2a10' -strokewidth 1 \
    -draw "polygon 8,30 24,24 30,14 36,24 52,30 36,32 33,46 30,50 27,46 24,32" \
    -fill '#2a2a2a' -draw "circle 30,18 30,19.5" -type TrueColor "PNG24:$out/kestrella.png"

# Control-panel buttons, 30 x 30, 24 bits: arrows and zoom signs.
button() {
    local file=$1 shape=$2
    png -size 30x30 gradient:'#f0f0f0'-'#c8c8c8' -fill '#1d5c8f' -stroke '#0b2238' -strokewidth 1 \
        -draw "$shape" -type TrueColor "PNG24:$out/$file.png"
}
button up "polygon 15,5 25,17 19,17 19,25 11,25 11,17 5,17"
button down "polygon 15,25 25,13 19,13 19,5 11,5 11,13 5,13"
button left "polygon 5,15 17,5 17,11 25,11 25,19 17,19 17,25"
button right "polygon 25,15 13,5 13,11 5,11 5,19 13,19 13,25"
button plus "polygon 12,5 18,5 18,12 25,12 25,18 18,18 18,25 12,25 12,18 5,18 5,12 12,12"
button minus "rectangle 5,12 25,18"

echo "art written to $out"
