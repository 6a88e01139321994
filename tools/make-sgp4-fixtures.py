#!/usr/bin/env python3
"""Turn the 2006 SGP4 verification set into test fixtures.

The verification set (SGP4-VER.TLE) and the published results of its C++
propagator (tcppver.out) ship with Debian's python3-sgp4 package.  This
script writes, under tests/data/tle/:

  sgp4-ver.tle           every case as name line + two 69-column lines
  sgp4-ver-runs.txt      case index, catalogue number, start, stop, step (min)
  sgp4-ver-expected.txt  case index, catalogue number, tsince (min),
                         x y z (km), xdot ydot zdot (km/s), as published

The test binary writes the companion sgp4-1980-golden.txt (this program's own
results for the cases where the 1980 model differs from the 2006 one) when run
as  PBF_WRITE_SGP4_GOLDEN=tests/data/tle/sgp4-1980-golden.txt \
    satellite_tests --gtest_filter='*OtherCasesMatchGoldenValues*'

Usage: tools/make-sgp4-fixtures.py [SOURCE_DIR [OUTPUT_DIR]]
SOURCE_DIR defaults to the folder that `dpkg -L python3-sgp4` lists.
"""
import os
import subprocess
import sys


def find_source():
    try:
        out = subprocess.run(["dpkg", "-L", "python3-sgp4"], check=True,
                             capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        sys.exit("python3-sgp4 is not installed; give SOURCE_DIR")
    for line in out.splitlines():
        if line.endswith("/SGP4-VER.TLE"):
            return os.path.dirname(line)
    sys.exit("SGP4-VER.TLE not found in python3-sgp4")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else find_source()
    dst = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "tests", "data", "tle")
    os.makedirs(dst, exist_ok=True)

    with open(os.path.join(src, "SGP4-VER.TLE"), encoding="ascii") as f:
        tle_lines = f.read().splitlines()

    cases = []  # (name, line1, line2, start, stop, step)
    last_name = ""
    line1 = None
    for raw in tle_lines:
        if raw.startswith("#"):
            # "#   NAME        # remark": the name sits between the two marks.
            body = raw[1:]
            cut = body.find("#")
            name = (body[:cut] if cut >= 0 else "").strip()
            if name:
                last_name = name
            continue
        if raw.startswith("1 "):
            line1 = raw[:69]
        elif raw.startswith("2 ") and line1 is not None:
            line2 = raw[:69]
            start, stop, step = raw[69:].split()
            catno = line2[2:7]
            name = last_name or "SGP4-VER " + catno
            cases.append((name, line1, line2, start, stop, step))
            line1 = None
            last_name = ""

    with open(os.path.join(dst, "sgp4-ver.tle"), "w", encoding="ascii", newline="\n") as f:
        for name, l1, l2, *_ in cases:
            f.write(f"{name}\n{l1}\n{l2}\n")
    with open(os.path.join(dst, "sgp4-ver-runs.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write("# index catalogue start stop step (minutes after epoch)\n")
        for i, (_, _, l2, start, stop, step) in enumerate(cases):
            f.write(f"{i} {l2[2:7]} {start} {stop} {step}\n")

    # tcppver.out: a "NNNNN xx" header per case, then rows whose first seven
    # columns are tsince, position and velocity.  Cases follow the TLE order.
    with open(os.path.join(src, "tcppver.out"), encoding="ascii") as f:
        out_lines = f.read().splitlines()
    index = -1
    rows = []
    for raw in out_lines:
        parts = raw.split()
        if not parts:
            continue
        if len(parts) == 2 and parts[1] == "xx":
            index += 1
            if int(parts[0]) != int(cases[index][2][2:7]):
                sys.exit(f"case order differs at {parts[0]}")
            continue
        rows.append((index, cases[index][2][2:7], parts[:7]))
    with open(os.path.join(dst, "sgp4-ver-expected.txt"), "w", encoding="ascii", newline="\n") as f:
        f.write("# index catalogue tsince(min) x y z (km) xdot ydot zdot (km/s)\n")
        for i, cat, vals in rows:
            f.write(f"{i} {cat} " + " ".join(vals) + "\n")
    print(f"{len(cases)} cases, {len(rows)} rows written to {os.path.normpath(dst)}")


if __name__ == "__main__":
    main()
