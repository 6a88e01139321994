#!/usr/bin/env bash
# The real program keeps its window size across starts: three starts in a
# row leave the saved size unchanged, and a size the user set comes back.
# Run on bare Xvfb, then again under a window manager (openbox), whose
# frame the toolkit only learns after the window shows.
# Usage: window_size_test.sh <program>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home
CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"

# Share of a screen region in the window's light grey.
grey_share() {  # grey_share <geometry>
  shot_region "$WORK/strip.png" "$1"
  $IM "$WORK/strip.png" -fuzz 3% -fill white -opaque '#f6f5f4' -fill black +opaque white -format '%[fx:mean]' info:
}
# True once the window shows laid out at its size: its status bar runs
# along its bottom rows and the map reaches down to it. Until the program
# has taken a new size, those rows hold the old layout's map and panel, or
# the window's bare background (light grey too, under a window manager)
# where it grew.
laid_out() {  # laid_out <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  above "$(grey_share "${WIDTH}x3+${X}+$((Y + HEIGHT - 4))")" 0.95 &&
    above 0.5 "$(grey_share "$((WIDTH * 2 / 5))x3+$((X + WIDTH / 2))+$((Y + HEIGHT - 30))")"
}
saved_size() { awk -F= '/^LAST_X=/ { x = $2 } /^LAST_Y=/ { y = $2 } END { print x "x" y }' "$CONF"; }

# One start and close (resized to <w>x<h> first when given); SIZE is the
# saved size afterwards.
SIZE="" START=0
one_run() {
  START=$((START + 1))
  START_LOG=$WORK/start-$START.log
  start_program || true
  if [[ -z $MAIN ]]; then
    check "start $START: main window shows" false
    startup_failure_report
    echo "--- its output:"
    cat "$START_LOG"
    SIZE="none"
    return 0
  fi
  if [[ -n ${1:-} ]]; then
    xdotool windowsize --sync "$MAIN" "${1%x*}" "${1#*x}" 2>/dev/null || xdotool windowsize "$MAIN" "${1%x*}" "${1#*x}"
    # The program has the new size once it shows laid out at it.
    wait_until "$WAIT" laid_out "$MAIN" || true
  fi
  close_program "$MAIN"
  SIZE=$(saved_size)
}

round() {  # round <name>
  rm -f "$CONF"
  local first second third set
  one_run; first=$SIZE
  one_run; second=$SIZE
  one_run; third=$SIZE
  check "$1: three starts keep the saved size ($first, $second, $third)" \
    test "$first" = "$second" -a "$second" = "$third"
  one_run 1100x860; set=$SIZE
  one_run
  check "$1: a size the user set comes back ($set, then $SIZE)" test "$set" = "$SIZE"
}

round "bare Xvfb"
if command -v openbox >/dev/null; then
  openbox >"$WORK/openbox.log" 2>&1 &
  WM=$!
  trap '{ [[ -n "$PID" ]] && kill "$PID" 2>/dev/null; kill "$WM" 2>/dev/null; } || true; rm -rf "$WORK"' EXIT
  wait_until "$WAIT" wm_running || echo "openbox does not start"
  round "openbox"
else
  echo "openbox is not installed (tools/install-deps.sh installs it): the window-manager round is skipped"
fi
finish_with_logs
