#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and
# runs every test. Usage: scripts/test.sh [ctest arguments...]
# LEXCORE_BUILD_DIR names the build folder, LEXCORE_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${LEXCORE_BUILD_DIR:-build/test}
jobs=${LEXCORE_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEXCORE_SANITIZE=ON -DLEXCORE_TESTS=ON
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 "$@"
