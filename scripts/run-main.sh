#!/usr/bin/env bash
# The main job: index a folder and search it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${LEXCORE_RUN_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXCORE_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
if [ ! -x "$build/lxhscript" ]; then
  echo "lexcore built in $build (liblexcore.so)."
  echo "Indexing and searching from the command line arrive with the lxhscript program; it is not built yet."
  exit 0
fi
exec "$build/lxhscript" "$@"
