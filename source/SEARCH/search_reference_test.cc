// Searches of a real index compared with a plain evaluator written here:
// brute force over the words of each document, from the meaning of the
// connectors. A seeded random folder and a few hundred seeded random
// requests mixing and, or, not, phrases, w/N and not w/N; every document
// found and every hit position must agree, and so must the hit counts of
// a search that only counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "API/lxh_api.h"
#include "API/lxh_error_handler.h"
#include "API/lxh_job_records.h"
#include "API/lxh_results_api.h"
#include "API/lxh_search_notification_item.h"
#include "support/engine_index.h"

namespace {

using Words = std::vector<std::string>;  // a document's words; position p is words[p - 1]
using Positions = std::set<int32_t>;
using Marks = std::vector<int32_t>;  // positions in any order, maybe repeated

struct Span {
  int32_t start, end;  // word positions, both inside
};

// How far apart two places are, from the end of one to the start of the
// other; 0 when they overlap.
int32_t gap(const Span& a, const Span& b) {
  if (b.start > a.end) return b.start - a.end;
  if (a.start > b.end) return a.start - b.end;
  return 0;
}

// A request as a tree: its text, and what it means over one document.
struct Request {
  enum Kind { kWord, kPhrase, kAnd, kOr, kAndNot, kWithin, kNotWithin };
  Kind kind = kWord;
  Words words;  // kWord: one; kPhrase: two or more
  bool quoted = false;
  int32_t n = 0;  // kWithin, kNotWithin
  std::unique_ptr<Request> a, b;

  // A word, a phrase, or an OR of those: a run of words at each place.
  bool wordLike() const { return kind == kWord || kind == kPhrase || (kind == kOr && a->wordLike() && b->wordLike()); }

  std::string text() const {
    switch (kind) {
      case kWord: return words[0];
      case kPhrase: {
        std::string s;
        for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
        return quoted ? "\"" + s + "\"" : "(" + s + ")";
      }
      case kAnd: return "(" + a->text() + " and " + b->text() + ")";
      case kOr: return "(" + a->text() + " or " + b->text() + ")";
      case kAndNot: return "(" + a->text() + " and not " + b->text() + ")";
      case kWithin: return "(" + a->text() + " w/" + std::to_string(n) + " " + b->text() + ")";
      case kNotWithin: return "(" + a->text() + " not w/" + std::to_string(n) + " " + b->text() + ")";
    }
    return "";
  }

  // REQUIRES: wordLike(). Every place the words stand that reaches into
  // the window [lo, hi].
  std::vector<Span> spans(const Words& doc, int32_t lo, int32_t hi) const {
    std::vector<Span> out;
    if (kind == kOr) {
      out = a->spans(doc, lo, hi);
      const std::vector<Span> more = b->spans(doc, lo, hi);
      out.insert(out.end(), more.begin(), more.end());
      return out;
    }
    const int32_t len = static_cast<int32_t>(words.size());
    const int32_t last = std::min(hi, static_cast<int32_t>(doc.size()) - len + 1);
    for (int32_t s = std::max(1, lo - len + 1); s <= last; ++s) {
      bool all = true;
      for (int32_t i = 0; i < len && all; ++i)
        all = doc[static_cast<size_t>(s - 1 + i)] == words[static_cast<size_t>(i)];
      if (all) out.push_back({s, s + len - 1});
    }
    return out;
  }

  // Whether the request holds in the document; hits gets the positions of
  // every word that takes part.
  bool holds(const Words& doc, Positions& hits) const {
    Marks marks;
    const bool yes = holds(doc, 1, static_cast<int32_t>(doc.size()), marks);
    hits.insert(marks.begin(), marks.end());
    return yes;
  }

