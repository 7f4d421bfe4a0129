// Searches that expand their terms through the user thesaurus (THESAUR.DAT
// in the private folder) and through the WordNet database of the system.
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "API/lxh_api.h"
#include "API/lxh_job_records.h"
#include "support/engine_index.h"

namespace {

class ThesaurusSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.writePrivate("THESAUR.DAT",
                        "Lexhound User Thesaurus\r\ncar automobile\r\nvessel \"sailing boat\"\r\n\r\n\r\n");
    engine.writePrivate("STEMMING.DAT", "s  ->\n");
    ASSERT_EQ(engine.start(), 0);
    ASSERT_EQ(engine.make("Words", {{"auto.txt", "an automobile stood in the street"},
                                    {"ambulance.txt", "the ambulance came quickly"},
                                    {"boat.txt", "a sailing boat on the lake"},
                                    {"truck.txt", "an automotive vehicle for freight"},
                                    {"bike.txt", "a bicycle leaned on the wall"}}),
              0);
  }
  // The names of the documents found for request with the search flags.
  std::set<std::string> found(const char* request, int16_t flags) {
    const std::string indexes = engine.folder() + std::string(2, '\0');
    lxhSearchJob job;
    std::snprintf(job.request, sizeof job.request, "%s", request);
    job.searchFlags = flags;
    job.action.searchIndexes = 1;
    job.indexesToSearch = indexes.data();
    std::set<std::string> names;
    for (const RetrievedFile& f : lxtest::runSearch(job).documents) {
      const std::string name = f.fileName;
      names.insert(name.substr(name.rfind('/') + 1));
    }
    return names;
  }
  lxtest::EngineIndex engine;
};

using Names = std::set<std::string>;

// Terms expand when marked ("&") or when the job marks them all.
constexpr int16_t kMarked = lxhSearchJob::lxhSearchSynonyms;

TEST_F(ThesaurusSearch, UserSynonymsFindADocumentHoldingOnlyTheSynonym) {
  EXPECT_EQ(found("car", 0), Names{});
  EXPECT_EQ(found("car", kMarked | lxhSearchJob::lxhSearchUserSynonyms), Names{"auto.txt"});
  EXPECT_EQ(found("car&", lxhSearchJob::lxhSearchUserSynonyms), Names{"auto.txt"});
  EXPECT_EQ(found("vessel", kMarked | lxhSearchJob::lxhSearchUserSynonyms), Names{"boat.txt"});
  EXPECT_EQ(found("bicycle", kMarked | lxhSearchJob::lxhSearchUserSynonyms), Names{"bike.txt"});
}

TEST_F(ThesaurusSearch, WordNetSynonymsAndRelatedWords) {
  EXPECT_EQ(found("car", kMarked | lxhSearchJob::lxhSearchWordNetSynonyms), Names{"auto.txt"});
  // Related synsets: an ambulance is a kind of car, a car a kind of
  // "motor vehicle, automotive vehicle".
  EXPECT_EQ(found("car", kMarked | lxhSearchJob::lxhSearchWordNetRelated),
            (Names{"auto.txt", "ambulance.txt", "truck.txt"}));
}

TEST_F(ThesaurusSearch, StemmedTermsMatchTheThesaurusByTheEnginesRules) {
  constexpr int16_t kUser = lxhSearchJob::lxhSearchUserSynonyms;
  constexpr int16_t kWordNet = kMarked | lxhSearchJob::lxhSearchWordNetSynonyms;
  constexpr int16_t kStemming = lxhSearchJob::lxhSearchStemming;
  // Unstemmed, "cars" and "vessels" are no thesaurus words.
  EXPECT_EQ(found("cars&", kUser), Names{});
  EXPECT_EQ(found("vessels&", kUser), Names{});
  // Stemmed, they meet "car" and "vessel" there, marked by hand or by the job.
  EXPECT_EQ(found("cars~&", kUser), Names{"auto.txt"});
  EXPECT_EQ(found("vessels", kMarked | kUser | kStemming), Names{"boat.txt"});
  // WordNet's text index finds the word of a stemmed or weighted term.
  EXPECT_EQ(found("car", kWordNet | kStemming), Names{"auto.txt"});
  EXPECT_EQ(found("car:3", kWordNet), Names{"auto.txt"});
}

}  // namespace
