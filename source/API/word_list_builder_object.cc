/*
 * Puts a word-list handle behind an automation interface. The dispatch table's functions unpack
 * the VARIANT arguments, call the matching method and pack its result. listWords sets the count
 * that bounds later positions, and word and wordCount both read through fetch, which remembers one
 * position so that asking for a word and then its count reads the handle once.
 */
#include "API/word_list_builder_object.h"

#include <new>

namespace lx {

namespace {
// The downcast holds because table() is private and goes only to this class's own constructor.
WordListBuilderObject& builder(DispatchObject& self) { return static_cast<WordListBuilderObject&>(self); }
}  // namespace

const DispatchTable& WordListBuilderObject::table() {
  using W = WordListBuilderObject;
  // Built on the first call and shared by all objects, so its functions keep no state and reach
  // the object through self.
  static const DispatchTable t = {
      automation::readOnlyShort<W>("Count", 1, &W::count_),
      {"OpenIndex",
       2,
       MemberKind::kMethod,
       VT_I2,
       {VT_BSTR},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfI2(builder(self).openIndex(textFromBstr(args[0].bstrVal)));
         return S_OK;
       },
       nullptr},
      {"CloseIndex",
       3,
       MemberKind::kMethod,
       VT_EMPTY,
       {},
       [](DispatchObject& self, VARIANT*, VARIANT*) {
         builder(self).closeIndex();
         return S_OK;
       },
       nullptr},
      {"ListWords",
       4,
       MemberKind::kMethod,
       VT_I2,
       {VT_BSTR, VT_I2},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfI2(builder(self).listWords(textFromBstr(args[0].bstrVal), args[1].iVal));
         return S_OK;
       },
       nullptr},
      {"GetNthWord",
       5,
       MemberKind::kMethod,
       VT_BSTR,
       {VT_I2},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfText(builder(self).word(args[0].iVal).c_str());
         return S_OK;
       },
       nullptr},
      {"GetNthWordCount",
       6,
       MemberKind::kMethod,
       VT_I4,
       {VT_I2},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfI4(builder(self).wordCount(args[0].iVal));
         return S_OK;
       },
       nullptr},
  };
  return t;
}

WordListBuilderObject::WordListBuilderObject(lxhWordListHandle handle)
    : AutomationObject(table(), kIidWordListBuilder), handle_(handle) {}

WordListBuilderObject::~WordListBuilderObject() {
  // The handle must still be alive for the close, so lxhWLB_Free comes last.
  closeIndex();
  lxhWLB_Free(handle_);
}

int16_t WordListBuilderObject::openIndex(const std::string& indexPath) {
  if (open_) closeIndex();
  const int32_t r = lxhWLB_OpenIndex(handle_, indexPath.c_str());
  // Neither outcome touches count_ or the cached word; the previous list's count stands until the
  // next listWords.
  open_ = r == 0;
  return static_cast<int16_t>(r);
}

void WordListBuilderObject::closeIndex() {
  lxhWLB_CloseIndex(handle_);
  open_ = false;
}

int16_t WordListBuilderObject::listWords(const std::string& cursorWord, int16_t range) {
  lxhWLB_ListWords(handle_, cursorWord.c_str(), range);
  const int16_t n = lxhWLB_GetCount(handle_);
  // A negative count is stored as 0, which makes fetch refuse every position.
  count_ = n > 0 ? n : 0;
  // The same position may hold another word in the new list, so the cached one must not answer for
  // it.
  cachedPosition_ = -1;
  return count_;
}

bool WordListBuilderObject::fetch(int16_t position) {
  if (position < 0 || position >= count_) return false;
  if (position != cachedPosition_) {
    // Cleared beforehand, so a call that writes nothing leaves an empty word with count 0 in the
    // cache.
    char buffer[256] = {};
    int32_t n = 0;
    lxhWLB_GetWord(handle_, position, buffer, sizeof buffer, &n);
    cachedWord_ = buffer;
    cachedCount_ = n;
    cachedPosition_ = position;
  }
  return true;
}

std::string WordListBuilderObject::word(int16_t position) { return fetch(position) ? cachedWord_ : "(none)"; }

int32_t WordListBuilderObject::wordCount(int16_t position) { return fetch(position) ? cachedCount_ : 0; }

IDispatch* newWordListBuilderObject() {
  lxhWordListHandle handle = lxhWLB_Alloc();
  if (!handle) return nullptr;
  auto* made = new (std::nothrow) WordListBuilderObject(handle);
  // The destructor frees the handle once an object exists; without one it is still owned here.
  if (!made) lxhWLB_Free(handle);
  return made;
}

}  // namespace lx
