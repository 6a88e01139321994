#!/usr/bin/python3
"""Regenerates the contour reference fixtures under tests/data/warray/reference.

For each fixture grid it writes
  <name>.warray         the grid in the program's own format
  <name>.expected.txt   per level: the level, the total line length traced by
                        matplotlib's contour engine (contourpy) and, for the
                        smooth grids without gaps, by GDAL's gdal_contour
                        (GDAL traces into cells beside a gap and joins saddle
                        cells its own way, so the gap and saddle grids are
                        checked against contourpy alone)
  <name>.contourpy.txt  contourpy's lines, one polyline per line of text
  <name>.gdal.txt       gdal_contour's lines clipped to the box of grid nodes
and checks that the two engines agree (length within 1e-6, Hausdorff distance
below 1e-6 degrees) before it writes anything.

gdal_contour reads an ESRI ASCII grid whose cell centres are the grid nodes;
it extends lines half a cell to the raster edge, hence the clip to the node
box. Lengths and distances are in degrees, as drawn on the flat map.

Needs python3-contourpy, python3-numpy and gdal-bin (tools/install-deps.sh
--reference). Run from anywhere: python3 tools/contour_reference.py
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import contourpy

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "data", "warray", "reference")
NO_DATA = -999.0
TOL = 1e-6


def levels_accumulated(lo, hi, step):
    """The program's levels: each the previous one plus step."""
    out = []
    c = lo
    while c <= hi:
        out.append(c)
        c = c + step
    return out


def fixtures():
    """(name, lat1, lon1, latStep, lonStep, z[rows][cols], (min, max, step), use_gdal)"""
    out = []

    # Smooth field with hills, hollows and saddles; square cells.
    rows, cols = 41, 61
    lat1, lon1, step = 12.0, 100.0, 0.25
    r = np.arange(rows)[:, None]
    c = np.arange(cols)[None, :]
    z = np.sin(0.23 * c + 0.4) * np.cos(0.31 * r - 0.2) + 0.02 * c - 0.015 * r
    out.append(("smooth_square", lat1, lon1, step, step, z,
                (-0.93, 1.2, 0.17), True))

    # Gaussian bumps on a tilted plane; cells taller than wide.
    rows, cols = 81, 121
    lat1, lon1, lat_step, lon_step = -20.5, -60.25, 0.04, 0.025
    r = np.arange(rows)[:, None] * 1.0
    c = np.arange(cols)[None, :] * 1.0
    z = (30.0 * np.exp(-((c - 40.0) ** 2 + (r - 30.0) ** 2) / 300.0)
         - 22.0 * np.exp(-((c - 85.0) ** 2 + (r - 50.0) ** 2) / 200.0)
         + 15.0 * np.exp(-((c - 60.0) ** 2 + (r - 70.0) ** 2) / 120.0)
         + 0.05 * c + 0.03 * r)
    out.append(("smooth_bumps", lat1, lon1, lat_step, lon_step, z,
                (-17.31, 30.0, 2.93), True))

    # A smooth field with a block of missing cells and a missing corner
    # value: cells touching a gap trace nothing (contourpy with a mask and
    # corner_mask off does the same).
    rows, cols = 31, 41
    lat1, lon1, step = 50.0, 5.0, 0.5
    r = np.arange(rows)[:, None] * 1.0
    c = np.arange(cols)[None, :] * 1.0
    z = np.cos(0.19 * c) * np.sin(0.21 * r + 0.3) * 10.0 + 0.1 * c
    z[10:16, 14:22] = NO_DATA
    z[0, 0] = NO_DATA
    z[25, 33] = NO_DATA
    out.append(("smooth_gap", lat1, lon1, step, step, z,
                (-8.55, 12.0, 1.3), False))
    # An egg-box field: many saddle cells near the zero level, where the
    # four corners of a cell alternate about the level and the cell's mean
    # decides how the two pieces join.
    rows, cols = 37, 53
    lat1, lon1, step = -30.0, 140.0, 0.2
    r = np.arange(rows)[:, None] * 1.0
    c = np.arange(cols)[None, :] * 1.0
    z = np.sin(0.61 * c + 0.1) * np.sin(0.57 * r + 0.2) + 0.002 * c - 0.001 * r
    out.append(("saddles", lat1, lon1, step, step, z, (-0.0493, 0.06, 0.0117), False))
    return out


def g17(x):
    return repr(float(x))


