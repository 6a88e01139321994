#!/usr/bin/env bash
# Builds the tests of work on threads with ThreadSanitizer (PBF_TSAN) and
# runs them: only those programs are built, to keep the time modest.
#
#   tools/tsan-tests.sh [build-dir]      (default build-tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build-tsan}
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
# The threaded tests: the background threads' own start and reaper, the map view's layer builds, its kept layers drawn
# on workers, the reduction that computes geodesic points on several
# threads, and the contour worker.
tests=(platform_tests gfx_text_tests mapview_layer_build_tests mapview_background_layers_tests mapview_reduced_lines_tests griddata_worker_tests)

cmake -S . -B "$build" "${generator[@]}" -DPBF_TSAN=ON -DPBF_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${tests[@]}"

exact() { local IFS='|'; echo "^($*)\$"; }
# A report fails the test program (exit code 66). GLib's slice allocator
# (before GLib 2.76) hands chunks freed on one thread to another through
# magazines TSan cannot see, and a chunk's earlier writer then often has no
# stack left to match a suppression: GLib is told to use malloc instead.
G_SLICE=always-malloc TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tools/tsan.supp" \
  ctest --test-dir "$build" --output-on-failure -j2 -R "$(exact "${tests[@]}")"
