#!/usr/bin/env bash
# Builds the benchmarks in release mode. Usage: scripts/bench.sh [benchmark-name [args...]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
build=${LEXCORE_BENCH_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXCORE_TESTS=OFF -DLEXCORE_BENCH=ON
cmake --build "$build" -j"$(nproc)"
if [ $# -gt 0 ]; then
  name=$1; shift
  "$build/bench/$name" "$@"
fi
