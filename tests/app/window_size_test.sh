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

saved_size() { awk -F= '/^LAST_X=/ { x = $2 } /^LAST_Y=/ { y = $2 } END { print x "x" y }' "$CONF"; }

# One start and close (resized to <w>x<h> first when given); SIZE is the
# saved size afterwards.
SIZE=""
one_run() {
  start_program || true
  [[ -n $MAIN ]] || { check "main window shows" false; SIZE="none"; return 0; }
  if [[ -n ${1:-} ]]; then
    xdotool windowsize --sync "$MAIN" "${1%x*}" "${1#*x}" 2>/dev/null || xdotool windowsize "$MAIN" "${1%x*}" "${1#*x}"
    sleep 0.5  # no condition to wait on: the size event has no outward sign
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