  // The same inside the window [lo, hi]: an operand of W/N or not W/N that
  // is not word-like is asked in the window N around each place of the
  // other operand.
  bool holds(const Words& doc, int32_t lo, int32_t hi, Marks& hits) const {
    auto addSpan = [&hits](const Span& s) {
      for (int32_t p = s.start; p <= s.end; ++p) hits.push_back(p);
    };
    auto addAll = [&hits](const Marks& more) { hits.insert(hits.end(), more.begin(), more.end()); };
    auto around = [&](const Request& r, const Span& s, Marks& out) {
      return r.holds(doc, std::max(lo, s.start - n), std::min(hi, s.end + n), out);
    };
    auto near = [this](const Span& s, const std::vector<Span>& others) {
      for (const Span& o : others)
        if (gap(s, o) <= n) return true;
      return false;
    };
    switch (kind) {
      case kWord:
      case kPhrase: {
        const std::vector<Span> all = spans(doc, lo, hi);
        for (const Span& s : all) addSpan(s);
        return !all.empty();
      }
      case kAnd: {
        Marks x, y;
        if (!a->holds(doc, lo, hi, x) || !b->holds(doc, lo, hi, y)) return false;
        addAll(x);
        addAll(y);
        return true;
      }
      case kOr: {
        Marks x, y;
        const bool left = a->holds(doc, lo, hi, x), right = b->holds(doc, lo, hi, y);
        if (left) addAll(x);
        if (right) addAll(y);
        return left || right;
      }
      case kAndNot: {
        Marks x, y;
        if (!a->holds(doc, lo, hi, x) || b->holds(doc, lo, hi, y)) return false;
        addAll(x);
        return true;
      }
      case kWithin: {
        bool any = false;
        if (a->wordLike() && b->wordLike()) {
          const std::vector<Span> first = a->spans(doc, lo, hi), second = b->spans(doc, lo, hi);
          for (const Span& s : first) {
            if (near(s, second)) {
              addSpan(s);
              any = true;
            }
          }
          for (const Span& s : second)
            if (near(s, first)) addSpan(s);
          return any;
        }
        const Request& driver = a->wordLike() ? *a : *b;
        const Request& other = a->wordLike() ? *b : *a;
        for (const Span& s : driver.spans(doc, lo, hi)) {
          Marks there;
          if (!around(other, s, there)) continue;
          addSpan(s);
          addAll(there);
          any = true;
        }
        return any;
      }
      case kNotWithin: {
        bool any = false;
        if (a->wordLike()) {
          const std::vector<Span> second = b->wordLike() ? b->spans(doc, lo, hi) : std::vector<Span>{};
          for (const Span& s : a->spans(doc, lo, hi)) {
            Marks there;
            if (b->wordLike() ? near(s, second) : around(*b, s, there)) continue;
            addSpan(s);
            any = true;
          }
          return any;
        }
        // Word by word of a first operand that is not word-like.
        Marks first;
        if (!a->holds(doc, lo, hi, first)) return false;
        const std::vector<Span> second = b->spans(doc, lo, hi);
        for (int32_t p : first) {
          if (near({p, p}, second)) continue;
          hits.push_back(p);
          any = true;
        }
        return any;
      }
    }
    return false;
  }
};

// Seeded choices; the same on every machine (no library distributions).
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  int32_t below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint32_t>(n)); }
  int32_t between(int32_t lo, int32_t hi) { return lo + below(hi - lo + 1); }

 private:
  std::mt19937 engine_;
};

const Words kVocabulary = {"apple", "pear", "plum", "fig", "kiwi", "lime", "quince", "melon"};
const int32_t kWeights[] = {9, 7, 5, 4, 3, 2, 1, 1};  // how often each word is drawn

std::string draw(Dice& dice, const Words& from) {
  int32_t total = 0;
  for (size_t i = 0; i < from.size(); ++i) total += kWeights[i];
  int32_t r = dice.below(total);
  for (size_t i = 0; i < from.size(); ++i) {
    if (r < kWeights[i]) return from[i];
    r -= kWeights[i];
  }
  return from.back();
}

std::unique_ptr<Request> wordLike(Dice& dice) {
  auto r = std::make_unique<Request>();
  const int32_t pick = dice.below(8);
  if (pick < 4) {
    r->kind = Request::kWord;
    r->words = {draw(dice, kVocabulary)};
  } else if (pick < 7) {
    r->kind = Request::kPhrase;
    const int32_t len = dice.below(4) == 0 ? 3 : 2;
    for (int32_t i = 0; i < len; ++i) r->words.push_back(draw(dice, kVocabulary));
    r->quoted = dice.below(2) == 0;
  } else {
    r->kind = Request::kOr;
    r->a = wordLike(dice);
    r->b = wordLike(dice);
  }
  return r;
}

std::unique_ptr<Request> proximity(Dice& dice);

// An operand of W/N or not W/N that is not word-like.
std::unique_ptr<Request> compound(Dice& dice) {
  auto r = std::make_unique<Request>();
  const Request::Kind kinds[] = {Request::kAnd, Request::kAndNot, Request::kOr};
  r->kind = kinds[dice.below(3)];
  r->a = wordLike(dice);
  r->b = dice.below(2) == 0 ? proximity(dice) : wordLike(dice);
  if (r->kind == Request::kOr && r->b->wordLike()) r->kind = Request::kAnd;
  return r;
}

