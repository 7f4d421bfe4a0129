#!/usr/bin/env bash
# The main job: index a folder and search it.
# Usage: scripts/run-main.sh              runs the shipped sample script
#        scripts/run-main.sh [lxhscript arguments...]
set -euo pipefail
# Arguments name files of the folder the user is in: the build runs in the
# repository, the program back where the user was.
here=$PWD
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${LEXCORE_RUN_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXCORE_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
program=$(cd "$build" && pwd)/lxhscript
if [ $# -gt 0 ]; then
  cd "$here"
  exec "$program" "$@"
fi
# No arguments: the shipped sample. Its index, log and private folder go
# into the build folder, so nothing outside it is touched.
sample=$(cd "$build" && pwd)/sample
rm -rf "$sample"
mkdir -p "$sample"
cp tools/lxhscript/sample/sample.lxs "$sample/"
export LXH_SAMPLE_DOCS="$PWD/tools/lxhscript/sample/docs"
export LXH_SAMPLE_INDEX="$sample/index"
exec "$program" --private "$sample/private" "$sample/sample.lxs"
