#!/usr/bin/env bash
# Makes the large HTML page of the HTML benchmark: about MB megabytes of the
# corpus text (every file in name order, each under a heading, its blank-line
# separated paragraphs as P elements, '&', '<' and '>' written as entities).
#   usage: bench/make-html.sh CORPUS_FOLDER OUTPUT.html [MB]
set -euo pipefail
corpus=$1
out=$2
mb=${3:-8}
limit=$((mb * 1024 * 1024))
{
  printf '<!DOCTYPE html>\n<html><head><title>Corpus</title>\n'
  printf '<style>p { margin: 0 } h2 { font-size: 120%% }</style></head><body>\n'
} > "$out"
while IFS= read -r -d '' f; do
  printf '<h2>%s</h2>\n<p>' "$(basename "$f")" >> "$out"
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/^$/<\/p><p>/' "$f" >> "$out"
  printf '</p>\n' >> "$out"
  [ "$(stat -c %s "$out")" -ge "$limit" ] && break
done < <(find "$corpus" -type f -print0 | sort -z)
printf '</body></html>\n' >> "$out"
ls -l "$out"
