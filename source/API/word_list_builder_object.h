// WordListBuilderObject: the words of an index around a cursor word, with
// their document counts, as an automation object over one word-list handle.
#pragma once

#include <cstdint>
#include <string>

#include "API/automation_object.h"
#include "API/lxh_word_list_api.h"

namespace lx {

class WordListBuilderObject : public AutomationObject {
 public:
  explicit WordListBuilderObject(lxhWordListHandle handle);

  // Closes an open index first; 0 on success.
  int16_t openIndex(const std::string& indexPath);
  void closeIndex();
  // Lists the words and keeps their number.
  int16_t listWords(const std::string& cursorWord, int16_t range);
  // Word position of the last list, "(none)" outside it; its count, 0 outside.
  std::string word(int16_t position);
  int32_t wordCount(int16_t position);

 private:
  ~WordListBuilderObject() override;
  static const DispatchTable& table();
  // Fetches word position into the cache; false outside the list.
  bool fetch(int16_t position);

  lxhWordListHandle handle_;
  bool open_ = false;
  int16_t count_ = 0;
  int16_t cachedPosition_ = -1;
  std::string cachedWord_;
  int32_t cachedCount_ = 0;
};

// A new WordListBuilder with its own word list and one reference for the
// caller; null when memory is short.
IDispatch* newWordListBuilderObject();

}  // namespace lx
