#!/usr/bin/python3
"""Reference ground tracks from an independent SGP4 (Debian's python3-sgp4).

For a few element sets this computes TEME positions with python3-sgp4 (WGS-72
constants) and turns them into track latitudes and longitudes with the
program's track conversion, written here from its definition:

  latitude  = atan2(z, sqrt(x^2 + y^2))                      (degrees)
  longitude = atan2(y, x) - gmst0 - 360 t / 1436.0681666666667, in [0, 360)
  gmst0     = the sidereal angle THETAG of Spacetrack Report #3 at the
              epoch given as yyddd.dddddddd, in degrees (pi = 3.14159265358979)

It writes, under tests/data/tle/:
  track-reference.tle   the element sets (name line + two lines)
  track-reference.txt   set index, tsince (min), latitude, longitude (deg),
                        altitude (km above 6378.137 km)

Usage: tools/make-track-reference.py [OUTPUT_DIR]
(install python3-sgp4 with tools/install-deps.sh --reference)
"""
import math
import os
import sys

from sgp4.api import Satrec, WGS72

PI = 3.14159265358979

# name, line 1, line 2, (start, stop, step) in minutes after the epoch
SETS = [
    ("ISS (ZARYA)",
     "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
     [(0.0, 1440.0, 10.0), (-90.0, 90.0, 1.0 / 6.0)]),
    ("CBERS 2",  # sun-synchronous: passes close to both poles
     "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550",
     [(0.0, 202.0, 0.5)]),
    ("SGP4-VER 00005",
     "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
     "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667",
     [(0.0, 4320.0, 30.0)]),
]


def thetag(ep):
    """THETAG of the report: sidereal angle in radians of an epoch yyddd.ddd."""
    jy = int((ep + 2.0e-7) * 0.001)
    d = ep - jy * 1000.0
    if jy < 57:
        jy += 100
    n = int((jy - 69) / 4)  # truncating division, as in the report's FORTRAN
    if jy < 70:
        n = int((jy - 72) / 4)
    ds50 = 7305.0 + 365.0 * (jy - 70) + n + d
    theta = 1.72944494 + 6.3003880987 * ds50
    twopi = 2.0 * PI
    r = theta - math.trunc(theta / twopi) * twopi
    if r < 0:
        r += twopi
    return r


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    dst = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "tle")
    with open(os.path.join(dst, "track-reference.tle"), "w", encoding="ascii", newline="\n") as f:
        for name, l1, l2, _ in SETS:
            f.write(f"{name}\n{l1}\n{l2}\n")
    rows = []
    for index, (name, l1, l2, spans) in enumerate(SETS):
        sat = Satrec.twoline2rv(l1, l2, WGS72)
        gmst0 = thetag(float(l1[18:32])) * 180.0 / PI
        for start, stop, step in spans:
            count = int(math.floor((stop - start) / step + 1e-9)) + 1
            for i in range(count):
                t = min(start + i * step, stop)
                err, r, _v = sat.sgp4_tsince(t)
                if err != 0:
                    sys.exit(f"{name}: sgp4 error {err} at t={t}")
                x, y, z = r
                lat = math.degrees(math.atan2(z, math.hypot(x, y)))
                lon = math.degrees(math.atan2(y, x)) - gmst0 \
                    - 360.0 * math.fmod(t / 1436.0681666666667, 1.0)
                lon = math.fmod(lon, 360.0)
                if lon < 0:
                    lon += 360.0
                if lon >= 360.0:
                    lon -= 360.0
                alt = math.sqrt(x * x + y * y + z * z) - 6378.137
                rows.append(f"{index} {t:.9f} {lat:.7f} {lon:.7f} {alt:.4f}")
    with open(os.path.join(dst, "track-reference.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write("# set tsince(min) latitude longitude (deg) altitude (km)\n")
        f.write("# python3-sgp4 (WGS-72) positions, program's track conversion\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
