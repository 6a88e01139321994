#!/usr/bin/env bash
# Start-up smoke test of the real program under Xvfb:
#   program started with a point list -> splash shows and goes by itself ->
#   main window shows the map -> Alt+F4 closes it -> the configuration file
#   holds the window size and the point list as a recent file.
# Usage: startup_smoke_test.sh <program> <point list>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
POINTS=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

PROBE="$WORK/probe.txt"
PBF_UI_PROBE=$PROBE "$PROGRAM" "$POINTS" >"$WORK/program.log" 2>&1 &
PID=$!

# A loaded machine can take long to start a program: wait well past that.
SPLASH=$(wait_window '^About Plotbook-Flat\.\.\.$' "$WAIT" || true)
check "splash shows" test -n "$SPLASH"
check "main window hidden while the splash shows" \
  bash -c '! xdotool search --onlyvisible --name "^Plotbook-Flat$" >/dev/null 2>&1'
check "splash closes by itself" window_gone '^About Plotbook-Flat\.\.\.$' "$WAIT"
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish_with_logs

eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT

# The start-up work (world image, point list) runs after the first show.
wait_until "$WAIT" map_shows "$MAIN" || true
check "map shows (blue fraction $blue)" awk -v s="$blue" 'BEGIN { exit !(s > 0.1) }'

spread=$($IM "$WORK/screen.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
check "screenshot is not blank (grey spread $spread)" \
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'

# The list is read on a thread: it becomes the recent file once read.
check "the point list read (status \"Done.\")" wait_until "$WAIT" status_is '^Done\.'
close_program "$MAIN"

CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
check "configuration file written" test -f "$CONF"
if [[ -f "$CONF" ]]; then
  check "window width saved" grep -Eq '^LAST_X=[0-9]+$' "$CONF"
  check "window height saved" grep -Eq '^LAST_Y=[0-9]+$' "$CONF"
  check "not maximised" grep -Eq '^MAX=0$' "$CONF"
  check "point list is the recent file" \
    recent_first "$CONF" "$POINTS"
fi
if ((failed > 0)); then
  echo "--- program output"; cat "$WORK/program.log"
  [[ -f "${CONF:-}" ]] && { echo "--- $CONF"; cat "$CONF"; }
fi
finish
