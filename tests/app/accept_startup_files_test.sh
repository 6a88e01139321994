#!/usr/bin/env bash
# The real program started with a file of each kind on its command line:
# point lists in every format, element sets (.tle), a satellite pattern
# (.satpat) and grid data (.warray). Each is opened without a question: the
# map shows more than the world image of a start without a file, and the
# file is the first recent file once the program has ended.
# Usage: accept_startup_files_test.sh <program> <test data folder>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
DATA=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
# No settings daemon here: the toolkit keeps its own settings in memory.
export GSETTINGS_BACKEND=memory
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"

# Each start keeps its own output: start-<n>-<file>.log. The time until the
# main window showed is printed, for a start that comes near the bound.
starts=0
start_logged() {  # start_logged <name> [arguments...]
  local t0=$EPOCHREALTIME rc=0 name=$1
  starts=$((starts + 1))
  START_LOG=$WORK/start-$starts-$name.log
  shift
  start_program "$@" || rc=$?
  echo "start $starts ($name): $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s${MAIN:+ until the window and the map showed}"
  return $rc
}
# The output of every start so far, after a failure.
all_logs() {
  local f
  for f in "$WORK"/start-*.log; do
    echo "--- program output of ${f##*/}"
    cat "$f"
  done
}

if ! start_logged nothing; then
  check "started without a file" false
  startup_failure_report
  all_logs
  finish
fi
check "started without a file" true
map_shot "$WORK/world.png"
close_program "$MAIN"

for f in app/sample.plotbook app/sample.csv gpx/basic.gpx kml/styles.kml \
  geojson/ogr2ogr_all_types.geojson app/sample.amg app/iss.tle satpat/beam_normal.satpat \
  warray/reference/smooth_square.warray; do
  name=${f##*/}
  if ! start_logged "$name" "$DATA/$f"; then
    check "$name: main window shows" false
    startup_failure_report
    break
  fi
  # Nothing to answer: no dialog comes up.
  check "$name: no question asked" bash -c "(($(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l) <= 2))"
  d=$(wait_map "$WORK/world.png" changed 0.01)
  check "$name: shown on the map (difference $d)" above "$d" 0.01
  close_program "$MAIN"
  check "$name: the first recent file" recent_first "$CONF" "$DATA/$f"
  ((failed == 0)) || break
done
((failed == 0)) || { all_logs; [[ -f $CONF ]] && { echo "--- $CONF"; cat "$CONF"; }; }
finish
