#!/usr/bin/env bash
# Runs the test suite with every core kept busy by other work, as on a
# machine that is building or rendering meanwhile: the suite must pass there
# too (its waits are on conditions, never on a time or a count of pumps).
#
#   tools/busy-test.sh [--runs N] [--workers N] [--full] [BUILD]
#
# BUILD (default: build) is built first when it has no test list yet. Each
# run is `ctest --test-dir BUILD -j<cores>` (with --full, ./test.sh: the
# suite, the sanitizer builds and the fuzz runs), beside stress-ng with a CPU
# worker per core (--workers; without stress-ng, shell loops do the same).
# For each run it prints the wall time, the load average at its end and the
# highest seen during it, and the tests that failed; the status is that of
# the last failing run.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1
workers=$(nproc)
full=0
build=build
while (($#)); do
  case $1 in
  --runs) runs=$2; shift 2 ;;
  --workers) workers=$2; shift 2 ;;
  --full) full=1; shift ;;
  -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "busy-test.sh: unknown option $1" >&2; exit 2 ;;
  *) build=$1; shift ;;
  esac
done

jobs=$(nproc)
if ((full == 0)) && [[ ! -f $build/CTestTestfile.cmake ]]; then
  generator=()
  if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j"$jobs"
fi

load_pids=()
stop_load() {
  local p
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${load_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  load_pids=()
}
start_load() {
  if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$workers" --cpu-method matrixprod --quiet >/dev/null 2>&1 &
    load_pids+=($!)
  else
    echo "stress-ng is not installed (tools/install-deps.sh installs it): shell loops load the cores"
    local i
    for ((i = 0; i < workers; i++)); do
      (while :; do :; done) &
      load_pids+=($!)
    done
  fi
}
trap stop_load EXIT

status=0
for ((run = 1; run <= runs; run++)); do
  log=$(mktemp "${TMPDIR:-/tmp}/busy-test-$run-XXXXXX.log")
  start_load
  # The one-minute load average, sampled while the suite runs.
  peak_file=$(mktemp)
  (
    peak=0
    while :; do
      now=$(cut -d' ' -f1 /proc/loadavg)
      peak=$(awk -v a="$now" -v b="$peak" 'BEGIN { print (a > b ? a : b) }')
      echo "$peak" >"$peak_file"
      sleep 5
    done
  ) &
  sampler=$!
  start=$(date +%s)
  rc=0
  if ((full)); then
    ./test.sh >"$log" 2>&1 || rc=$?
  else
    ctest --test-dir "$build" --output-on-failure -j"$jobs" >"$log" 2>&1 || rc=$?
  fi
  seconds=$(($(date +%s) - start))
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  stop_load
  echo "run $run of $runs: $seconds s, load average at the end $load, highest $(cat "$peak_file") (on $(nproc) cores, $workers load workers)"
  rm -f "$peak_file"
  grep -E '^[0-9]+% tests passed|tests failed out of' "$log" || true
  grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)\)' "$log" || true
  if ((rc != 0)); then
    echo "run $run failed (status $rc); its output: $log"
    status=$rc
  else
    rm -f "$log"
  fi
done
exit "$status"
