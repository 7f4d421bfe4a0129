#!/usr/bin/env bash
# Makes the workbook and the presentation of the office benchmark from
# about MB megabytes of the corpus text (every file in name order), both
# converted by LibreOffice: OUT.xls with the text in cells, ten words a cell,
# eight cells and the row's number a row (one sheet, at most 60000 rows),
# and OUT.ppt with the text in slides, a title and 200 words of body each
# (at most PPT_MB megabytes of text: LibreOffice counts the objects of a
# presentation in 12 bits, so that one of much more than 2000 slides is
# written with a persist directory no reader can follow). Control
# characters become blanks: XML has no place for them.
#   usage: bench/make-office.sh CORPUS_FOLDER OUT [MB] [PPT_MB]
set -euo pipefail
corpus=$1
out=$2
mb=${3:-8}
ppt_mb=${4:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/corpus.txt
"$(dirname "$0")/corpus-text.sh" "$corpus" "$text" "$mb"

# The workbook, as one CSV a sheet would take: LibreOffice makes one sheet of
# a CSV, so the rows past 60000 are left out of the file.
tr -s '\000-\040' ' ' < "$text" | awk -v RS=' ' '
  { w[n++] = $0; if (n == 80) { row(); n = 0 } }
  function row(   i, line) {
    if (rows >= 60000) return
    line = ++rows
    for (i = 0; i < 80; i += 10) {
      cell = w[i] " " w[i+1] " " w[i+2] " " w[i+3] " " w[i+4] " " w[i+5] " " w[i+6] " " w[i+7] " " w[i+8] " " w[i+9]
      gsub(/"/, "\"\"", cell)
      line = line ",\"" cell "\""
    }
    print line
  }' > "$work/ledger.csv"

# The presentation, as a flat ODF file.
ppt_limit=$((ppt_mb * 1024 * 1024))
head -c "$ppt_limit" "$text" | iconv -c -f UTF-8 -t UTF-8 | tr -s '\000-\040' ' ' | awk -v RS=' ' '
  BEGIN {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    print " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    print " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    print " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    print " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">"
    print "<office:body><office:presentation>"
  }
  { gsub(/&/, "\\&amp;"); gsub(/</, "\\&lt;"); gsub(/>/, "\\&gt;"); w[n++] = $0; if (n == 200) { slide(); n = 0 } }
  function slide(   i, body) {
    body = w[0]
    for (i = 1; i < 200; ++i) body = body " " w[i]
    ++slides
    print "<draw:page draw:name=\"s" slides "\">"
    print "<draw:frame svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"24cm\" svg:height=\"2cm\"><draw:text-box><text:p>Slide " slides "</text:p></draw:text-box></draw:frame>"
    print "<draw:frame svg:x=\"1cm\" svg:y=\"4cm\" svg:width=\"24cm\" svg:height=\"12cm\"><draw:text-box><text:p>" body "</text:p></draw:text-box></draw:frame>"
    print "</draw:page>"
  }
  END { print "</office:presentation></office:body></office:document>" }' > "$work/ledger.fodp"

profile="-env:UserInstallation=file://$work/profile"
soffice "$profile" --headless --infilter="CSV:44,34,76" --convert-to xls --outdir "$work" "$work/ledger.csv" > /dev/null
soffice "$profile" --headless --convert-to ppt --outdir "$work" "$work/ledger.fodp" > /dev/null
mv "$work/ledger.xls" "$out.xls"
mv "$work/ledger.ppt" "$out.ppt"
ls -l "$out.xls" "$out.ppt"
