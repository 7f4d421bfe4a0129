#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs every target for
# a fixed time, several at once, then prints a table: target, seconds, runs,
# coverage, corpus, findings. Findings (crash-*, timeout-*, leak-*, oom-*)
# are left in build/fuzz/findings/TARGET/; a minimised one belongs in
# tests/fuzz/regressions/TARGET/, whose inputs the replay test runs in CI.
# Usage: scripts/fuzz.sh [seconds per target, 600] [target...]
# LEXCORE_FUZZ_JOBS sets how many run at once (half the cores), LEXCORE_JOBS
# the compile jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh --fuzz

seconds=${1:-600}
[ $# -gt 0 ] && shift
wanted=("$@")
build=${LEXCORE_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${LEXCORE_FUZZ_JOBS:-$(( ($(nproc) + 1) / 2 ))}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEXCORE_FUZZ=ON -DLEXCORE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${LEXCORE_JOBS:-$(nproc)}" --target fuzz_targets

# Every target of every program, as "program target".
list=()
for program in "$build"/fuzz/*_fuzz; do
  while read -r name; do
    if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
      list+=("$program $name")
    fi
  done < <(LEXCORE_FUZZ_LIST=1 "$program")
done
[ ${#list[@]} -gt 0 ] || { echo "no such target: ${wanted[*]}" >&2; exit 2; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local program=$1 name=$2
  local corpus="$build/corpus/$name" findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs" "$build/tmp/$name"
  LEXCORE_FUZZ_TARGET=$name LEXCORE_FUZZ_SEEDS=$corpus "$program" >/dev/null 2>&1 || true
  if [ -d "tests/fuzz/regressions/$name" ]; then cp -n tests/fuzz/regressions/"$name"/* "$corpus"/ 2>/dev/null || true; fi
  local started=$SECONDS
  TMPDIR="$build/tmp/$name" LEXCORE_FUZZ_TARGET=$name "$program" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || true
  echo "$((SECONDS - started))" >"$build/logs/$name.seconds"
}
export -f run_one
export build seconds

printf '%s\n' "${list[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'

printf '%-34s %8s %12s %9s %8s %9s\n' target seconds runs coverage corpus findings
for entry in "${list[@]}"; do
  name=${entry#* }
  log="$build/logs/$name.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  corp=$(find "$build/corpus/$name" -type f | wc -l)
  found=$(find "$build/findings/$name" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
  printf '%-34s %8s %12s %9s %8s %9s\n' "$name" "$(cat "$build/logs/$name.seconds")" "${runs:-?}" "${cov:-?}" "$corp" "$found"
done
