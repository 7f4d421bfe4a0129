#!/bin/sh
# Builds the UTF-8 variant of the text benchmark corpus: each file of the
# plain corpus that is valid UTF-8 gets an accent on one word in ten (a e i
# o u become U+00E1 U+00E9 U+00ED U+00F6 U+00FC), so that the text stays
# mostly ASCII with UTF-8 letters mixed in all through; other files are
# copied as they are. The plain corpus comes from make-corpus.sh.
# usage: bench/make-utf8-corpus.sh CORPUS OUT
set -eu
in=${1:?usage: make-utf8-corpus.sh CORPUS OUT}
out=${2:?usage: make-utf8-corpus.sh CORPUS OUT}
mkdir -p "$out"
for f in "$in"/*; do
  name=$(basename "$f")
  if iconv -f UTF-8 -t UTF-8 "$f" > /dev/null 2>&1; then
    perl -CSD -pe 'BEGIN { %a = (a => "\x{e1}", e => "\x{e9}", i => "\x{ed}", o => "\x{f6}", u => "\x{fc}") }
      s/\b([A-Za-z]*?)([aeiou])([A-Za-z]*)\b/++$n % 10 ? $& : "$1$a{$2}$3"/ge' "$f" > "$out/$name"
  else
    cp "$f" "$out/$name"
  fi
done
echo "$(ls "$out" | wc -l) files, $(du -sb "$out" | cut -f1) bytes in $out"