def write_warray(path, lat1, lon1, lat_step, lon_step, z):
    rows, cols = z.shape
    with open(path, "w", newline="\n") as f:
        f.write("%s, %s\n" % (g17(lat1), g17(lon1)))
        f.write("%s, %s\n" % (g17(lat1 - (rows - 1) * lat_step), g17(lon1 + (cols - 1) * lon_step)))
        f.write("%s, %s\n" % (g17(lat_step), g17(lon_step)))
        for i in range(rows):
            f.write(" ".join(g17(v) for v in z[i]) + "\n")


def contourpy_lines(lat1, lon1, lat_step, lon_step, z, level):
    rows, cols = z.shape
    x = lon1 + np.arange(cols) * lon_step
    y = lat1 - np.arange(rows) * lat_step
    zz = np.ma.masked_equal(z, NO_DATA)
    gen = contourpy.contour_generator(x, y, zz, name="serial", corner_mask=False,
                                      line_type=contourpy.LineType.Separate)
    # As (lat, lon) polylines.
    return [np.column_stack([a[:, 1], a[:, 0]]) for a in gen.lines(level)]


def gdal_lines(lat1, lon1, lat_step, lon_step, z, levels, tmp):
    rows, cols = z.shape
    asc = os.path.join(tmp, "grid.asc")
    with open(asc, "w") as f:
        f.write("ncols %d\nnrows %d\n" % (cols, rows))
        f.write("xllcorner %s\n" % g17(lon1 - lon_step / 2))
        f.write("yllcorner %s\n" % g17(lat1 - (rows - 1) * lat_step - lat_step / 2))
        if lat_step == lon_step:
            f.write("cellsize %s\n" % g17(lat_step))
        else:
            f.write("dx %s\ndy %s\n" % (g17(lon_step), g17(lat_step)))
        f.write("NODATA_value -999\n")
        for i in range(rows):
            f.write(" ".join(g17(v) for v in z[i]) + "\n")
    out = os.path.join(tmp, "lines.geojson")
    if os.path.exists(out):
        os.remove(out)
    cmd = ["gdal_contour", "--config", "AAIGRID_DATATYPE", "Float64", "-q", "-a", "level",
           "-f", "GeoJSON", "-fl"] + [g17(v) for v in levels] + [asc, out]
    subprocess.run(cmd, check=True)
    with open(out) as f:
        doc = json.load(f)
    lo_lon, hi_lon = lon1, lon1 + (cols - 1) * lon_step
    lo_lat, hi_lat = lat1 - (rows - 1) * lat_step, lat1
    by_level = {g17(v): [] for v in levels}
    for feat in doc["features"]:
        # The attribute is written rounded: take the nearest level.
        written = feat["properties"]["level"]
        key = g17(min(levels, key=lambda v: abs(v - written)))
        geom = feat["geometry"]
        parts = [geom["coordinates"]] if geom["type"] == "LineString" else geom["coordinates"]
        for part in parts:
            for seg in clip_polyline(part, lo_lon, hi_lon, lo_lat, hi_lat):
                by_level[key].append(seg)
    return [by_level[g17(v)] for v in levels]


def clip_polyline(coords, x0, x1, y0, y1):
    """Liang-Barsky clip of each piece of a (lon, lat) polyline; the kept parts
    come back as (lat, lon) polylines."""
    out = []
    cur = []
    for (ax, ay), (bx, by) in zip(coords[:-1], coords[1:]):
        t0, t1 = 0.0, 1.0
        dx, dy = bx - ax, by - ay
        ok = True
        for p, q in ((-dx, ax - x0), (dx, x1 - ax), (-dy, ay - y0), (dy, y1 - ay)):
            if p == 0:
                if q < 0:
                    ok = False
                    break
            else:
                t = q / p
                if p < 0:
                    t0 = max(t0, t)
                else:
                    t1 = min(t1, t)
        if not ok or t0 >= t1:
            if len(cur) > 1:
                out.append(np.array(cur))
            cur = []
            continue
        pa = (ay + t0 * dy, ax + t0 * dx)
        pb = (ay + t1 * dy, ax + t1 * dx)
        if math.hypot(pb[0] - pa[0], pb[1] - pa[1]) < 1e-12:
            continue
        if cur and (t0 > 0.0 or cur[-1] != pa):
            if len(cur) > 1:
                out.append(np.array(cur))
            cur = []
        if not cur:
            cur = [pa]
        cur.append(pb)
        if t1 < 1.0:
            out.append(np.array(cur))
            cur = []
    if len(cur) > 1:
        out.append(np.array(cur))
    return out