std::unique_ptr<Request> proximity(Dice& dice) {
  auto r = std::make_unique<Request>();
  r->kind = dice.below(3) == 0 ? Request::kNotWithin : Request::kWithin;
  r->n = dice.between(1, 8);
  r->a = wordLike(dice);
  r->b = wordLike(dice);
  // Now and then one side is asked around each place of the other.
  if (dice.below(5) == 0) (dice.below(2) == 0 ? r->a : r->b) = compound(dice);
  return r;
}

std::unique_ptr<Request> request(Dice& dice, int32_t depth) {
  if (depth == 0 || dice.below(3) == 0) return dice.below(4) == 0 ? wordLike(dice) : proximity(dice);
  auto r = std::make_unique<Request>();
  const Request::Kind kinds[] = {Request::kAnd, Request::kOr, Request::kAndNot};
  r->kind = kinds[dice.below(3)];
  r->a = request(dice, depth - 1);
  r->b = request(dice, depth - 1);
  return r;
}

// What one search gave: the hit counts in the order the documents came
// and, when the found documents come with their records, their paths and
// hits.
struct Answer {
  int16_t result = -1;
  std::string errors;  // the job's error messages but "no files retrieved"
  std::vector<int32_t> counts;
  std::vector<int32_t> scores;
  int32_t total = 0;  // a best-N search: the documents found, kept or not
  std::vector<std::string> names;
  std::map<std::string, std::vector<int32_t>> hits;
};

constexpr int32_t kNoFilesRetrieved = 122;

int32_t collect(void* data, ReportMessage* m) {
  if (m->code != lxhReportFound) return 0;
  auto* answer = static_cast<Answer*>(data);
  answer->counts.push_back(static_cast<int32_t>(m->word1));
  const auto* item = reinterpret_cast<const lxhSearchNotificationItem*>(m->word2);
  if (item == nullptr) return 0;
  const std::string name = item->fileName ? item->fileName : "";
  answer->names.push_back(name);
  const int32_t score = item->score;  // the record is packed
  answer->scores.push_back(score);
  std::vector<int32_t>& hits = answer->hits[name];
  for (const int32_t* h = item->hits; h && *h; ++h) hits.push_back(*h);
  return 0;
}

class SearchReference : public ::testing::Test {
 protected:
  ~SearchReference() override {
    if (searcher_) lxhsDeleteSearcher(searcher_);
  }

  // Writes and indexes the documents; false when the engine failed.
  bool make(const std::map<std::string, Words>& documents) {
    docs_ = documents;
    std::map<std::string, std::string> texts;
    for (const auto& [name, words] : documents) {
      std::string text;
      for (size_t i = 0; i < words.size(); ++i) text += words[i] + ((i + 1) % 12 == 0 ? "\n" : " ");
      texts[name] = text + "\n";
    }
    if (engine_.start() != 0 || engine_.make("Reference", texts) != 0) return false;
    searcher_ = lxhsCreateSearcher();
    return searcher_ != nullptr;
  }

  // Runs the request through lxhsDoSearchJob, adjust setting the job's
  // own fields first; its result and errors into answer.
  template <typename Adjust>
  void run(const std::string& text, Answer& answer, const Adjust& adjust) {
    lxhErrorHandler errors(20, 4000);
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", text.c_str());
    if (text.size() >= sizeof job.request) job.request2 = text.c_str();
    job.indexesToSearch = engine_.indexList();
    job.action.searchIndexes = 1;
    job.errorHandler = &errors;
    adjust(job);
    lxhsDoSearchJob(&job, &answer.result);
    for (int32_t i = 0; i < errors.count; ++i)
      if (errors.getCode(i) != kNoFilesRetrieved) answer.errors += std::string(errors.getMessage(i)) + "\n";
  }

