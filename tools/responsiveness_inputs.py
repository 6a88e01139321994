#!/usr/bin/env python3
"""Inputs of tools/accept-responsiveness.sh, the same on every run.

  responsiveness_inputs.py points <file> [first line]
      1,000,000 points scattered evenly over the globe as "lat,lon,alt,label"
      lines (a first line such as "L" is written before them when given).
  responsiveness_inputs.py colours <file>
      The same points, each after a "C,r,g,b" line of a colour of its own.
  responsiveness_inputs.py smooth <file>
      The smooth 2000 x 2000 grid of the map-frame benchmarks (MakeSmooth in
      bench/griddata/BenchGrids.h) as a .warray file; prints its lowest and
      highest value.
  responsiveness_inputs.py checker <file>
      A 664 x 664 checkerboard of 0 and 2 as a .warray file.
  responsiveness_inputs.py seam <file>
      10,000,000 points as "lat,lon" lines (about 148 MB), one line from
      60 S to 60 N that crosses the 180th meridian at every step, from
      179-180 E to 179-180 W and back.
  responsiveness_inputs.py longlabels <file>
      300 lone labelled points (first line "L") scattered over the globe,
      each label 100 KB of words.
  responsiveness_inputs.py altmap <file.jpg|file.png>
      An 8192 x 4096 JPEG or PNG world picture (smooth bands and fine
      detail), converted by ImageMagick from a picture made here.
"--count N" (points, seam) or "--size N" (checker) before the kind makes
smaller files of the same kind, for the ThreadSanitizer run of the program.
Files are written beside the target under a temporary name and renamed.
"""
import math
import os
import random
import shutil
import subprocess
import sys


def write(path, lines):
    temp = path + ".part"
    with open(temp, "w", encoding="ascii", newline="\n") as out:
        for line in lines:
            out.write(line)
    os.replace(temp, path)


def points(first, n=1_000_000):
    rng = random.Random(20260)
    if first:
        yield first + "\n"
    for i in range(n):
        lat = math.degrees(math.asin(2.0 * rng.random() - 1.0))
        lon = rng.random() * 360.0 - 180.0
        yield "%.5f,%.5f,%d,P%07d\n" % (lat, lon, rng.randrange(0, 3000), i)


def colours():
    for i, line in enumerate(points("")):
        yield "C,%d,%d,%d\n" % ((i >> 16) & 255, (i >> 8) & 255, i & 255)
        yield line


def smooth(stats, n=2000):
    # As MakeSmooth: data[c][r] over rows r (north first) and columns c.
    yield "40.0, 0.0\n"
    yield "%r, %r\n" % (40.0 - (n - 1) * 0.01, 0.0 + (n - 1) * 0.01)
    yield "0.01, 0.01\n"
    sin, cos, exp = math.sin, math.cos, math.exp
    col_a = [100.0 * sin(c * 0.004 + 0.3) for c in range(n)]
    col_t = [0.01 * c for c in range(n)]
    col_d = [(c - 1200.0) * (c - 1200.0) for c in range(n)]
    lo, hi = math.inf, -math.inf
    for r in range(n):
        cr = cos(r * 0.0035)
        dr = (r - 700.0) * (r - 700.0)
        row = [col_a[c] * cr + 30.0 * exp(-(col_d[c] + dr) / 2e5) + col_t[c] for c in range(n)]
        lo = min(lo, min(row))
        hi = max(hi, max(row))
        yield " ".join(repr(v) for v in row) + "\n"
    stats.extend([lo, hi])


def checker(n=664):
    yield "30.0, -30.0\n"
    yield "%r, %r\n" % (30.0 - (n - 1) * 0.1, -30.0 + (n - 1) * 0.1)
    yield "0.1, 0.1\n"
    for r in range(n):
        yield " ".join("2" if (r + c) % 2 else "0" for c in range(n)) + "\n"


def seam(n=10_000_000):
    rng = random.Random(180)
    for i in range(n):
        lat = -60.0 + 120.0 * i / n
        lon = 179.0 + rng.random()
        yield "%.2f,%.2f\n" % (lat, lon if i % 2 else -lon)


def long_labels(n=300, size=100 * 1024):
    rng = random.Random(100)
    words = ("north", "ridge", "harbour", "station", "beacon", "valley", "summit", "river")
    yield "L\n"
    for i in range(n):
        lat = math.degrees(math.asin(2.0 * rng.random() - 1.0))
        lon = rng.random() * 360.0 - 180.0
        label = ["Point %03d" % i]
        length = len(label[0])
        while length < size:
            w = rng.choice(words)
            label.append(w)
            length += len(w) + 1
        yield "%.5f, %.5f, %d, %s\n" % (lat, lon, rng.randrange(0, 3000), " ".join(label)[:size])


def alt_map(path, width=8192, height=4096):
    convert = shutil.which("convert-im6.q16") or shutil.which("convert")
    if not convert:
        sys.exit("altmap needs ImageMagick's convert")
    ppm = path + ".ppm"
    with open(ppm, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        red = bytes((x * 255 // (width - 1)) for x in range(width))
        for y in range(height):
            row = bytearray(3 * width)
            row[0::3] = red
            row[1::3] = bytes([y * 255 // (height - 1)]) * width
            row[2::3] = bytes(((x ^ y) * 7) & 255 for x in range(width))
            out.write(row)
    temp = path + ".part" + os.path.splitext(path)[1]
    try:
        subprocess.run([convert, ppm, "-quality", "90", temp], check=True)
        os.replace(temp, path)
    finally:
        os.remove(ppm)


def main():
    args = sys.argv[1:]
    sizes = {}
    while len(args) >= 2 and args[0] in ("--count", "--size"):
        if not args[1].isdigit() or not 1 <= int(args[1]) <= 100_000_000:
            sys.exit("%s takes a whole number from 1 to 100,000,000" % args[0])
        sizes[args[0]] = int(args[1])
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    kind, path = args[0], args[1]
    if kind == "points":
        write(path, points(args[2] if len(args) > 2 else "", sizes.get("--count", 1_000_000)))
    elif kind == "colours":
        write(path, colours())
    elif kind == "smooth":
        stats = []
        write(path, smooth(stats))
        print("%r %r" % (stats[0], stats[1]))
    elif kind == "checker":
        write(path, checker(sizes.get("--size", 664)))
    elif kind == "seam":
        write(path, seam(sizes.get("--count", 10_000_000)))
    elif kind == "longlabels":
        write(path, long_labels())
    elif kind == "altmap":
        alt_map(path)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
