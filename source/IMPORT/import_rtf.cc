/*
 * Hands the reading of RTF to an RtfReader and keeps it in step with the ImportText base: rewind
 * restarts both, and gotoBookmark goes back to the start before the base applies the entry.
 */
#include "IMPORT/import_rtf.h"

#include "API/viewer_records.h"
#include "IMPORT/input_from_isource.h"

ImportRTF::ImportRTF(InputBuffer* input)
    : ImportText(input, "Microsoft RTF", kTypeId, kPushBackSize), rtf_(*this, kRtfFileDialect) {
  // Set first, so that an alias found next can replace it.
  setType("RTF", kTypeId);
  rtf_.readTypeAlias();
}

ImportRTF::~ImportRTF() = default;

int ImportRTF::getBookmark(WordMapEntry* entry) {
  ImportText::getBookmark(entry);
  return -1;
}

void ImportRTF::gotoBookmark(WordMapEntry* entry) {
  rewind();
  if (entry) ImportText::gotoBookmark(entry);
}

int ImportRTF::readNextBlock() { return input_ ? rtf_.readNextBlock(fields_) : -1; }

void ImportRTF::rewind() {
  ImportText::rewind();
  rtf_.restart();
}

void ImportRTF::getTypeAlias(XString& out) {
  if (!rtf_.typeAlias().isEmpty()) out = rtf_.typeAlias();
}

ImportBase* makeRtfImport(MakeViewerParams* params) {
  if (!params || !params->source) return nullptr;
  return new ImportRTF(new InputFromISource(params->source));
}
