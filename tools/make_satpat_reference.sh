#!/usr/bin/env bash
# Regenerates tests/data/satpat/geos_reference.csv, the independent reference
# for the projection of satellite view angles onto the Earth, with PROJ's
# geostationary projection (package proj-bin).
#
# PROJ gives scan angles (radians) times the height h above the equator: with the sweep
# axis y its x is the east-west view angle (atan(east / nadir)), with the
# sweep axis x its y is the north-south one (atan(north / nadir)).
#
# Columns: satLon,lat,lon,x,y (degrees; x east, y north view angles).
set -euo pipefail

out=${1:-$(dirname "$0")/../tests/data/satpat/geos_reference.csv}
command -v proj >/dev/null || { echo "proj (package proj-bin) is needed" >&2; exit 1; }
h=35786433   # 42164570 m from the centre less the WGS-84 equatorial radius

{
  echo "satLon,lat,lon,x,y"
  for satLon in 0 156 -75.5 179.5; do
    pts=$(for dLat in -70 -45 -20 -3 0 5 30 60 75; do
            for dLon in -70 -40 -10 0 12.5 35 65 78; do
              lon=$(awk -v s="$satLon" -v d="$dLon" 'BEGIN { l = s + d; if (l > 180) l -= 360; if (l <= -180) l += 360; printf "%.6f", l }')
              echo "$lon $dLat"
            done
          done)
    xs=$(echo "$pts" | proj +proj=geos +h=$h +lon_0="$satLon" +sweep=y +ellps=WGS84 +over -f "%.6f")
    ys=$(echo "$pts" | proj +proj=geos +h=$h +lon_0="$satLon" +sweep=x +ellps=WGS84 +over -f "%.6f")
    paste <(echo "$pts") <(echo "$xs") <(echo "$ys") |
      awk -v s="$satLon" -v h="$h" '$3 != "*" && $6 != "*" {
        printf "%s,%s,%s,%.12f,%.12f\n", s, $2, $1, $3 / h * 57.29577951308232,
               $6 / h * 57.29577951308232 }'
  done
} > "$out"
echo "wrote $(($(wc -l < "$out") - 1)) points to $out"
