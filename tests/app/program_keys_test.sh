#!/usr/bin/env bash
# The real program under Xvfb, for what only the real toolkit shows: the
# exit status of the help switch, a saved window size larger than the
# screen, and the keys the toolkit binds itself (Ctrl+F1) or that are
# typed differently from the menu's label (Ctrl+= for "Ctrl++").
# Usage: program_keys_test.sh <program>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

# ---- Command line ----
for sw in --help -h; do
  rc=0
  "$PROGRAM" "$sw" >"$WORK/usage.txt" 2>&1 || rc=$?
  check "$sw ends with status 0 (got $rc)" test "$rc" -eq 0
  check "$sw prints the usage" grep -q "Usage: " "$WORK/usage.txt"
done
rc=0
"$PROGRAM" --no-such-switch >"$WORK/usage.txt" 2>&1 || rc=$?
check "an unknown switch ends with status 1 (got $rc)" test "$rc" -eq 1

# ---- A saved size the screen cannot hold ----
mkdir -p "$HOME/.Plotbook-Flat"
printf '[INIT]\nLAST_X=40000\nLAST_Y=30000\nMAX=0\n' >"$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
"$PROGRAM" >"$WORK/program.log" 2>&1 &
PID=$!
MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || end_test
eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT
check "window fits the screen (${WIDTH}x${HEIGHT} at $X,$Y)" \
  test "$WIDTH" -le 1280 -a "$HEIGHT" -le 1024 -a "$X" -ge 0 -a "$Y" -ge 0
# The start-up work (world image) runs after the first show.
wait_until "$WAIT" map_shows "$MAIN" || true
check "map shows (blue fraction $blue)" awk -v s="$blue" 'BEGIN { exit !(s > 0.1) }'
zoom_is() { [[ "$(field_text "$MAIN" 3)" == "$1" ]]; }
check "zoom 0 at start" zoom_is 0
check "no invalid rectangle reported" bash -c "! grep -q 'Invalid rectangle' '$WORK/program.log'"

# ---- Zoom keys ----
press() {  # press <keys>: into the main window
  xdotool windowfocus --sync "$MAIN" 2>/dev/null || true
  xdotool key --clearmodifiers "$1"
}
press ctrl+equal
wait_until "$WAIT" zoom_is 1 || true
check "Ctrl+= zooms in" zoom_is 1
press ctrl+KP_Add
wait_until "$WAIT" zoom_is 2 || true
check "Ctrl and the keypad's plus zoom in" zoom_is 2
press ctrl+plus
wait_until "$WAIT" zoom_is 3 || true
check "Ctrl++ zooms in" zoom_is 3
press ctrl+KP_Subtract
wait_until "$WAIT" zoom_is 2 || true
check "Ctrl and the keypad's minus zoom out" zoom_is 2

# ---- Ctrl+F1: "View Help" ----
press ctrl+F1
HELP=$(wait_window '[Hh]elp' "$WAIT" || true)
check "Ctrl+F1 opens the help window" test -n "$HELP"

close_program "$MAIN"
end_test
