// The words of an opened document with the names of the fields that hold
// them, as the indexer's word reader has them. Header only: include it
// from test programs that link the engine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "IMPORT/import_file.h"
#include "INDEX/field_name_table.h"
#include "INDEX/text_field_table.h"
#include "SEARCH/word_buf.h"

namespace lxtest {

// (word, field name); the name is empty outside a field. Importer: an
// ImportFile or an importer with the same getWords.
template <typename Importer>
std::vector<std::pair<std::string, std::string>> fieldWords(Importer& file) {
  FieldNameTable names;
  TextFieldTable table;
  FieldTracker tracker(names, table, nullptr);
  std::vector<std::pair<std::string, std::string>> out;
  WordBuf words;
  for (;;) {
    words.clear();
    if (file.getWords(&words, &tracker) == 0) break;
    for (uint32_t i = 0; i < words.count(); ++i) {
      const WordBufEntry& e = words.getEntry(static_cast<int32_t>(i));
      const char* name = e.fieldId > 0 ? names.getName(static_cast<uint32_t>(e.fieldId)) : "";
      out.emplace_back(std::string(e.text, static_cast<size_t>(e.length)), name ? name : "");
    }
  }
  return out;
}

}  // namespace lxtest
