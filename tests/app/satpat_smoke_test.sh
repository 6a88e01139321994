#!/usr/bin/env bash
# The real program under Xvfb opens a satellite pattern given on its command
# line: the contours are drawn in the pattern colour (red) on the map around
# the satellite, at the centre of the map; the pattern becomes the recent
# file.
# Usage: satpat_smoke_test.sh <program> <pattern file>
set -euo pipefail

PROGRAM=$(readlink -f "$1")
PATTERN=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
under_xvfb "$0" "$@"
scratch_home

"$PROGRAM" "$PATTERN" >"$WORK/program.log" 2>&1 &
PID=$!

MAIN=$(wait_window '^Plotbook-Flat$' "$WAIT" || true)
check "main window shows" test -n "$MAIN"
[[ -n "$MAIN" ]] || finish

# Pure red pixels of the window, and where their middle is: "count x y",
# x and y as fractions of the window.
red_pixels() {
  import -window root "$WORK/screen.png"
  eval "$(window_geometry "$MAIN")"  # X Y WIDTH HEIGHT
  $IM "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage txt:- |
    awk -F'[(),: ]+' 'NR > 1 && $3 >= 230 && $4 <= 40 && $5 <= 40 { n++; sx += $1; sy += $2 }
      END { if (n) printf "%d %.3f %.3f\n", n, sx / n / '"$WIDTH"', sy / n / '"$HEIGHT"'; else print "0 0 0" }'
}

# The pattern is drawn once the start-up work has run: wait for it.
end=$((SECONDS + WAIT))
read -r count cx cy < <(red_pixels)
while ((count < 100 && SECONDS < end)); do
  sleep 0.2
  read -r count cx cy < <(red_pixels)
done
check "pattern contours drawn in red ($count pixels)" test "$count" -ge 100
# The view moved to the satellite at 156 E: the contours around it lie in
# the map, right of the control panel, about half-way down.
check "contours lie in the map (centre at $cx, $cy of the window)" \
  awk -v x="$cx" -v y="$cy" 'BEGIN { exit !(x > 0.35 && x < 0.95 && y > 0.3 && y < 0.7) }'

close_program "$MAIN"

CONF="$HOME/.Plotbook-Flat/Plotbook-Flat.conf"
check "pattern is the recent file" recent_first "$CONF" "$PATTERN"
if ((failed > 0)); then
  echo "--- program output"; cat "$WORK/program.log"
  cp "$WORK/screen.png" /tmp/satpat-smoke-failed.png 2>/dev/null || true
fi
finish
