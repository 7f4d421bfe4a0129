// What the thesauri answer through: a lookup that appends groups of related
// words to an expansion word set. The user thesaurus and WordNet derive from
// ThesaurusInterface; the engine set-up attaches them (none by default).
#pragma once

#include <cstdint>

#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"

class AbortChecker;
class ExpansionWordSet;

// One thesaurus answer: the thesaurus word that matched and its related words.
struct RelatedWordGroup {
  XString word;                     // the thesaurus word that matched
  XString description;              // e.g. "User-defined synonyms"
  XString relation;                 // e.g. "Synonym (user-defined)"
  StringList words{512};            // the related words
  const char* relationSymbol = "";  // e.g. "sy"
  char partOfSpeechName[20] = {};   // e.g. "noun"; empty for the user thesaurus
  char partOfSpeech = ' ';          // 'n', 'v', 'a', 's', 'r'; blank when none
};

class ThesaurusInterface {
 public:
  virtual ~ThesaurusInterface() = default;
  // Appends what the thesaurus knows about word (a request term with its
  // modifier characters) to list. related asks for related words as well as
  // synonyms where the thesaurus has them. checker may be null.
  virtual void findRelated(const char* word, ExpansionWordSet& list, AbortChecker* checker, int related) = 0;
};

namespace lx {

// The engine's thesauri: the one attached, else the provider's answer (the
// engine instance makes them on first use); null when there is none.
ThesaurusInterface* engineUserThesaurus();
void setEngineUserThesaurus(ThesaurusInterface* thesaurus);
ThesaurusInterface* engineWordNet();
void setEngineWordNet(ThesaurusInterface* thesaurus);
using ThesaurusProvider = ThesaurusInterface* (*)();
void setThesaurusProviders(ThesaurusProvider userThesaurus, ThesaurusProvider wordNet);

}  // namespace lx
