#!/usr/bin/env bash
# Start-up time of the program: wall time from launch to the splash being
# mapped and to the main window being mapped, under Xvfb with a temporary
# HOME. The main window follows the 1000 ms splash by design, so its time
# includes that second. Each run also times the peer, a bare toolkit frame
# (bench_bare_frame, built with the benchmarks), from launch to its window
# being mapped on the same display, and the ratio of the medians is printed.
# Usage: tools/bench-startup.sh [program] [runs] [point list] [peer]
set -euo pipefail

HERE=$(cd "$(dirname "$0")/.." && pwd)
PROGRAM=$(readlink -f "${1:-$HERE/build/bin/Plotbook-Flat}")
RUNS=${2:-5}
POINTS=${3:-$HERE/tests/data/app/sample.plotbook}
PEER=$(readlink -f "${4:-$(dirname "$PROGRAM")/../bench/bench_bare_frame}")

if [[ -z "${PBF_BENCH_INNER:-}" ]]; then
  export PBF_BENCH_INNER=1
  exec "$HERE/tools/with-xvfb.sh" -s "-screen 0 1280x1024x24" "$0" "$PROGRAM" "$RUNS" "$POINTS" "$PEER"
fi
export NO_AT_BRIDGE=1

now_ms() { date +%s%3N; }
wait_mapped() {  # wait_mapped <regex>; polls every 5 ms, gives up after 30 s
  local end=$(($(now_ms) + 30000))
  while (($(now_ms) < end)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.005
  done
  return 1
}

close_window() {  # close_window <regex> <pid>
  local win
  # The window may be gone already (set -e must not end the run then).
  win=$(xdotool search --onlyvisible --name "$1" | head -1) || true
  [[ -n $win ]] && { xdotool windowfocus --sync "$win" 2>/dev/null || true; }
  xdotool key alt+F4 || true
  for _ in $(seq 100); do kill -0 "$2" 2>/dev/null || break; sleep 0.1; done
  kill "$2" 2>/dev/null || true
  wait "$2" 2>/dev/null || true
}

splash_times=()
main_times=()
peer_times=()
for ((i = 1; i <= RUNS; i++)); do
  if [[ -x $PEER ]]; then
    home=$(mktemp -d)
    start=$(now_ms)
    HOME=$home "$PEER" >/dev/null 2>&1 &
    pid=$!
    wait_mapped '^Bare frame$'
    peer_times+=("$(($(now_ms) - start))")
    close_window '^Bare frame$' "$pid"
    rm -rf "$home"
  fi
  home=$(mktemp -d)
  start=$(now_ms)
  HOME=$home "$PROGRAM" "$POINTS" >/dev/null 2>&1 &
  pid=$!
  wait_mapped '^About Plotbook-Flat\.\.\.$'
  splash=$(($(now_ms) - start))
  wait_mapped '^Plotbook-Flat$'
  main=$(($(now_ms) - start))
  splash_times+=("$splash")
  main_times+=("$main")
  echo "run $i: splash mapped after ${splash} ms, main window mapped after ${main} ms${peer_times:+, bare frame after ${peer_times[-1]} ms}"
  close_window '^Plotbook-Flat$' "$pid"
  rm -rf "$home"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
echo "median over $RUNS runs: splash $(median "${splash_times[@]}") ms, main window $(median "${main_times[@]}") ms"
if ((${#peer_times[@]})); then
  peer=$(median "${peer_times[@]}")
  echo "bare frame median $peer ms; splash / bare frame: $(awk -v a="$(median "${splash_times[@]}")" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')"
fi
