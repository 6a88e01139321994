#!/usr/bin/env bash
# The real program started on a settings file edited by hand into what the
# toolkit's reader cannot hold: a warning says it was mended, the program
# runs, the file as it was is kept beside the mended one, and the settings
# in it are used and saved again.
# Usage: damaged_settings_test.sh <program> <damaged settings file>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
DAMAGED=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
mkdir -p "$(dirname "$CONF")"
cp "$DAMAGED" "$CONF"

"$PROGRAM" >"$WORK/program.log" 2>&1 &
PID=$!
WARN=$(wait_window 'Warning' "$WAIT" || true)
check "a warning shows" test -n "$WARN"
if [[ -n "$WARN" ]]; then
  import -window root "$WORK/warning.png"
  xdotool windowfocus --sync "$WARN" 2>/dev/null || true
  xdotool key Return
  check "the warning closes" window_gone 'Warning' "$WAIT"
fi
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish
check "the file as it was is kept" cmp -s "$DAMAGED" "$CONF.damaged"
check "the mended file has no nameless entry" bash -c "! grep -Eq '^[[:space:]]*\\\\?[[:space:]]*=' '$CONF'"
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT
# The fixture's size, 1100 x 900, is the window's client area: the window
# is as wide and taller by its menu and status bars (about 50 pixels).
check "saved size used (${WIDTH}x${HEIGHT})" near "$WIDTH" 1100 20
check "saved height used (${HEIGHT})" near "$HEIGHT" 950 30
close_program "$MAIN"
check "size saved again" grep -Eq '^LAST_X=[0-9]+$' "$CONF"
check "recent file kept" recent_first "$CONF" /home/someone/lists/route.plotbook
check "no second copy" test ! -e "$CONF.damaged.1"
if ((failed > 0)); then
  echo "--- program output"; cat "$WORK/program.log"
  echo "--- $CONF"; cat "$CONF"
  cp "$WORK/warning.png" "${TMPDIR:-/tmp}/damaged_settings_warning.png" 2>/dev/null || true
fi
finish
