// TextDB: document records by id and by name, folder ids and renaming.
//
// Keys: kind 1 = the document key text (doc_info.h) with the DocId as
// value; kind 2 = the folder text (relative to the document root in an index
// with relative paths) with the PathId as value. Names are bytes: an index
// with exact names keeps both as they are, so that "Docs/a.txt" and
// "docs/A.txt" are two documents; an older index keeps them lower-cased. A
// retired key carries the value 0xFFFFFFFF and is not found.
#include <cstring>

#include "INDEX/doc_info.h"
#include "INDEX/found_item.h"
#include "INDEX/text_db.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/path_name.h"

namespace {

// The last component of a document name: for a container item path the
// innermost item's name, as the document's record holds it.
void shortNameOf(const char* name, XString& out) {
  if (isContainerPath(name)) {
    ContainerPath(name).getItemName(out);
    return;
  }
  char text[PathName::kCapacity];  // on the stack: asked for every listed file
  PathName path(text, sizeof text);
  path.assign(name);
  path.getFileName(out);
}

// The text of a container item path behind its outer file ("" for a plain
// path).
const char* itemPartsOf(const char* path) {
  const char* gt = std::strchr(path, '>');
  return gt ? gt : "";
}

}  // namespace

DocInfo& TextDB::currentDoc() {
  if (currentDoc_ == nullptr) currentDoc_ = new DocInfo;
  return *currentDoc_;
}

void TextDB::makeRelative(PathName& path) const {
  if (!header_.RelativePaths || path.isBlank()) return;
  if (isContainerPath(path) && std::strchr(path, '>')) {
    XString outer;
    ContainerPath(path.text()).getContainerFile(outer);
    PathName rel;
    rel.setRelative(docRoot_, outer);
    rel << itemPartsOf(path);
    path = rel;
    return;
  }
  PathName rel;
  rel.setRelative(docRoot_, path);
  path = rel;
}

void TextDB::makeAbsolute(PathName& path) const {
  if (!header_.RelativePaths || path.isBlank()) return;
  PathName old(path);
  PathName abs;
  if (isContainerPath(path) && std::strchr(path, '>')) {
    XString outer;
    ContainerPath(path.text()).getContainerFile(outer);
    abs.setResolved(docRoot_, outer);
    abs << itemPartsOf(old);
  } else {
    abs.setResolved(docRoot_, path);
  }
  path = abs;
  if (debugLogIsActive()) {
    XString line("TextDB::makeAbsolute: ");
    line << old.text() << " --> " << path.text();
    debugLog(line);
  }
}

int32_t TextDB::getDocInfo(uint32_t id, DocInfo& docInfo, bool makeAbsolute) {
  if (id > header_.DocCount || docInfo.read(docFile_, static_cast<int32_t>(id)) != 0) {
    docInfo.clear();
    return -1;
  }
  // Record id is document id, and the items of a container come before it.
  if (id > 0 && (docInfo.DocId != id || docInfo.SubDocCt >= id)) {
    XString text(1024);
    text << "ERROR Document file damaged -- record ";
    text.appendULong(id);
    text << " of " << dir_ << " holds document ";
    text.appendULong(docInfo.DocId);
    text << " with ";
    text.appendULong(docInfo.SubDocCt);
    text << " items";
    reportDamage(text.text());
    docInfo.clear();
    return -1;
  }
  if (debugLogIsActive()) {
    XString line("getDocInfo: ");
    line.appendULong(id);
    line << " --> " << docInfo.FileName.text();
    debugLog(line);
  }
  if (makeAbsolute) {
    const bool same = docInfo.DisplayName.isEmpty() || docInfo.DisplayName.compare(docInfo.FileName) == 0;
    this->makeAbsolute(docInfo.FileName);
    if (same) docInfo.DisplayName = docInfo.FileName;
  }
  docInfo.setCancelled(docInfo.CancelVer != 0 && docInfo.CancelVer <= header_.Updates);
  return 0;
}

int32_t TextDB::putDocInfo(uint32_t id, DocInfo& docInfo, bool makeRelative) {
  docInfo.DocId = id;
  if (makeRelative) {
    const bool same = docInfo.DisplayName.isEmpty() || docInfo.DisplayName.compare(docInfo.FileName) == 0;
    this->makeRelative(docInfo.FileName);
    if (same) docInfo.DisplayName = docInfo.FileName;
  }
  const int32_t result = docInfo.write(docFile_);
  if (debugLogIsActive()) {
    XString line("        TextDB::putDocInfo file = ");
    line << docInfo.FileName.text() << " id = ";
    line.appendULong(id);
    line << " location = ";
    line.appendLong(docFile_.buffer() ? docFile_.buffer()->position() : 0);
    debugLog(line);
  }
  return result;
}

