#!/usr/bin/env bash
# Regenerates the geodesy reference tables under tests/data/geodesy with
# GeographicLib's GeodSolve (Debian package geographiclib-tools, installed by
# tools/install-deps.sh). The tables are committed; the tests only read them.
#
#   tools/geodsolve-tables.sh [output folder]
#
# Each table line is: a case name, the input columns given to GeodSolve, then
# GeodSolve's output columns, separated by blanks. Inverse lines:
#   name lat1 lon1 lat2 lon2 azi1 azi2 s12
# Direct lines:
#   name lat1 lon1 azi1 s12 lat2 lon2 azi2
# Angles are in degrees; s12 in metres; azi2 is the forward azimuth at point 2
# (GeodSolve's convention), so the back azimuth is azi2 + 180.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../tests/data/geodesy}
mkdir -p "$out"
command -v GeodSolve >/dev/null || { echo "GeodSolve not found: install geographiclib-tools" >&2; exit 1; }

# Deterministic pseudo-random numbers (Park-Miller, exact in awk's doubles),
# so that the tables come out the same on every machine.
# random_inverse COUNT SEED NAME LATMAX: COUNT lines "name lat1 lon1 lat2 lon2"
random_inverse() {
  awk -v n="$1" -v seed="$2" -v name="$3" -v latmax="$4" 'function r() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
    BEGIN { for (i = 0; i < n; i++) {
      lat1 = (2 * r() - 1) * latmax; lon1 = (2 * r() - 1) * 180
      lat2 = (2 * r() - 1) * latmax; lon2 = (2 * r() - 1) * 180
      printf "%s %.6f %.6f %.6f %.6f\n", name, lat1, lon1, lat2, lon2 } }'
}
# random_direct COUNT SEED NAME LATMAX SMAX: "name lat1 lon1 azi1 s12"
random_direct() {
  awk -v n="$1" -v seed="$2" -v name="$3" -v latmax="$4" -v smax="$5" 'function r() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
    BEGIN { for (i = 0; i < n; i++) {
      lat1 = (2 * r() - 1) * latmax; lon1 = (2 * r() - 1) * 180
      azi = r() * 360; s = r() * smax
      printf "%s %.6f %.6f %.6f %.3f\n", name, lat1, lon1, azi, s } }'
}

inverse_cases() {
  random_inverse 60 12345 general 85
  cat <<'EOF'
meridian-north 10 20 30 20
meridian-south 30 20 10 20
meridian-pole-to-pole -89 45 89 45
equator-1deg 0 0 0 1
equator-1deg-west 0 10 0 9
equator-90deg 0 -10 0 80
equator-170deg 0 -100 0 70
equator-179deg 0 0 0 179
equator-179.5deg 0 0 0 179.5
equator-179.9deg 0 0 0 179.9
equator-antipode 0 0 0 180
antimeridian-short 0 179.5 0 -179.5
antimeridian-tilt 10 179.5 -5 -179
antimeridian-north 60 170 55 -170
antimeridian-south -45 -175 -40 178
antimeridian-lon190 20 190 25 -175
antimeridian-lon-190 -20 -190 -15 175
antimeridian-exact 30 180 31 -180
pole-north-across 89.9 0 89.9 180
pole-north-near 89.99 45 89.5 -120
pole-north-far 89.999999 0 -30 40
pole-south-across -89.9 10 -88 -170
pole-south-near -89.9999 -60 -89.99 100
pole-north-exact 90 0 40 10
pole-south-exact -90 0 -10 -135
short-1cm 10 20 10.0000001 20
short-10cm 45 -73 45.0000005 -73.0000007
short-50cm -33.8 151.2 -33.800003 151.200002
short-90cm 60 5 60.000005 5.000008
short-equator-50cm 0 30 0 30.0000045
short-antimeridian 5 179.999999 5.000001 -179.999999
short-pole 89.999999 10 89.999995 -170
long-19000km 10 20 -9 -155
long-19500km -30 50 28 -128
long-19800km 40 -100 -40.5 78
long-19900km 0 0 0.5 178.5
antipodal-issue 0 0 0.5 179.7
antipodal-tilt 30 0 -30 179.8
antipodal-mid 45 10 -44.9 -170.2
antipodal-steep 60 -30 -59.95 150.05
antipodal-exact 20 40 -20 -140
antipodal-equatorish 0.1 0 -0.1 179.8
antipodal-shallow 1 2 -1.2 -178.3
EOF
}

direct_cases() {
  random_direct 60 54321 general 85 19000000
  cat <<'EOF'
north 10 20 0 2000000
south -10 20 180 3000000
east-equator 0 0 90 111320
east-equator-antimeridian 0 179.5 90 111320
west-equator -0.5 -179.5 270 200000
antimeridian-ne 40 175 45 1500000
antimeridian-sw -40 -175 225 1500000
antimeridian-long 10 170 80 12000000
pole-north-over 89.9 0 0 50000
pole-north-near 89.999 -30 120 1000
pole-south-over -89.9 45 180 100000
pole-from-north-exact 90 0 180 1000000
pole-from-south-exact -90 0 0 1000000
short-1cm 10 20 33 0.01
short-10cm -45 -73 200 0.1
short-90cm 60 5 300 0.9
long-19000km 10 20 135 19000000
long-19500km -30 50 300 19500000
long-19900km 0 0 89 19900000
long-19990km 45 10 10 19990000
EOF
}

sphere_inverse_cases() {
  random_inverse 40 777 general 89
  cat <<'EOF'
equator-1deg 0 0 0 1
meridian-north 10 20 30 20
antimeridian 0 179 0 -179
antimeridian-tilt 10 179.5 -5 -179
antimeridian-lon190 20 190 25 -175
pole-north-across 89.9 0 89.9 180
pole-south-near -89.9999 -60 -89.99 100
short-1cm 10 20 10.0000001 20
short-90cm 60 5 60.000005 5.000008
long-19000km 10 20 -9 -155
long-19900km 0 0 0.5 178.5
antipodal-near 30 0 -30 179.8
antipodal-equator 0 0 0 179.9
EOF
}

sphere_direct_cases() {
  random_direct 40 999 general 89 19500000
  cat <<'EOF'
east-equator 0 0 90 111194.9
antimeridian-east 0 179 90 222390
antimeridian-west 10 -179 280 500000
pole-north-over 89.9 0 0 50000
pole-south-over -89.9 45 180 100000
short-1cm 10 20 33 0.01
short-90cm 60 5 300 0.9
long-19000km 10 20 135 19000000
long-19900km 0 0 89 19900000
EOF
}

# run CASES-FUNCTION OUTPUT-FILE GEODSOLVE-ARGS...
run() {
  local gen=$1 file=$2; shift 2
  local inputs
  inputs=$("$gen")
  {
    echo "# Generated by tools/geodsolve-tables.sh with: GeodSolve $*"
    echo "# $(GeodSolve --version 2>&1 | head -n 1)"
    paste -d ' ' <(cut -d ' ' -f 1- <<<"$inputs") \
                 <(cut -d ' ' -f 2- <<<"$inputs" | GeodSolve "$@")
  } >"$out/$file"
  echo "wrote $out/$file ($(grep -vc '^#' "$out/$file") cases)"
}

run inverse_cases wgs84-inverse.txt -i -p 9
run direct_cases wgs84-direct.txt -p 9
run sphere_inverse_cases sphere-inverse.txt -e 6371000 0 -i -p 9
run sphere_direct_cases sphere-direct.txt -e 6371000 0 -p 9
