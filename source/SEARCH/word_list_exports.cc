// The lxhWLB_ exports over WordList; each checks its handle first and does
// nothing for a bad one.
#include "API/lxh_word_list_api.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "SEARCH/word_list.h"

// Returns null when there is no memory for the list object, instead of letting the exception cross
// the C interface.
lxhWordListHandle lxhWLB_Alloc(void) { return new (std::nothrow) WordList; }

void lxhWLB_Free(lxhWordListHandle handle) {
  // take unregisters the list before it is deleted, so a second free of the same handle finds
  // nothing and does nothing.
  if (WordList* list = WordList::take(handle)) delete list;
}

int32_t lxhWLB_OpenIndex(lxhWordListHandle handle, const char* indexPath) {
  WordList* list = WordList::fromHandle(handle);
  return list ? list->openIndex(indexPath) : -1;
}

uint32_t lxhWLB_CloseIndex(lxhWordListHandle handle) {
  WordList* list = WordList::fromHandle(handle);
  return list ? list->closeIndex() : 0;
}

void lxhWLB_ListWords(lxhWordListHandle handle, const char* cursorWord, int32_t range) {
  if (WordList* list = WordList::fromHandle(handle)) list->listWords(cursorWord, range, range);
}

// Either output may be null to ask for the other alone. The word is cut to bufferSize - 1
// characters and always terminated: a buffer of 4 gets "ban" for "banana". A bad handle leaves
// both outputs untouched.
void lxhWLB_GetWord(lxhWordListHandle handle, int16_t position, char* buffer, int32_t bufferSize, int32_t* count) {
  WordList* list = WordList::fromHandle(handle);
  if (list == nullptr) return;
  if (buffer != nullptr && bufferSize > 0) {
    const char* word = list->wordAt(position);
    const size_t n = std::min(std::strlen(word), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, word, n);
    buffer[n] = 0;
  }
  if (count != nullptr) *count = list->countAt(position);
}

int16_t lxhWLB_GetCount(lxhWordListHandle handle) {
  WordList* list = WordList::fromHandle(handle);
  // -1 tells a bad handle from an empty list, which gives 0.
  return list ? static_cast<int16_t>(list->count()) : -1;
}

// The second export names.
#define LXH_WLB_ALIAS(name) __attribute__((alias(#name)))
// An alias is a second symbol for the same function, so each signature must match its target, and
// the target must be defined in this same translation unit under its unmangled name.
lxhWordListHandle _lxhWLB_Alloc(void) LXH_WLB_ALIAS(lxhWLB_Alloc);
void _lxhWLB_Free(lxhWordListHandle) LXH_WLB_ALIAS(lxhWLB_Free);
int32_t _lxhWLB_OpenIndex(lxhWordListHandle, const char*) LXH_WLB_ALIAS(lxhWLB_OpenIndex);
uint32_t _lxhWLB_CloseIndex(lxhWordListHandle) LXH_WLB_ALIAS(lxhWLB_CloseIndex);
void _lxhWLB_ListWords(lxhWordListHandle, const char*, int32_t) LXH_WLB_ALIAS(lxhWLB_ListWords);
void _lxhWLB_GetWord(lxhWordListHandle, int16_t, char*, int32_t, int32_t*) LXH_WLB_ALIAS(lxhWLB_GetWord);
int16_t _lxhWLB_GetCount(lxhWordListHandle) LXH_WLB_ALIAS(lxhWLB_GetCount);