int32_t TextDB::getPathId(const char* name) {
  if (!name || !std::strchr(name, '/')) return 0;
  char folderText[PathName::kCapacity];  // on the stack: asked for every document
  PathName folder(folderText, sizeof folderText);
  if (isContainerPath(name)) {
    XString outer;
    ContainerPath(name).getContainerFile(outer);
    folder = outer;
  } else {
    folder = name;
  }
  const int cut = folder.findLastChar('/');
  if (cut < 0) return 0;
  folder.truncate(cut);
  makeRelative(folder);
  if (!exactNames()) folder.toLower();
  if (folder.isBlank()) return 0;
  if (keyFile_.find(kkFolder, folder) == 0 && keyFile_.getValue() != KeyFile::kRetired)
    return static_cast<int32_t>(keyFile_.getValue());
  if ((access_ & kWrite) == 0) return -1;
  ++header_.DirCount;
  if (keyFile_.add(kkFolder, folder, header_.DirCount) != 0) return -1;
  return static_cast<int32_t>(header_.DirCount);
}

void TextDB::makeDocKey(DocInfo& docInfo) const { docInfo.makeKey(exactNames()); }

int32_t TextDB::addDocName(DocInfo& docInfo) {
  makeDocKey(docInfo);
  return keyFile_.add(kkDocName, docInfo.getKey(), docInfo.DocId);
}

int32_t TextDB::getDocInfoByName(DocInfo& docInfo, const char* name) {
  if (!name) return -1;
  docInfo.clear();
  docInfo.FileName = name;
  shortNameOf(name, docInfo.ShortName);
  const int32_t pathId = getPathId(name);
  if (pathId < 0) return -1;  // a folder this index does not know
  docInfo.PathId = static_cast<uint32_t>(pathId);
  makeDocKey(docInfo);
  if (keyFile_.find(kkDocName, docInfo.getKey()) != 0 || keyFile_.getValue() == KeyFile::kRetired) return -1;
  const uint32_t id = keyFile_.getValue();
  XString key(DocInfo::kKeySize + 1);
  key = docInfo.getKey();
  if (getDocInfo(id, docInfo, true) != 0) return -1;
  docInfo.setKey(key);  // the key it was found under, for a rename
  return docInfo.isCancelled() ? -1 : 0;
}

int32_t TextDB::renameFile(const char* oldName, const char* newName) {
  debugLogString("TextDB::renameFile: old = ", oldName ? oldName : "");
  if ((access_ & kWrite) == 0) {
    debugLog("TextDB::renameFile -- index not open for writing");
    return -1;
  }
  if (!newName || !*newName) return -1;
  DocInfo& doc = currentDoc();
  if (getDocInfoByName(doc, oldName) != 0) {
    debugLog("Not in index");
    return -1;
  }
  const int32_t pathId = getPathId(newName);
  if (pathId < 0) return -1;
  XString oldShort(doc.ShortName);
  const bool displayFollows = doc.DisplayName.isBlank() || doc.DisplayName.compare(doc.FileName) == 0;
  const bool displayWasShort = doc.DisplayName.compare(oldShort) == 0;
  keyFile_.add(kkDocName, doc.getKey(), KeyFile::kRetired);

  doc.FileName = newName;
  shortNameOf(newName, doc.ShortName);
  doc.PathId = static_cast<uint32_t>(pathId);
  if (displayFollows)
    doc.DisplayName = doc.FileName;
  else if (displayWasShort)
    doc.DisplayName = doc.ShortName;
  if (addDocName(doc) != 0) return -1;
  return putDocInfo(doc.DocId, doc, true);
}

void TextDB::fillResultsItem(uint32_t id, FoundItem& item, bool makeAbsolute) {
  DocInfo doc;
  getDocInfo(id, doc, makeAbsolute);
  doc.make(item, dir_);
}

uint32_t TextDB::getTotalDocSize() {
  uint32_t total = 0;
  DocInfo doc;
  for (uint32_t id = 1; id <= header_.DocCount; ++id)
    if (getDocInfo(id, doc, false) == 0 && !doc.isCancelled()) total += doc.FileSize;
  return total;
}
