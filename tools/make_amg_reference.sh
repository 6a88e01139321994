#!/usr/bin/env bash
# Regenerates tests/data/amg/grid_reference.csv, the independent reference for
# the AMG/MGA grid conversion, with PROJ (package proj-bin; install it with
# tools/install-deps.sh --reference).
#
#  AGD66 / AGD84: inverse UTM (south) on the Australian National Spheroid,
#                 then the abridged Molodensky shift to GDA94, by a cct pipeline.
#  GDA94:         the GDA94 / MGA zone CRS to GDA94 geographic, by cs2cs.
#
# Columns: datum,zone,easting,northing,latitude,longitude (degrees, GDA94).
set -euo pipefail

out=${1:-$(dirname "$0")/../tests/data/amg/grid_reference.csv}
command -v cct >/dev/null && command -v cs2cs >/dev/null || {
  echo "cct and cs2cs (package proj-bin) are needed" >&2; exit 1; }

# Grid positions: every zone on the mainland and Tasmania, across the zone and
# from the tropics to the far south.
points() {
  local zone=$1
  for e in 300000 412345.678 500000 587654.321 700000; do
    for n in 8800000 7512345.5 6250000 5200000; do
      echo "$zone $e $n"
    done
  done
}

molodensky() {   # zone dx dy dz
  cct -d 12 +proj=pipeline \
    +step +inv +proj=utm +zone="$1" +south +ellps=aust_SA \
    +step +proj=molodensky +ellps=aust_SA +abridged \
          +dx="$2" +dy="$3" +dz="$4" +da=-23 +df=-8.119e-8 \
    +step +proj=unitconvert +xy_in=rad +xy_out=deg
}

{
  echo "datum,zone,easting,northing,latitude,longitude"
  for zone in 49 50 51 52 53 54 55 56; do
    while read -r z e n; do
      read -r lon lat _ < <(echo "$e $n 0" | molodensky "$zone" -127.8 -52.3 152.9)
      echo "66,$z,$e,$n,$lat,$lon"
      read -r lon lat _ < <(echo "$e $n 0" | molodensky "$zone" -128.5 -53.0 153.4)
      echo "84,$z,$e,$n,$lat,$lon"
      read -r lat lon _ < <(echo "$e $n" | cs2cs -f %.12f "EPSG:283$zone" EPSG:4283)
      echo "94,$z,$e,$n,$lat,$lon"
    done < <(points "$zone")
  done
} > "$out"
echo "wrote $(($(wc -l < "$out") - 1)) rows to $out"
