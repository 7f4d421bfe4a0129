#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers,
# warnings as errors, and runs every test. Usage: scripts/test.sh [ctest arguments...]
# LEXCORE_BUILD_DIR names the build folder, LEXCORE_JOBS the parallel jobs.
# LEXCORE_SANITIZER=thread builds with the thread sanitizer instead and runs
# the unit tests (build folder build/tsan by default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${LEXCORE_JOBS:-$(nproc)}
if [ "${LEXCORE_SANITIZER:-address}" = thread ]; then
  build=${LEXCORE_BUILD_DIR:-build/tsan}
  sanitize=(-DLEXCORE_TSAN=ON)
  select=(-L unit)
else
  build=${LEXCORE_BUILD_DIR:-build/test}
  sanitize=(-DLEXCORE_SANITIZE=ON)
  select=()
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${sanitize[@]}" -DLEXCORE_WERROR=ON -DLEXCORE_TESTS=ON
cmake --build "$build" -j"$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 "${select[@]}" "$@"