  // Runs the request as a search page does: a result set that keeps the n
  // best documents, their records read afterwards, on the searcher kept
  // for every request.
  Answer searchBest(const std::string& text, int32_t n) {
    Answer answer;
    lxhSearchResultsHandle set = lxhSR_Alloc(n, 0);
    run(text, answer, [&](lxhSearchJob& job) {
      job.searchHandle = searcher_;
      job.output.listingFlags = lxhSearchJob::kResultsInMemory;
      job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
      job.maxFilesToRetrieve = static_cast<int16_t>(n);
      job.resultsHandle = set;
    });
    int32_t kept = 0, hits = 0;
    lxhSR_GetCounts(set, &kept, &answer.total, &hits);
    for (int32_t i = 0; i < kept; ++i) {
      lxhSearchNotificationItem item;
      if (lxhSR_GetDocInfo(set, i, &item) != 0) continue;
      const std::string name = item.fileName ? item.fileName : "";
      answer.names.push_back(name);
      const int32_t count = item.hitCount, score = item.score;  // the record is packed
      answer.counts.push_back(count);
      answer.scores.push_back(score);
      std::vector<int32_t>& list = answer.hits[name];
      for (int32_t h = 0; item.hits && h < count; ++h) list.push_back(item.hits[h]);
      std::sort(list.begin(), list.end());  // a set's items hold them highest first
    }
    lxhSR_Free(set);
    return answer;
  }

  // Runs the request; counting only: no hits wanted, only their counts.
  Answer search(const std::string& text, bool countingOnly) {
    Answer answer;
    run(text, answer, [&](lxhSearchJob& job) {
      job.pReportCallBack = &collect;
      job.pReportData = &answer;
      if (countingOnly) {
        // Results in memory without a result set, and found documents
        // without their records: nobody sees the hits.
        job.output.listingFlags = lxhSearchJob::kResultsInMemory;
        job.searchFlags = lxhSearchJob::lxhSearchDelayDocInfo;
      }
    });
    return answer;
  }

  // The documents where the request holds (by file path) with their hits.
  std::map<std::string, Positions> expected(const Request& r) const {
    std::map<std::string, Positions> out;
    for (const auto& [name, words] : docs_) {
      Positions hits;
      if (r.holds(words, hits)) out[engine_.document(name)] = hits;
    }
    return out;
  }

  // The request, the documents that differ and their words: empty when the
  // search agrees with the reference.
  std::string compare(const Request& r, const std::map<std::string, Positions>& want) {
    const std::string text = r.text();
    const Answer full = search(text, false);
    std::map<std::string, Positions> got;
    if (!full.errors.empty()) return report(text, "the search failed: " + full.errors, {}, want, got);
    for (const auto& [name, hits] : full.hits) {
      got[name] = Positions(hits.begin(), hits.end());
      if (hits.size() != got[name].size() || !std::is_sorted(hits.begin(), hits.end()))
        return report(text, "hits not ascending, or a position twice, in " + name, {name}, want, got);
    }
    for (size_t i = 0; i < full.names.size(); ++i) {
      if (static_cast<size_t>(full.counts[i]) != full.hits.at(full.names[i]).size())
        return report(text, "hit count is not the number of hits", {full.names[i]}, want, got);
    }
    std::set<std::string> differ;
    for (const auto& [name, hits] : want)
      if (!got.count(name) || got[name] != hits) differ.insert(name);
    for (const auto& [name, hits] : got)
      if (!want.count(name)) differ.insert(name);
    if (!differ.empty()) return report(text, "documents or hits differ", differ, want, got);
    if ((full.result == 0) != !want.empty()) return report(text, "wrong answer of the job", {}, want, got);

    // Without records the documents come in the same order, nameless.
    const Answer counted = search(text, true);
    if (counted.counts.size() != full.names.size())
      return report(text, "the counting search found " + std::to_string(counted.counts.size()) + " documents", {}, want,
                    got);
    for (size_t i = 0; i < counted.counts.size(); ++i) {
      const std::string& name = full.names[i];
      if (static_cast<size_t>(counted.counts[i]) != want.at(name).size())
        return report(text, "the counting search gave " + std::to_string(counted.counts[i]) + " hits in " + name,
                      {name}, want, got);
    }

    // The best n: the exact total, the n highest scores of all, and each
    // kept document with its hits.
    std::vector<int32_t> scores = full.scores;
    std::sort(scores.rbegin(), scores.rend());
    for (int32_t n : {1, 3}) {
      const Answer best = searchBest(text, n);
      const std::string label = "the best " + std::to_string(n) + ": ";
      if (!best.errors.empty()) return report(text, label + "the search failed: " + best.errors, {}, want, got);
      if (best.total != static_cast<int32_t>(full.names.size()))
        return report(text, label + "a total of " + std::to_string(best.total), {}, want, got);
      const size_t keep = std::min(static_cast<size_t>(n), full.names.size());
      std::vector<int32_t> kept = best.scores;
      std::sort(kept.rbegin(), kept.rend());
      if (best.names.size() != keep || kept != std::vector<int32_t>(scores.begin(), scores.begin() + keep))
        return report(text, label + "not the documents of the highest scores", {}, want, got);
      for (size_t i = 0; i < best.names.size(); ++i) {
        const std::string& name = best.names[i];
        if (!full.hits.count(name) || best.hits.at(name) != full.hits.at(name) ||
            static_cast<size_t>(best.counts[i]) != full.hits.at(name).size())
          return report(text, label + "other hits", {name}, want, got);
      }
    }
    return "";
  }

