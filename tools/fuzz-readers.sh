#!/usr/bin/env bash
# Runs the reader fuzz targets (fuzz/) under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded from the test fixtures.
#
#   tools/fuzz-readers.sh [--seconds N] [--jobs J] [--build DIR] [--no-build] [reader...]
#
#   --seconds N   run each target for N seconds (default 600)
#   --jobs J      run J targets at a time (default: number of processors)
#   --build DIR   the clang fuzz build (default build-fuzz; configured here
#                 when missing)
#   --no-build    use the targets already built in DIR
#   reader...     some of: native amg gpx kml geojson json tle warray (default all)
#
# Inputs each target found new are kept in DIR/corpus/<reader> and seed the
# next run. A crash, sanitizer report, leak, time-out (an input taking more
# than 10 s) or broken reader promise stops that target; the input is saved
# as DIR/artifacts/<reader>-crash-* (or -timeout-, -leak-, -oom-) and the
# script exits 1. Replay one with:
#   DIR/bin/fuzz_<reader> <file>    (or DIR/bin/pbf-readfile -v <reader> <file>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=600
jobs=$(nproc)
build=build-fuzz
do_build=1
readers=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) readers+=("$1"); shift ;;
  esac
done
all=(native amg gpx kml geojson json tle warray)
((${#readers[@]})) || readers=("${all[@]}")

# Fixture folders that seed each target.
declare -A seeds=(
  [native]="tests/data/plotbook tests/data/app tests/data/amg"
  [amg]="tests/data/amg"
  [gpx]="tests/data/gpx"
  [kml]="tests/data/kml"
  [geojson]="tests/data/geojson"
  [json]="tests/data/geojson"
  [tle]="tests/data/tle"
  [warray]="tests/data/warray"
)

if ((do_build)); then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    generator=()
    if command -v ninja >/dev/null; then generator=(-G Ninja); fi
    CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
      -DPBF_FUZZ=ON -DPBF_SANITIZE=ON -DPBF_BUILD_TESTS=OFF -DPBF_BUILD_BENCH=OFF >/dev/null
  fi
  targets=()
  for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
  cmake --build "$build" -j"$(nproc)" --target pbf-readfile "${targets[@]}"
fi

mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [[ -s tools/lsan.supp ]]; then
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
fi

run_one() {
  local r=$1
  local corpus=$build/corpus/$r
  mkdir -p "$corpus"
  local dict=()
  [[ -f fuzz/dicts/$r.dict ]] && dict=(-dict=fuzz/dicts/$r.dict)
  # shellcheck disable=SC2086  # the seed folder list is split on purpose
  if "$build/bin/fuzz_$r" -max_total_time="$seconds" -timeout=10 -max_len=65536 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$r-" \
      "${dict[@]}" "$corpus" ${seeds[$r]} >"$build/logs/$r.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$r.log")
    printf '%-8s ok    %s inputs in %s s, corpus %s files\n' "$r" "${runs:-?}" "$seconds" \
      "$(find "$corpus" -type f | wc -l)"
  else
    printf '%-8s FAILED (log: %s)\n' "$r" "$build/logs/$r.log"
    grep -E 'ERROR:|runtime error|reader:|assertion failed|Test unit written' "$build/logs/$r.log" | head -5 | sed 's/^/         /'
    return 1
  fi
}
fail=0
for r in "${readers[@]}"; do
  [[ -n ${seeds[$r]:-} ]] || { echo "no reader called $r" >&2; exit 2; }
done
# One job per target, J at a time.
status_dir=$(mktemp -d)
for r in "${readers[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  ( if run_one "$r" >"$status_dir/$r.out"; then echo 0; else echo 1; fi >"$status_dir/$r.rc" ) &
done
wait
for r in "${readers[@]}"; do
  cat "$status_dir/$r.out"
  [[ $(cat "$status_dir/$r.rc") == 0 ]] || fail=1
done
rm -rf "$status_dir"
exit $fail
