#!/usr/bin/env bash
# The long form of the crash-recovery test: updates killed at random
# moments, 1,000 times unless a number is given, over the sanitizer build of
# scripts/test.sh. Usage: scripts/soak.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${LEXCORE_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLEXCORE_SANITIZE=ON -DLEXCORE_WERROR=ON -DLEXCORE_TESTS=ON >/dev/null
cmake --build "$build" -j"${LEXCORE_JOBS:-$(nproc)}" --target unit_e2e
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
TZ=UTC LEXCORE_TEST_DATA="$PWD/tests/data" LEXCORE_CRASH_KILLS=${1:-1000} \
  "$build"/tests/unit_e2e --gtest_filter='CrashRecovery.*'
