#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the windowed ones
# under an Xvfb of their own); then runs the test suite again built with AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded tests with ThreadSanitizer
# and the whole program with it, driven under a window manager, and each
# file reader's fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

tools/sanitizer-tests.sh build-asan
tools/tsan-tests.sh build-tsan
tools/tsan-program.sh build-tsan
tools/fuzz-readers.sh --build build-fuzz --seconds "${PBF_FUZZ_SECONDS:-10}" --jobs "$jobs"