  std::string report(const std::string& text, const std::string& what, const std::set<std::string>& names,
                     const std::map<std::string, Positions>& want, const std::map<std::string, Positions>& got) const {
    std::ostringstream out;
    out << "request: " << text << "\n" << what << "\n";
    auto list = [&out](const char* label, const std::map<std::string, Positions>& m, const std::string& name) {
      out << "  " << label << ":";
      if (!m.count(name)) {
        out << " (not found)\n";
        return;
      }
      out << " {";
      for (int32_t p : m.at(name)) out << " " << p;
      out << " }\n";
    };
    int32_t shown = 0;
    for (const std::string& name : names) {
      if (++shown > 3) {
        out << "and " << names.size() - 3 << " more documents\n";
        break;
      }
      out << name << "\n";
      list("reference", want, name);
      list("engine   ", got, name);
      for (const auto& [file, words] : docs_) {
        if (engine_.document(file) != name) continue;
        out << "  words:";
        for (size_t i = 0; i < words.size(); ++i) out << " " << i + 1 << ":" << words[i];
        out << "\n";
      }
    }
    return out.str();
  }

  lxtest::EngineIndex engine_;
  std::map<std::string, Words> docs_;
  void* searcher_ = nullptr;  // for every best-N search
};

TEST_F(SearchReference, RandomRequestsAgreeWithTheReference) {
  constexpr uint32_t kSeed = 20240611;
  constexpr int32_t kDocuments = 24;
  constexpr int32_t kRequests = 240;
  Dice dice(kSeed);
  std::map<std::string, Words> documents;
  for (int32_t d = 0; d < kDocuments; ++d) {
    // Each document draws from a part of the vocabulary, so that words are
    // missing from some.
    Words own;
    for (const std::string& w : kVocabulary)
      if (dice.below(4) != 0) own.push_back(w);
    if (own.empty()) own.push_back(kVocabulary[0]);
    Words words;
    const int32_t length = dice.between(100, 250);
    for (int32_t i = 0; i < length; ++i) words.push_back(draw(dice, own));
    documents["doc" + std::to_string(100 + d) + ".txt"] = words;
  }
  ASSERT_TRUE(make(documents));

  int32_t compared = 0, found = 0;
  for (int32_t i = 0; i < kRequests; ++i) {
    const std::unique_ptr<Request> r = request(dice, 2);
    const std::map<std::string, Positions> want = expected(*r);
    const std::string failure = compare(*r, want);
    ++compared;
    if (!want.empty()) ++found;
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << kSeed << ", request " << i << " of " << kRequests << "\n" << failure;
      break;
    }
  }
  EXPECT_EQ(compared, kRequests);
  // The requests are worth comparing: most find something, not all everything.
  EXPECT_GT(found, kRequests / 2);
  std::cout << "[ compared " << compared << " random requests, " << found << " finding documents ]\n";
}

