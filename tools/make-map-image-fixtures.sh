#!/usr/bin/env bash
# Writes the world-image and static-map fixtures of the map view's loader
# tests into tests/data/images/ with ImageMagick (an encoder independent of
# the decoder under test) and a few lines of Python for TGA and the broken
# files. The world images are 64 x 32, twice as wide as high, in four
# quadrants: red north-west, green north-east, blue south-west, yellow
# south-east.
set -euo pipefail
out="${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/data/images}"
mkdir -p "$out"
IM=convert-im6.q16
command -v "$IM" >/dev/null || IM=convert
quad=(-size 64x32 xc:black
      -fill '#ff0000' -draw "rectangle 0,0 31,15"
      -fill '#00ff00' -draw "rectangle 32,0 63,15"
      -fill '#0000ff' -draw "rectangle 0,16 31,31"
      -fill '#ffff00' -draw "rectangle 32,16 63,31")
strip=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt)
"$IM" "${quad[@]}" "${strip[@]}" -type TrueColor "PNG24:$out/world.png"
"$IM" "${quad[@]}" -strip -quality 95 -sampling-factor 1x1 "$out/world.jpg"
# Progressive (ten scans): the loader checks that JPEG data is complete, so
# it must walk every scan.
"$IM" "${quad[@]}" -strip -quality 95 -sampling-factor 1x1 -interlace Plane "$out/world-progressive.jpg"
"$IM" "${quad[@]}" -strip -type TrueColor "BMP3:$out/world-24bit.bmp"
# 8 bits per pixel with a palette, as the built-in image is stored: a grey
# ramp on the last row keeps the encoder from falling back to 4 bits.
"$IM" "${quad[@]}" \( -size 64x1 gradient:'#000000'-'#ffffff' -rotate 90 -rotate -90 \) \
      -geometry +0+31 -composite -strip -type Palette -colors 256 -compress None "BMP3:$out/world-8bit.bmp"
# Not twice as wide as high: 48 x 36 (4:3), same quadrants.
"$IM" -size 48x36 xc:black \
      -fill '#ff0000' -draw "rectangle 0,0 23,17" -fill '#00ff00' -draw "rectangle 24,0 47,17" \
      -fill '#0000ff' -draw "rectangle 0,18 23,35" -fill '#ffff00' -draw "rectangle 24,18 47,35" \
      "${strip[@]}" -type TrueColor "PNG24:$out/world-4x3.png"
# A static map as the download gives it: JPEG, 80 x 60, magenta.
"$IM" -size 80x60 xc:'#ff00ff' -strip -quality 95 -sampling-factor 1x1 "$out/static-map.jpg"
# A JPEG cut short: a noisy 256 x 128 image (so that the entropy-coded
# data is long) with only its first half kept.
"$IM" -seed 7 -size 256x128 plasma:fractal -strip -quality 90 "$out/full-for-truncation.jpg"
python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
w, h = 64, 32
def rgb(x, y):
    east, south = x >= w // 2, y >= h // 2
    return ((255, 255, 0) if east else (0, 0, 255)) if south else ((0, 255, 0) if east else (255, 0, 0))
# TGA, uncompressed 24-bit, rows bottom-up (the format's default origin).
header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8, 24, 0])
body = b"".join(bytes((b, g, r)) for y in reversed(range(h)) for x in range(w) for (r, g, b) in [rgb(x, y)])
open(os.path.join(out, "world.tga"), "wb").write(header + body)
full = open(os.path.join(out, "full-for-truncation.jpg"), "rb").read()
open(os.path.join(out, "truncated.jpg"), "wb").write(full[: len(full) // 2])
os.remove(os.path.join(out, "full-for-truncation.jpg"))
# An EXIF block holding a thumbnail, which has its own end marker: whole,
# and cut short after the thumbnail (an end marker is then present, but
# not the image's own).
world = open(os.path.join(out, "world.jpg"), "rb").read()
thumb = open(os.path.join(out, "static-map.jpg"), "rb").read()
payload = b"Exif\0\0" + b"MM\0\x2a\0\0\0\x08" + thumb
app1 = b"\xff\xe1" + (len(payload) + 2).to_bytes(2, "big") + payload
exif = world[:2] + app1 + world[2:]
open(os.path.join(out, "world-exif-thumbnail.jpg"), "wb").write(exif)
cut = 2 + len(app1) + (len(world) - 2) // 2
open(os.path.join(out, "truncated-exif-thumbnail.jpg"), "wb").write(exif[:cut])
# A PNG whose header claims 30000 x 30000 pixels, more than a map image
# may have: only its header and end.
import struct, zlib
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
ihdr = struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0)
open(os.path.join(out, "too-large-30000x30000.png"), "wb").write(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IEND", b""))
# Text under an image name.
open(os.path.join(out, "not-an-image.png"), "w").write("This is a text file, not a PNG image.\n")
open(os.path.join(out, "empty.jpg"), "wb").close()
PY
