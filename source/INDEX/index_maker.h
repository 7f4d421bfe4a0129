// IndexMaker: makes a new, empty index in a folder, and deletes indexes.
//
// A new index folder holds:
//   INDEX_I.IX  header (Updates 2 once the maker's write lock was taken)
//   INDEX_O.IX  index options
//   INDEX_D.IX  document file with record 0, the empty record, and its
//   INDEX_DI.IX record index
//   INDEX_K.IX  key file (key length up to 512), the noise words as word keys of value 0
//   INDEX_R.IX  reference file: "Lexhound Index File (R)\r\n"
//   INDEX_A.IX  the engine's alphabet
//   INDEX_N.IX  noise words mapped through the alphabet, one a line
//   INDEX_S.IX  filters: "I " include patterns, "E " exclude patterns    (library indexes)
//   INDEX_L.IX  the folder of the file selection, when not blank      (library indexes)
#pragma once

#include <cstdint>
#include <string>

#include "API/lxh_file_spec.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class TextDB;
struct lxhErrorHandler;

class IndexMaker {
 public:
  explicit IndexMaker(lxhErrorHandler* errorHandler);
  ~IndexMaker();  // deletes its TextDB
  IndexMaker(const IndexMaker&) = delete;
  IndexMaker& operator=(const IndexMaker&) = delete;

  // Makes the index from the fields below. 0, or -1 / the result of the
  // message that stopped it.
  int32_t make();
  // The same with folder, name and the replace flag (an existing index of
  // that name is overwritten without asking) set first.
  int32_t make(const char* folder, const char* name, bool replace);

  // Deletes the index files in path; the folder too (when empty) unless
  // keepFolder. -1 when the index is locked or path holds no index.
  static int32_t deleteIndex(const char* path, bool keepFolder);
  // -1 when the library has no path for the name; else deleteIndex's result.
  static int32_t deleteIndexByName(const char* name, bool keepFolder);
  // The filter files INDEX_S.IX and INDEX_L.IX of a file selection.
  static int32_t writeFilterFiles(const char* dir, const lxhFileSpec& fileSpec);

  XString name;          // index name; "Index" when blank
  PathName path;         // index folder
  lxhFileSpec fileSpec;  // include and exclude patterns, folder text
  uint8_t caseSensitive = 0;
  uint8_t accentSensitive = 0;
  uint8_t relativePaths = 1;
  uint8_t addToLibrary = 1;
  uint8_t quiet = 1;           // no "Index created" message
  uint8_t outsideLibrary = 0;  // set when the name's first character is the byte 1
  uint8_t replace = 0;         // overwrite an index of the same name without asking
  std::string noiseListName;   // the master noise list (private, else home folder); blank: LEXHOUND.NOI

 private:
  int32_t setupPath();
  void setupNoiseWords();
  int32_t report(int32_t code, const char* arg1 = nullptr, const char* arg2 = nullptr);

  TextDB* index_ = nullptr;                  // owned; the index being made
  lxhErrorHandler* errorHandler_ = nullptr;  // messages are recorded here
};
