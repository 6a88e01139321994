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
"--count N" (points, seam) or "--size N" (checker) before the kind makes
smaller files of the same kind, for the ThreadSanitizer run of the program.
Files are written beside the target under a temporary name and renamed.
"""
import math
import os
import random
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
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
