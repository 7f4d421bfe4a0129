// The attribute words of a document, which the indexer stores with its
// words at position 1 and which the file conditions of a request ("xfilter",
// SEARCH/file_constraint.h) are looked up among. Each is one encoded word:
// "!" and a kind letter, then the value.
//
//   !n<name>   a file name (first character lower-cased)
//   !s<size>   size in bytes, eight lower-case hexadecimal digits
//   !i<n>      a 32-bit number, the same form
//   !d<date>   modification date as a FAT timestamp in hexadecimal
//   !c<date>   creation date, the same form
#pragma once

#include <cstdint>

#include "OBJECTS/date_time.h"
#include "OBJECTS/string_list.h"

class DocInfo;

// Empties words and fills it with the attribute words of a document record:
// for a container item the container file, its name and the item's name,
// else the full name and the name without its folder; size; dates.
void makeFileConstraintWords(const DocInfo& doc, StringList& words);

namespace lx {

// The attribute words of one document. A container item's file name is
// split by the caller: containerFile is the outer file, itemName the item's
// own name (both null for a plain file).
struct DocumentAttributes {
  const char* fileName = "";
  const char* containerFile = nullptr;
  const char* itemName = nullptr;
  uint32_t fileSize = 0;
  DateTime modified;
  DateTime created;
};

// Empties words and fills it with the document's attribute words.
void makeFileConstraintWords(const DocumentAttributes& doc, StringList& words);

// The largest number a word holds (eight hexadecimal digits).
constexpr uint64_t kLargestWordNumber = 0xffffffffu;
// The "!i" word of n written into out, which has room for
// kIntegerWordLength characters and a NUL; its length. No heap text.
constexpr int32_t kIntegerWordLength = 10;
int32_t writeIntegerWord(int32_t n, char* out);

}  // namespace lx
