/*
 * Gives a format filter its fallback answers (no bookmark, no words, no query result, no word
 * map), so that a filter overrides just what it supports.
 */
#include "IMPORT/import_base.h"

#include <cstring>

#include "OBJECTS/text_utils.h"

void ImportFileInfo::copy(const ImportFileInfo& other) {
  // memcpy has undefined behaviour on overlapping memory, so copying a record onto itself must
  // stop here.
  if (&other == this) return;
  fileInfo.copy(other.fileInfo);
  viewer = other.viewer;
  viewerFlagsMark = other.viewerFlagsMark;
  isContainer = other.isContainer;
  hasHits = other.hasHits;
  isContainerItem = other.isContainerItem;
  std::memcpy(reserved, other.reserved, sizeof reserved);
}

ImportBase::ImportBase() { setType("Unknown", 0); }
ImportBase::~ImportBase() = default;

void ImportBase::setType(const char* typeName, uint16_t typeId) {
  // A null name is stored as an empty one.
  copyString(info_.fileInfo.typeName, typeName ? typeName : "", sizeof info_.fileInfo.typeName);
  info_.fileInfo.typeId = typeId;
}

int ImportBase::getBookmark(WordMapEntry*) { return -1; }
void ImportBase::gotoBookmark(WordMapEntry*) {}
void ImportBase::setFileInfo(ImportFileInfo* info) {
  if (info) info_.copy(*info);
}
uint16_t ImportBase::getTypeId() { return info_.fileInfo.typeId; }
void ImportBase::setAlphabet(Alphabet*) {}
void ImportBase::setTextMetrics(TextMetrics*) {}
int32_t ImportBase::getWords(WordBuf*, FieldTracker*) { return -1; }

int32_t ImportBase::getLineWords(WordBuf* words, FieldTracker* fields, LineWords* line) {
  // A count of 0 tells the caller that the words, if there are any, went into words and not into
  // line.
  if (line) line->count = 0;
  return getWords(words, fields);
}
int32_t ImportBase::query(int32_t, intptr_t, int32_t) { return -1; }
void ImportBase::getTypeAlias(XString&) {}
WordMap* ImportBase::getWordMap() { return nullptr; }
