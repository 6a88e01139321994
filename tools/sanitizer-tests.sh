#!/usr/bin/env bash
# Builds the test programs with AddressSanitizer and UndefinedBehaviorSanitizer
# (PBF_SANITIZE) and runs the test suite with them.
#
#   tools/sanitizer-tests.sh [build-dir]      (default build-asan)
#
# Only the test programs are built (-O1, line tables only: about half the
# compile time of the normal build's -O2 -g). Tests that need the program
# itself (the start-up smoke test) are left to the normal run. Tests that
# open windows run with leak detection off: GTK and GLib keep their own
# data until exit, so their leak reports would bury ours. Every other test
# runs with leak detection on, with the few suppressions in tools/lsan.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-asan}
jobs=$(nproc)
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi

cmake -S . -B "$build" "${generator[@]}" -DPBF_SANITIZE=ON -DPBF_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  >/dev/null

# Sort the tests, read from the generated CTestTestfile.cmake files (ctest
# cannot name the command of a test whose program is not built yet): those
# run by a test program of tests/ (with or without a display), and the rest
# (not built here).
mapfile -t plan < <(python3 - "$build" <<'PY'
import os, re, shlex, sys
build = os.path.realpath(sys.argv[1])
tests, display = [], set()
for folder, _, files in os.walk(build):
    if "CTestTestfile.cmake" not in files:
        continue
    for line in open(os.path.join(folder, "CTestTestfile.cmake")):
        m = re.match(r"add_test\(\[=\[(.+?)\]=\] (.*)\)\s*$", line)
        if m:
            tests.append((m.group(1), shlex.split(m.group(2))))
        m = re.match(r"set_tests_properties\(\[=\[(.+?)\]=\] PROPERTIES .*LABELS \"([^\"]*)\"", line)
        if m and "display" in m.group(2).split(";"):
            display.add(m.group(1))
for name, command in tests:
    progs = [a for a in command if os.path.realpath(a).startswith(build + "/tests/")]
    kind = "skip" if not progs else ("display" if name in display else "plain")
    print(kind, name, os.path.basename(progs[0]) if progs else "-")
PY
)

targets=() plain=() display=() skipped=()
for line in "${plan[@]}"; do
  read -r kind name prog <<<"$line"
  case $kind in
    plain) plain+=("$name") ;;
    display) display+=("$name") ;;
    skip) skipped+=("$name"); continue ;;
  esac
  [[ " ${targets[*]} " == *" $prog "* ]] || targets+=("$prog")
done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

exact() { local IFS='|'; echo "^($*)\$"; }
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
status=0
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$build" --output-on-failure -j"$jobs" \
  -R "$(exact "${plain[@]}")" || status=1
if ((${#display[@]})); then
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$build" --output-on-failure -j"$jobs" \
    -R "$(exact "${display[@]}")" || status=1
fi
if ((${#skipped[@]})); then
  echo "Not run with sanitizers (they need the program itself): ${skipped[*]}"
fi
exit $status
