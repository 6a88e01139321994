#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the program.
# Arguments are passed to the program (an optional file to open).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S . -B build-release "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DPBF_BUILD_TESTS=OFF -DPBF_BUILD_BENCH=OFF
cmake --build build-release -j"$(nproc)"
exec build-release/bin/Plotbook-Flat "$@"
