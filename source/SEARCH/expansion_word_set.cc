/*
 * Gathers the words that thesauri relate to a search term and hands them out sorted, and holds the
 * engine's two global thesauri. add cleans the term and passes this set to the thesaurus, which
 * answers through addGroup; the set then owns those groups. next merges the groups when they have
 * changed and walks the result with cursor_. The merged array points into the groups' lists, so a
 * returned word must not outlive the set.
 */
#include "SEARCH/expansion_word_set.h"

#include <atomic>

#include "OBJECTS/text_utils.h"
#include "SEARCH/search_term.h"

namespace {

ThesaurusInterface* gUserThesaurus = nullptr;
ThesaurusInterface* gWordNet = nullptr;
std::atomic<lx::ThesaurusProvider> gUserProvider{nullptr};
std::atomic<lx::ThesaurusProvider> gWordNetProvider{nullptr};

}  // namespace

ThesaurusInterface* lx::engineUserThesaurus() {
  if (gUserThesaurus != nullptr) return gUserThesaurus;
  ThesaurusProvider provider = gUserProvider.load();
  return provider ? provider() : nullptr;
}
void lx::setEngineUserThesaurus(ThesaurusInterface* thesaurus) { gUserThesaurus = thesaurus; }
ThesaurusInterface* lx::engineWordNet() {
  if (gWordNet != nullptr) return gWordNet;
  ThesaurusProvider provider = gWordNetProvider.load();
  return provider ? provider() : nullptr;
}
void lx::setEngineWordNet(ThesaurusInterface* thesaurus) { gWordNet = thesaurus; }
void lx::setThesaurusProviders(ThesaurusProvider userThesaurus, ThesaurusProvider wordNet) {
  gUserProvider.store(userThesaurus);
  gWordNetProvider.store(wordNet);
}

ExpansionWordSet::~ExpansionWordSet() {
  for (int32_t i = 0; i < groups_.getCount(); ++i) delete groups_.at(i);
}

void ExpansionWordSet::add(ThesaurusInterface& thesaurus, const char* termText, int related) {
  SearchTerm term(termText);
  // Clearing synonyms before format keeps the mark out of the lookup text: "FRUIT&#" is asked as
  // "fruit#".
  term.synonyms = 0;
  XString text(1024);
  term.format(text);
  text.toLower();
  thesaurus.findRelated(text.text(), *this, checker_, related);
  dirty_ = 1;
}

void ExpansionWordSet::addGroup(RelatedWordGroup* group) {
  if (group == nullptr) return;
  groups_.put(groups_.getCount(), group);
  dirty_ = 1;
}

void ExpansionWordSet::rebuild() {
  words_.setCount(0);
  for (int32_t g = 0; g < groups_.getCount(); ++g) {
    const StringList& list = groups_.at(g)->words;
    for (int w = 0; w < list.count(); ++w) {
      const char* word = list.at(w);
      int32_t low = 0;
      int32_t high = words_.getCount();
      bool present = false;
      while (low < high) {
        int32_t mid = (low + high) / 2;
        int c = compareStrings(words_.at(mid), word);
        if (c == 0) {
          present = true;
          break;
        }
        if (c < 0)
          low = mid + 1;
        else
          high = mid;
      }
      // low is now the place of the first greater word, so inserting there keeps the order that
      // the binary search relies on.
      if (!present) words_.insertAt(word, low);
    }
  }
  dirty_ = 0;
}

const char* ExpansionWordSet::next() {
  // A rebuild leaves cursor_ as it is, a plain index, so add every group before the first call.
  if (dirty_) rebuild();
  if (cursor_ >= words_.getCount()) return nullptr;
  return words_.at(cursor_++);
}