TEST_F(SearchReference, LongListsOfCommonWordsBesideRareOnesAgree) {
  // Many documents: the common words' lists span many blocks, and the rare
  // words' documents lie far apart in them, so that an AND passes long
  // stretches of a common word's list.
  constexpr uint32_t kSeed = 20261227;
  constexpr int32_t kDocuments = 1200;
  const int32_t inPercent[] = {100, 95, 60, 30, 12, 6, 3, 2};  // of the documents, for each word
  Dice dice(kSeed);
  std::map<std::string, Words> documents;
  for (int32_t d = 0; d < kDocuments; ++d) {
    Words own;
    for (size_t w = 0; w < kVocabulary.size(); ++w)
      if (dice.below(100) < inPercent[w]) own.push_back(kVocabulary[w]);
    Words words;
    const int32_t length = dice.between(30, 60);
    for (int32_t i = 0; i < length; ++i) words.push_back(own[static_cast<size_t>(dice.below(static_cast<int32_t>(own.size())))]);
    documents["doc" + std::to_string(1000 + d) + ".txt"] = words;
  }
  ASSERT_TRUE(make(documents));
  std::vector<std::unique_ptr<Request>> requests;
  const auto word = [](const std::string& w) {
    auto r = std::make_unique<Request>();
    r->words = {w};
    return r;
  };
  const auto both = [](Request::Kind kind, std::unique_ptr<Request> a, std::unique_ptr<Request> b) {
    auto r = std::make_unique<Request>();
    r->kind = kind;
    r->a = std::move(a);
    r->b = std::move(b);
    return r;
  };
  for (const char* rare : {"quince", "melon", "lime"}) {
    requests.push_back(both(Request::kAnd, word("apple"), word(rare)));
    requests.push_back(both(Request::kAnd, word(rare), word("pear")));
    requests.push_back(both(Request::kAnd, both(Request::kAnd, word("apple"), word("pear")), word(rare)));
    requests.push_back(both(Request::kAndNot, word(rare), word("plum")));
  }
  requests.push_back(both(Request::kAnd, word("melon"), word("quince")));
  requests.push_back(both(Request::kAnd, both(Request::kOr, word("melon"), word("quince")), word("fig")));
  for (int32_t i = 0; i < 40; ++i) requests.push_back(request(dice, 2));
  int32_t found = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::map<std::string, Positions> want = expected(*requests[i]);
    if (!want.empty()) ++found;
    const std::string failure = compare(*requests[i], want);
    if (!failure.empty()) {
      ADD_FAILURE() << "seed " << kSeed << ", request " << i << "\n" << failure;
      break;
    }
  }
  EXPECT_GT(found, static_cast<int32_t>(requests.size()) / 2);
}

// The smallest document in which the windows went wrong, in both orders.
TEST_F(SearchReference, WithinFindsTheSamePairInBothOrders) {
  const Words doc = {"pear", "ka", "ka", "ka", "ka", "ka",    "apple", "ka",  "ka",
                     "ka",   "ka", "ka", "ka", "ka", "apple", "kb",    "pear"};
  ASSERT_TRUE(make({{"small.txt", doc}}));
  for (const char* text : {"apple w/3 pear", "pear w/3 apple"}) {
    const Answer a = search(text, false);
    ASSERT_EQ(a.result, 0) << text;
    ASSERT_EQ(a.hits.size(), 1u) << text;
    // apple at 15 and pear at 17 are the one pair within three words.
    EXPECT_EQ(a.hits.begin()->second, (std::vector<int32_t>{15, 17})) << text;
    EXPECT_EQ(a.counts, std::vector<int32_t>{2}) << text;
  }
  // And the reference says the same of both.
  for (const char* first : {"apple", "pear"}) {
    Request r;
    r.kind = Request::kWithin;
    r.n = 3;
    r.a = std::make_unique<Request>();
    r.a->words = {first};
    r.b = std::make_unique<Request>();
    r.b->words = {std::string(first) == "apple" ? "pear" : "apple"};
    EXPECT_EQ(compare(r, expected(r)), "");
  }
}

// Repeated words make overlapping phrases; Boolean branches that fail add
// nothing. Both with the hits and when only counting them (the words'
// lists go on to other documents, as they do where counting takes them
// from the lists directly).
TEST_F(SearchReference, OverlappingPhrasesAndFailedBranches) {
  const Words vine = {"storm", "grape", "grape", "grape", "grape", "apple", "storm", "grape", "grape", "apple"};
  const Words other = {"grape", "storm", "grape", "apple", "grape", "grape"};
  ASSERT_TRUE(make({{"a.txt", other}, {"vine.txt", vine}, {"z.txt", other}}));
  const std::string path = engine_.document("vine.txt");
  struct Case {
    const char* request;
    std::vector<int32_t> hits;  // in vine.txt
  } cases[] = {
      {"\"grape grape grape\"", {2, 3, 4, 5}},
      {"grape grape", {2, 3, 4, 5, 8, 9}},
      {"(apple and zebra) or storm", {1, 7}},
      {"(apple and zebra) or (storm w/1 grape)", {1, 2, 7, 8}},
  };
  for (const Case& c : cases) {
    const Answer full = search(c.request, false);
    ASSERT_EQ(full.hits.count(path), 1u) << c.request;
    EXPECT_EQ(full.hits.at(path), c.hits) << c.request;
    const Answer counted = search(c.request, true);
    ASSERT_EQ(counted.counts.size(), full.names.size()) << c.request;
    for (size_t i = 0; i < full.names.size(); ++i)
      EXPECT_EQ(counted.counts[i], full.counts[i]) << c.request << " in " << full.names[i];
  }
}

}  // namespace
