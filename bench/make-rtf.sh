#!/usr/bin/env bash
# Makes the large RTF of the RTF benchmark: about MB megabytes of the corpus
# text (every file in name order, each after a heading line) put into one
# text file and converted by LibreOffice Writer.
#   usage: bench/make-rtf.sh CORPUS_FOLDER OUTPUT.rtf [MB]
set -euo pipefail
corpus=$1
out=$2
mb=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/corpus.txt
"$(dirname "$0")/corpus-text.sh" "$corpus" "$text" "$mb"
soffice "-env:UserInstallation=file://$work/profile" --headless \
  --infilter="Text (encoded):UTF8,LF,,," --convert-to rtf --outdir "$work" "$text" > /dev/null
mv "$work/corpus.rtf" "$out"
ls -l "$out"
