// The request language without an index: the lexer, the macros, the parser
// and the search tree over the default alphabet. The first byte gives the
// search flags, the second the fuzziness; the rest is the request, and
// after a zero byte the file conditions.
#include <cstring>
#include <string>

#include "API/lxh_job_records.h"
#include "IMPORT/alphabet.h"
#include "OBJECTS/string_list.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/macro_table.h"
#include "SEARCH/search_tree.h"
#include "fuzz_target.h"

namespace {

// Fuzzy, phonic, stemming, natural language and the user's synonyms: the
// flags that need no database.
constexpr int16_t kFlags = lxhSearchFuzzy | lxhSearchPhonic | lxhSearchStemming | lxhSearchNaturalLanguage |
                           lxhSearchUserSynonyms | lxhSearchHitWords;

MacroTable& macros() {
  static MacroTable table;
  return table;
}

void fuzzRequest(const uint8_t* data, size_t size) {
  if (size < 2) return;
  static const bool filled = [] {
    macros().add("fruit", "apple or pear");
    macros().add("both", "@fruit and (leek w/3 onion)");
    macros().add("self", "@self or word");
    macros().add("same", "@same");
    MacroTable::setCurrent(&macros());
    return true;
  }();
  (void)filled;
  lxhSearchJob job;
  job.searchFlags = static_cast<int16_t>(data[0] & kFlags);
  job.fuzziness = static_cast<int16_t>(data[1] % 11);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t zero = text.find('\0');
  const std::string request = text.substr(0, zero);
  const std::string conditions = zero == std::string::npos ? "" : text.substr(zero + 1);
  std::snprintf(job.request, sizeof job.request, "%s", request.c_str());
  if (request.size() >= sizeof job.request) job.request2 = request.c_str();
  std::snprintf(job.fileConditions, sizeof job.fileConditions, "%s", conditions.c_str());
  Alphabet alphabet;
  SearchTree tree(&job, nullptr, alphabet);
  if (tree.parse() == 0) {
    XString out(SearchTree::kMaxRequest * 2);
    tree.print(out);
    StringList words(1024);
    tree.hitWords(words);
    tree.terms();
  }
}

const lxfuzz::Registration request("request", &fuzzRequest, {"tests/fuzz/seeds/request"});

}  // namespace
