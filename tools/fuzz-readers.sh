#!/usr/bin/env bash
# Runs the reader fuzz targets (fuzz/) under AddressSanitizer and
# UndefinedBehaviorSanitizer, seeded from the test fixtures.
#
#   tools/fuzz-readers.sh [--seconds N] [--jobs J] [--workers W] [--max-len B]
#                         [--build DIR] [--no-build] [--ubsan-only] [reader...]
#
#   --seconds N   run each target for N seconds (default 600)
#   --jobs J      fuzzer processes at a time in all (default: processors)
#   --workers W   processes per target, sharing its corpus (default 1); the
#                 inputs they ran are added up
#   --max-len B   longest input in bytes (default 4096; longer seeds are cut)
#   --build DIR   the clang fuzz build (default build-fuzz; configured here
#                 when missing)
#   --no-build    use the targets already built in DIR
#   --ubsan-only  build without AddressSanitizer (default DIR build-fuzz-ubsan):
#                 five to ten times the inputs per second, for long runs;
#                 memory faults then show only as crashes, so replay what it
#                 finds, and run the full build too
#   reader...     some of: native amg gpx kml geojson json tle warray registry
#                 satpat (default all)
#
# Inputs each target found new are kept in DIR/corpus/<reader> and seed the
# next run. A crash, sanitizer report, leak, time-out (an input taking more
# than 10 s) or broken reader promise stops that target; the input is saved
# as DIR/artifacts/<reader>-crash-* (or -timeout-, -leak-, -oom-) and the
# script exits 1. Logs are in DIR/logs/<reader>.<worker>.log. Replay one with:
#   DIR/bin/fuzz_<reader> <file>    (or DIR/bin/pbf-readfile -v <reader> <file>)
#
# The inputs go through a temporary file, as a user's file would; it is put
# in /dev/shm when there is one (TMPDIR overrides), since a disk file system
# spends more time truncating it than the readers spend reading it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=600
jobs=$(nproc)
workers=1
max_len=4096
build=
do_build=1
asan=1
readers=()
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --ubsan-only) asan=0; shift ;;
    -h|--help) sed -n '2,32p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) readers+=("$1"); shift ;;
  esac
done
if [[ -z $build ]]; then
  if ((asan)); then build=build-fuzz; else build=build-fuzz-ubsan; fi
fi
all=(native amg gpx kml geojson json tle warray registry satpat)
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
  [registry]="tests/data/registry"
  [satpat]="tests/data/satpat"
)
for r in "${readers[@]}"; do
  [[ -n ${seeds[$r]:-} ]] || { echo "no reader called $r" >&2; exit 2; }
done

if ((do_build)); then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    generator=()
    if command -v ninja >/dev/null; then generator=(-G Ninja); fi
    flags="-O2 -gline-tables-only -DNDEBUG"
    sanitize=(-DPBF_SANITIZE=ON)
    if ((!asan)); then
      flags+=" -fsanitize=undefined -fno-sanitize-recover=undefined"
      sanitize=(-DPBF_SANITIZE=OFF -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined)
    fi
    CC=clang CXX=clang++ cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
      -DPBF_FUZZ=ON "${sanitize[@]}" -DPBF_BUILD_TESTS=OFF -DPBF_BUILD_BENCH=OFF >/dev/null
  fi
  targets=()
  for r in "${readers[@]}"; do targets+=("fuzz_$r"); done
  cmake --build "$build" -j"$(nproc)" --target pbf-readfile "${targets[@]}"
fi

mkdir -p "$build/artifacts" "$build/logs"
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
# A smaller quarantine and shorter allocation stacks than the defaults:
# several times the inputs per second; replay a finding with the defaults
# for the full report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=16:malloc_context_size=5}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [[ -s tools/lsan.supp ]]; then
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
fi

# One fuzzer process: reader r, worker w.
run_worker() {
  local r=$1 w=$2
  local corpus=$build/corpus/$r
  local dict=()
  [[ -f fuzz/dicts/$r.dict ]] && dict=(-dict=fuzz/dicts/$r.dict)
  # shellcheck disable=SC2086  # the seed folder list is split on purpose
  "$build/bin/fuzz_$r" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$r-" \
    "${dict[@]}" "$corpus" ${seeds[$r]} >"$build/logs/$r.$w.log" 2>&1
}

status_dir=$(mktemp -d)
trap 'rm -rf "$status_dir"' EXIT
for r in "${readers[@]}"; do
  mkdir -p "$build/corpus/$r"
  rm -f "$build/logs/$r".*.log
  for ((w = 1; w <= workers; ++w)); do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    ( if run_worker "$r" "$w"; then echo 0; else echo 1; fi >"$status_dir/$r.$w.rc" ) &
  done
done
wait

fail=0
for r in "${readers[@]}"; do
  runs=0 passed=0 ok=1
  for ((w = 1; w <= workers; ++w)); do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$r.$w.log")
    runs=$((runs + ${n:-0}))
    n=$(sed -n 's/^pbf-fuzz: .* \([0-9][0-9]*\) passed over$/\1/p' "$build/logs/$r.$w.log")
    passed=$((passed + ${n:-0}))
    [[ $(cat "$status_dir/$r.$w.rc") == 0 ]] || ok=0
  done
  if ((ok)); then
    # The targets count what they pass over (inputs beyond their size caps); say so only when it happened.
    if ((passed > 0)); then
      what="$passed of them passed over as beyond the size caps"
    else
      what="all read"
    fi
    printf '%-8s ok    %s inputs (%s) in %s s (%s process(es)), corpus %s files\n' \
      "$r" "$runs" "$what" "$seconds" "$workers" "$(find "$build/corpus/$r" -type f | wc -l)"
  else
    fail=1
    printf '%-8s FAILED after %s inputs (logs: %s/logs/%s.*.log)\n' "$r" "$runs" "$build" "$r"
    grep -hE 'ERROR:|runtime error|reader:|assertion failed|Test unit written' "$build/logs/$r".*.log \
      | head -5 | sed 's/^/         /'
  fi
done
exit $fail
