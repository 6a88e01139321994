#!/usr/bin/env bash
# Writes the image fixtures of the graphics-layer tests into tests/data/gfx/
# with ImageMagick, an encoder independent of the one under test.
# Each image is 64 x 32 in four quadrants: red top-left, green top-right,
# blue bottom-left, yellow bottom-right.
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/data/gfx}"
mkdir -p "$out"
IM=convert-im6.q16
command -v "$IM" >/dev/null || IM=convert
quad=(-size 64x32 xc:black
      -fill '#ff0000' -draw "rectangle 0,0 31,15"
      -fill '#00ff00' -draw "rectangle 32,0 63,15"
      -fill '#0000ff' -draw "rectangle 0,16 31,31"
      -fill '#ffff00' -draw "rectangle 32,16 63,31")
strip=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt)
"$IM" "${quad[@]}" "${strip[@]}" -type TrueColor "PNG24:$out/quadrants.png"
"$IM" "${quad[@]}" -strip -quality 95 -sampling-factor 1x1 "$out/quadrants.jpg"
"$IM" "${quad[@]}" -strip -type TrueColor "BMP3:$out/quadrants-24bit.bmp"
# 8 bits per pixel with a palette: a grey ramp on the last row makes more
# than 16 colours, so the encoder cannot fall back to 4 bits.
"$IM" "${quad[@]}" \( -size 64x1 gradient:'#000000'-'#ffffff' -rotate 90 -rotate -90 \) \
      -geometry +0+31 -composite -strip -type Palette -colors 256 -compress None "BMP3:$out/quadrants-8bit.bmp"
"$IM" "$out/quadrants-8bit.bmp" -strip -type Palette -colors 256 -compress RLE "BMP3:$out/quadrants-8bit-rle.bmp"
# TGA files written here by the format's rules (ImageMagick 6 writes rows
# top-first under a bottom-left origin flag): bottom-up and top-down
# uncompressed, run-length encoded, and 32-bit with alpha.
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
w, h = 64, 32
def rgba(x, y, alpha=False):
    east, south = x >= w // 2, y >= h // 2
    r, g, b = ((255, 255, 0) if east else (0, 0, 255)) if south else ((0, 255, 0) if east else (255, 0, 0))
    a = 255
    if alpha:
        a = 0 if (south and not east) else (128 if east else 255)
    return r, g, b, a
def pixel(x, y, alpha):
    r, g, b, a = rgba(x, y, alpha)
    return bytes((b, g, r, a)) if alpha else bytes((b, g, r))
def rle_row(pixels):
    outb, i = b"", 0
    while i < len(pixels):
        j = i
        while j + 1 < len(pixels) and pixels[j + 1] == pixels[i] and j - i < 127:
            j += 1
        if j > i:
            outb += bytes([0x80 | (j - i)]) + pixels[i]
            i = j + 1
        else:
            outb += bytes([0]) + pixels[i]
            i += 1
    return outb
def write(name, top_first, rle=False, alpha=False):
    depth = 32 if alpha else 24
    desc = (0x20 if top_first else 0) | (8 if alpha else 0)
    header = bytes([0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8, depth, desc])
    ys = range(h) if top_first else reversed(range(h))
    body = b""
    for y in ys:
        row = [pixel(x, y, alpha) for x in range(w)]
        body += rle_row(row) if rle else b"".join(row)
    open(f"{out}/{name}", "wb").write(header + body)
write("quadrants.tga", top_first=False)
write("quadrants-topdown.tga", top_first=True)
write("quadrants-rle.tga", top_first=False, rle=True)
write("alpha.tga", top_first=True, alpha=True)
PY
# Half-transparent right half, fully transparent bottom-left quadrant.
"$IM" "${quad[@]}" \( -size 64x32 xc:white -fill '#808080' -draw "rectangle 32,0 63,31" \
                      -fill black -draw "rectangle 0,16 31,31" \) \
      -alpha off -compose CopyOpacity -composite "${strip[@]}" "PNG32:$out/alpha.png"
# A PNG cut off in the middle of its data.
head -c 60 "$out/quadrants.png" > "$out/truncated-png.png"
printf 'not an image at all\n' > "$out/not-an-image.png"
echo "fixtures written to $out"
