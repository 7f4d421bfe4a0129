/*
 * Builds the word list by moving the key file's single cursor: find the cursor word, step back
 * over the words ahead of it, then read forward and sum the keys of each word. Handles are checked
 * against a process-wide set of live lists, which constructor and destructor keep up to date.
 */
#include "SEARCH/word_list.h"

#include <climits>

#include "OBJECTS/le_coding.h"
#include "OBJECTS/live_set.h"

namespace {

// Never deleted, so lists destroyed during program exit can still unregister.
lx::LiveSet& liveLists() {
  static lx::LiveSet* live = new lx::LiveSet();
  return *live;
}

}  // namespace

WordList* WordList::fromHandle(void* handle) {
  // Must come before the tag is read: a freed or foreign pointer may not be dereferenced.
  if (!liveLists().contains(handle)) return nullptr;
  auto* list = static_cast<WordList*>(handle);
  return list->tag_ == kTag ? list : nullptr;
}

WordList* WordList::take(void* handle) {
  WordList* list = fromHandle(handle);
  return list != nullptr && liveLists().take(handle) ? list : nullptr;
}

WordList::WordList() { liveLists().add(this); }

WordList::~WordList() {
  liveLists().remove(this);
  tag_ = 0;
  db_.close(ixfAllFiles);
}

int WordList::openIndex(const char* path) {
  if (path == nullptr) return -1;
  return db_.openAt(path, TextDB::kRead, ixfKeyFile);
}

uint32_t WordList::closeIndex() { return db_.close(ixfAllFiles); }

bool WordList::onWord() { return db_.keyFile().currentKind() == kkWord; }

void WordList::readKey(int32_t* n) {
  KeyFile& keys = db_.keyFile();
  keys.getKeyText(key_);
  current_.assign(key_);
  const char* text = current_.text();
  // Starts at 1, so the word part keeps at least one character.
  for (int32_t i = 1; i < current_.length(); ++i) {
    if (text[i] == 0x04) {
      current_.truncate(i);
      break;
    }
  }
  if (n != nullptr) *n = static_cast<int32_t>(lx::getU32(keys.getInfo() + 4));
}

void WordList::listWords(const char* cursor, int32_t before, int32_t after) {
  words_.clear();
  counts_.setCount(0);
  current_.clear();
  KeyFile& keys = db_.keyFile();
  if (!keys.isOpen()) return;
  const char* at = cursor ? cursor : "";
  // At the cursor word, or the first key after it.
  if (keys.find(kkWord, at) != 0 && onWord()) {
    keys.getKeyText(key_);
    if (key_.compare(at) < 0) keys.findNext(kkWord);
  }
  // Back over before + 1 words; each pass ends on the last key of a new
  // word, or before the words.
  XString last(520);
  int32_t passes = 0;
  bool atStart = false;
  for (int32_t p = 0; p <= before && !atStart; ++p) {
    for (;;) {
      if (keys.findPrev(kkWord) != 0) {
        atStart = true;
        break;
      }
      readKey(nullptr);
      if (current_.compare(last) != 0) {
        last.assign(current_);
        break;
      }
    }
    // Also counts a pass that ran into the start of the keys.
    ++passes;
  }
  // The cursor stands one key before the first word wanted, or before all words.
  keys.findNext(kkWord);
  // File-condition words ("!...") sort before every real word: past them to
  // the first key that does not begin with "!".
  if (onWord()) {
    keys.getKeyText(key_);
    if (key_.text()[0] == '!' && keys.find(kkWord, "\"") != 0 && onWord()) {
      keys.getKeyText(key_);
      if (key_.compare("\"") < 0) keys.findNext(kkWord);
    }
  }
  // For "cherry" with 1 and 1, two passes back give 1 + 2 + 2 = 5 words, from "banana" to "fig".
  const int32_t wanted = after + passes + 2;
  XString word(520);
  while (words_.count() < wanted && onWord()) {
    int32_t n = 0;
    readKey(&n);
    word.assign(current_);
    // 64 bits wide, so adding many keys cannot overflow before the cap below.
    int64_t sum = 0;
    while (true) {
      sum += n;
      if (keys.findNext(kkWord) != 0 || !onWord()) break;
      readKey(&n);
      if (current_.compare(word) != 0) break;
    }
    words_.add(word.text());
    counts_.append(static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum));
  }
}
