#include "INDEX/attribute_words.h"

#include <cstring>

#include "INDEX/doc_info.h"
#include "OBJECTS/case_tables.h"
#include "OBJECTS/container_path.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

// The two-character prefix and n as eight lower-case hexadecimal digits,
// and a NUL (a size, date or integer word); its length.
int32_t writeHexWord(char* out, const char* prefix, uint32_t n) {
  out[0] = prefix[0];
  out[1] = prefix[1];
  writeHexDigits(out + 2, n, 8, false);
  out[10] = 0;
  return 10;
}

const char* baseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The words of the attribute lists, written into a buffer of the default
// XString capacity the way the constraint classes make them: no heap text
// for the words every indexed document gets.
using WordText = char[XString::kDefaultCapacity];

// NameConstraint(value).word(): "!n" and the value, its first character
// lower-cased, clipped to the capacity.
void writeNameWord(WordText& out, const char* value) {
  out[0] = '!';
  out[1] = 'n';
  const size_t n = value ? strnlen(value, sizeof out - 3) : 0;
  std::memcpy(out + 2, value, n);
  out[2 + n] = 0;
  if (n > 0) out[2] = lx::toLowerChar(out[2]);
}

}  // namespace

void lx::makeFileConstraintWords(const DocumentAttributes& doc, StringList& words) {
  words.clear();
  WordText word;
  if (doc.containerFile != nullptr) {
    writeNameWord(word, doc.containerFile);
    words.add(word);
    writeNameWord(word, baseName(doc.containerFile));
    words.add(word);
    writeNameWord(word, doc.itemName ? doc.itemName : "");
    words.add(word);
  } else {
    const char* name = doc.fileName ? doc.fileName : "";
    writeNameWord(word, name);
    words.add(word);
    WordText shortWord;
    writeNameWord(shortWord, baseName(name));
    if (strcmp(shortWord, word) != 0) words.add(shortWord);
  }
  writeHexWord(word, "!s", doc.fileSize);
  words.add(word);
  writeHexWord(word, "!d", doc.modified.toDosDateTime());
  words.add(word);
  writeHexWord(word, "!c", doc.created.toDosDateTime());
  words.add(word);
}

void makeFileConstraintWords(const DocInfo& doc, StringList& words) {
  lx::DocumentAttributes a;
  a.fileName = doc.FileName.text();
  a.fileSize = doc.FileSize;
  a.modified = doc.modDate;
  a.created = doc.createdDate;
  if (!isContainerPath(a.fileName)) {
    lx::makeFileConstraintWords(a, words);
    return;
  }
  XString container, item;
  ContainerPath path(a.fileName);
  path.getContainerFile(container);
  path.getItemName(item);
  a.containerFile = container.text();
  a.itemName = item.text();
  lx::makeFileConstraintWords(a, words);
}

int32_t lx::writeIntegerWord(int32_t n, char* out) {
  static_assert(kIntegerWordLength == 10, "a prefix and eight hexadecimal digits");
  return writeHexWord(out, "!i", static_cast<uint32_t>(n));
}
