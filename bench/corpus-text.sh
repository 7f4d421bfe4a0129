#!/usr/bin/env bash
# Puts about MB megabytes of the corpus text into one file: every file in
# name order, each after a line with its name.
#   usage: bench/corpus-text.sh CORPUS_FOLDER OUTPUT.txt MB
set -euo pipefail
corpus=$1
text=$2
limit=$(($3 * 1024 * 1024))
: > "$text"
while IFS= read -r -d '' f; do
  printf '%s\n\n' "$(basename "$f")" >> "$text"
  cat "$f" >> "$text"
  printf '\n' >> "$text"
  [ "$(stat -c %s "$text")" -ge "$limit" ] && break
done < <(find "$corpus" -type f -print0 | sort -z)
