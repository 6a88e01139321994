#!/usr/bin/env python3
"""Regenerates the independent references for the GPX and KML readers with
GDAL's ogrinfo (package gdal-bin):

  tests/data/gpx/ogrinfo_points.tsv   file, lat, lon, ele, name of every
                                      waypoint, route point and track point
  tests/data/kml/ogrinfo_tuples.tsv   file, lon, lat, z of every coordinate
                                      tuple of every geometry

Rows are in ogrinfo's order; ele and z are empty where GDAL gives none.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
GPX = ["basic.gpx", "oneline.gpx", "root_tag_over_two_lines_refused.gpx",
       "every_tag_over_several_lines_dropped.gpx", "comment_holding_tags_read_as_points.gpx",
       "entities_in_names_kept_undecoded.gpx", "single_quoted_attributes_dropped.gpx"]
KML = ["styles.kml", "messy.kml", "cyclic_stylemap_never_ends.kml",
       "comment_between_coordinates_cut_track.kml", "tags_over_several_lines_refused.kml"]


def ogrinfo(path):
    return subprocess.run(["ogrinfo", "-ro", "-al", "-geom=ISO_WKT", path], check=True,
                          capture_output=True, text=True).stdout


def gpx_rows(name):
    layer = None
    point = {}
    for line in ogrinfo(os.path.join(ROOT, "tests/data/gpx", name)).splitlines():
        if line.startswith("Layer name: "):
            layer = line[12:]
        elif layer not in ("waypoints", "route_points", "track_points"):
            continue
        elif line.startswith("OGRFeature("):
            point = {"ele": "", "name": ""}
        elif line.startswith("  ele (Real) = "):
            point["ele"] = line[15:]
        elif line.startswith("  name (String) = "):
            point["name"] = line[18:]
        elif line.startswith("  POINT ("):
            x, y = line[9:].rstrip(")").split()[:2]
            yield [name, y, x, point["ele"], point["name"]]


def kml_rows(name):
    for line in ogrinfo(os.path.join(ROOT, "tests/data/kml", name)).splitlines():
        m = re.match(r"  (MULTI)?(POINT|LINESTRING|POLYGON|GEOMETRYCOLLECTION)", line)
        if not m:
            continue
        for t in re.findall(r"-?[\d.]+(?: -?[\d.]+){1,2}", line):
            v = t.split()
            yield [name, v[0], v[1], v[2] if len(v) > 2 else ""]


def write(path, header, rows):
    with open(path, "w", encoding="utf-8") as out:
        out.write("\t".join(header) + "\n")
        for r in rows:
            out.write("\t".join(r) + "\n")


if __name__ == "__main__":
    write(os.path.join(ROOT, "tests/data/gpx/ogrinfo_points.tsv"), ["file", "lat", "lon", "ele", "name"],
          [r for f in GPX for r in gpx_rows(f)])
    write(os.path.join(ROOT, "tests/data/kml/ogrinfo_tuples.tsv"), ["file", "lon", "lat", "z"],
          [r for f in KML for r in kml_rows(f)])
    sys.exit(0)
