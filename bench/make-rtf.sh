#!/usr/bin/env bash
# Makes the large RTF of the RTF benchmark (or, for OUTPUT.doc, the Word 97
# document of the Word benchmark): about MB megabytes of the corpus text
# (every file in name order, each after a heading line) put into one text
# file and converted by LibreOffice Writer to the output's format.
#   usage: bench/make-rtf.sh CORPUS_FOLDER OUTPUT.rtf|OUTPUT.doc [MB]
set -euo pipefail
corpus=$1
out=$2
mb=${3:-8}
format=${out##*.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/corpus.txt
"$(dirname "$0")/corpus-text.sh" "$corpus" "$text" "$mb"
soffice "-env:UserInstallation=file://$work/profile" --headless \
  --infilter="Text (encoded):UTF8,LF,,," --convert-to "$format" --outdir "$work" "$text" > /dev/null
mv "$work/corpus.$format" "$out"
ls -l "$out"