def total_length(lines):
    return float(sum(np.hypot(*np.diff(a, axis=0).T).sum() for a in lines if len(a) > 1))


def segments_of(lines):
    segs = [np.hstack([a[:-1], a[1:]]) for a in lines if len(a) > 1]
    return np.vstack(segs) if segs else np.zeros((0, 4))


def directed_hausdorff(a_lines, b_lines):
    """Largest distance from a point of a (vertices and the points at a
    quarter, half and three quarters of each segment) to the segments of b."""
    sa, sb = segments_of(a_lines), segments_of(b_lines)
    if len(sa) == 0 and len(sb) == 0:
        return 0.0
    if len(sa) == 0 or len(sb) == 0:
        return math.inf
    pts = np.vstack([sa[:, 0:2] + f * (sa[:, 2:4] - sa[:, 0:2]) for f in (0.0, 0.25, 0.5, 0.75, 1.0)])
    ax, ay = sb[:, 0], sb[:, 1]
    dx, dy = sb[:, 2] - ax, sb[:, 3] - ay
    len2 = dx * dx + dy * dy
    worst = 0.0
    for chunk in np.array_split(pts, max(1, len(pts) // 2000)):
        px, py = chunk[:, 0:1], chunk[:, 1:2]
        t = np.where(len2 > 0, ((px - ax) * dx + (py - ay) * dy) / np.where(len2 > 0, len2, 1), 0)
        t = np.clip(t, 0, 1)
        d = np.hypot(px - (ax + t * dx), py - (ay + t * dy)).min(axis=1)
        worst = max(worst, float(d.max()))
    return worst


def hausdorff(a, b):
    return max(directed_hausdorff(a, b), directed_hausdorff(b, a))


def write_lines(path, per_level, levels):
    with open(path, "w", newline="\n") as f:
        f.write("# level-index vertex-count lat lon lat lon ...\n")
        for k, lines in enumerate(per_level):
            for a in lines:
                f.write("%d %d %s\n" % (k, len(a), " ".join(g17(v) for v in a.ravel())))


def main():
    os.makedirs(OUT, exist_ok=True)
    failed = False
    for name, lat1, lon1, lat_step, lon_step, z, bounds, use_gdal in fixtures():
        levels = levels_accumulated(*bounds)
        valid = z[z != NO_DATA]
        gap = min(abs(valid - lv).min() for lv in levels)
        if gap < 1e-6:
            sys.exit("%s: a value lies within 1e-6 of a level" % name)
        cp = [contourpy_lines(lat1, lon1, lat_step, lon_step, z, lv) for lv in levels]
        gd = None
        if use_gdal:
            with tempfile.TemporaryDirectory() as tmp:
                gd = gdal_lines(lat1, lon1, lat_step, lon_step, z, levels, tmp)
        with open(os.path.join(OUT, name + ".expected.txt"), "w", newline="\n") as f:
            f.write("# %s: lat1 %s lon1 %s latStep %s lonStep %s\n" %
                    (name, g17(lat1), g17(lon1), g17(lat_step), g17(lon_step)))
            f.write("# min %s max %s step %s\n" % tuple(g17(v) for v in bounds))
            f.write("# level length-contourpy length-gdal (nan: not compared)\n")
            for k, lv in enumerate(levels):
                lc = total_length(cp[k])
                lg = total_length(gd[k]) if gd is not None else float("nan")
                f.write("%s %s %s\n" % (g17(lv), g17(lc), g17(lg)))
                if gd is not None:
                    h = hausdorff(cp[k], gd[k])
                    if abs(lc - lg) > TOL or h >= TOL:
                        print("%s level %s: contourpy %.12g gdal %.12g hausdorff %.3g" %
                              (name, g17(lv), lc, lg, h))
                        failed = True
        write_warray(os.path.join(OUT, name + ".warray"), lat1, lon1, lat_step, lon_step, z)
        write_lines(os.path.join(OUT, name + ".contourpy.txt"), cp, levels)
        gdal_file = os.path.join(OUT, name + ".gdal.txt")
        if gd is not None:
            write_lines(gdal_file, gd, levels)
        elif os.path.exists(gdal_file):
            os.remove(gdal_file)
        print("%s: %d levels, %d contourpy lines%s" %
              (name, len(levels), sum(len(x) for x in cp),
               "" if gd is None else ", %d gdal lines" % sum(len(x) for x in gd)))
    if failed:
        sys.exit("the two engines disagree")


if __name__ == "__main__":
    main()
