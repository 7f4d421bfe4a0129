/*
 * Drives OleDataSource with a fake client that plays a list of documents, first directly and then
 * through whole index jobs. DocSource steps through its list on GetNextDoc and answers the Doc
 * properties from the current entry; its record of calls lets the tests assert what was not read.
 * The direct tests take records from getNextDoc and release each one themselves. The
 * DataSourceIndex tests build an index from the client and search it, so they show what reached
 * the index rather than what was handed over.
 */
#include "API/ole_data_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "API/dll_interface.h"
#include "API/lxh_api.h"
#include "API/lxh_vb_api.h"
#include "IMPORT/text_input_source.h"
#include "tests/support/engine_index.h"
#include "tests/support/fake_client.h"
#include "tests/support/pinned_zone.h"
#include "tests/support/temp_dir.h"

namespace {

using lx::VARIANT;
using lxtest::FakeClient;

struct Doc {
  std::string text, name, displayName, fields;
  double modified = 0;  // DATE; 0 leaves the property out
};

// A data source over a list of documents.
class DocSource : public FakeClient {
 public:
  // Without withNext the client has no GetNextDoc at all, which is a different case from one that
  // answers 1 or fails.
  explicit DocSource(std::vector<Doc> docs, const std::string& prefix = "", bool withNext = true)
      : docs_(std::move(docs)) {
    text("name", "Test source");
    text("namePrefix", prefix);
    if (withNext)
      method("GetNextDoc", {}, lx::VT_I4, [this](const std::vector<VARIANT>&) {
        // Counting starts at -1, so with two documents the answers are 0, 0 and then 1; further
        // calls stay past the end until Rewind.
        return lx::variantOfI4(++current_ < static_cast<int>(docs_.size()) ? 0 : 1);
      });
    method("Rewind", {}, lx::VT_I4, [this](const std::vector<VARIANT>&) {
      current_ = -1;
      return lx::variantOfI4(0);
    });
    method("CloseDataSource", {}, lx::VT_I4, [](const std::vector<VARIANT>&) { return lx::variantOfI4(0); });
    property("DocText", [this] { return lx::variantOfText(doc().text.c_str()); });
    property("DocName", [this] { return lx::variantOfText(doc().name.c_str()); });
    property("DocDisplayName", [this] { return lx::variantOfText(doc().displayName.c_str()); });
    property("DocFields", [this] { return lx::variantOfText(doc().fields.c_str()); });
    // An unset date is answered as the integer 0 and not as a DATE, so the reader meets a value of
    // another type.
    property("DocModifiedDate",
             [this] { return doc().modified != 0 ? lx::variantOfDate(doc().modified) : lx::variantOfI4(0); });
    // Not part of what the engine reads: a read would show in the calls.
    property("Password", [] { return lx::variantOfText("secret"); });
  }

 private:
  const Doc& doc() const {
    // Static, because a reference to it is returned when current_ stands before the first or past
    // the last document.
    static const Doc none;
    return current_ >= 0 && current_ < static_cast<int>(docs_.size()) ? docs_[current_] : none;
  }
  std::vector<Doc> docs_;
  int current_ = -1;
};

// Every byte of an input source.
std::string readAll(const lxhInputSource& in) {
  std::string out;
  char buffer[7];  // small, so that reads go on from their position
  // Starts from the beginning wherever the position was; "first text" then comes as 7 bytes and 3,
  // and the 0 after them ends the loop.
  in.seek(in.data, 0);
  for (int32_t n; (n = in.read(in.data, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(OleDataSource, DocumentsWithPrefixAndDisplayNames) {
  lxtest::PinnedZone zone("UTC");
  // A DATE counts days from 30 December 1899, with the time of day as the fraction: 3 February
  // 2001 is 36925, and 0.5 more makes it noon. The pinned zone keeps the expected hour at 12 on
  // any machine.
  const double day = static_cast<double>(lx::daysFromCivil(2001, 2, 3) - lx::daysFromCivil(1899, 12, 30));
  DocSource client({{"first text", "one", "First One", "", day + 0.5}, {"second", "two", "", ""}}, "/db/");
  // The count covers sources made elsewhere too, so the test compares with the value at its start.
  const int32_t live = TextInputSource::liveCount();
  {
    OleDataSource source(&client);
    ASSERT_TRUE(source.isValid());
    EXPECT_STREQ(source.clientName(), "Test source");
    EXPECT_STREQ(source.namePrefix(), "/db/");
    lxhInputSource in;
    ASSERT_EQ(source.getNextDoc(&in), 0);
    EXPECT_EQ(TextInputSource::liveCount(), live + 1);
    EXPECT_STREQ(in.name, "/db/one");
    EXPECT_STREQ(in.displayName, "/db/First One");
    EXPECT_EQ(readAll(in), "first text");
    EXPECT_EQ(in.size, std::string("first text").size());
    EXPECT_EQ(in.modified.year, 2001);
    EXPECT_EQ(in.modified.month, 2);
    EXPECT_EQ(in.modified.day, 3);
    EXPECT_EQ(in.modified.hour, 12);
    in.release(in.data);
    EXPECT_EQ(TextInputSource::liveCount(), live);

    ASSERT_EQ(source.getNextDoc(&in), 0);
    EXPECT_STREQ(in.name, "/db/two");
    EXPECT_STREQ(in.displayName, "/db/two");  // a blank display name is the name
    EXPECT_EQ(in.modified.year, 0);           // no date
    in.release(in.data);
    EXPECT_EQ(source.getNextDoc(&in), -1);
    EXPECT_EQ(source.rewind(), 0);
    ASSERT_EQ(source.getNextDoc(&in), 0);
    EXPECT_STREQ(in.name, "/db/one");
    in.release(in.data);
  }
  // The inner scope has ended, so the destructor has made its one call by now.
  EXPECT_EQ(client.callsOf("CloseDataSource").size(), 1u);
  for (const std::string& c : client.calls()) EXPECT_NE(c, "get Password");
}

TEST(OleDataSource, ANameLongerThanItsFieldIsSkippedNotCut) {
  const std::string prefix = "/db/";
  // 508 letters and the 4 of the prefix make 512, which leaves no room for the terminating null;
  // 507 and 4 make 511 and just fit.
  const std::string longName(512 - prefix.size(), 'n');  // one too many with the prefix
  const std::string fits(511 - prefix.size(), 'n');
  DocSource client({{"first", "a", "", ""}, {"long", longName, "", ""}, {"fits", fits, "", ""}}, prefix);
  OleDataSource source(&client);
  std::vector<std::string> names;
  lxhInputSource in;
  // The skipped document must not end the loop: the third one has to arrive in the same call that
  // passed over the second.
  while (source.getNextDoc(&in) == 0) {
    names.push_back(in.name);
    in.release(in.data);
  }
  EXPECT_EQ(names, (std::vector<std::string>{prefix + "a", prefix + fits}));
}

TEST(OleDataSource, FieldsMakeADataItemWithOrWithoutTheLastTab) {
  std::string texts[2];
  // The last TAB adds an empty piece without a partner, which is dropped, so both forms must give
  // the same markup.
  const char* fields[2] = {"author\tsmith\t", "author\tsmith"};
  for (int i = 0; i < 2; ++i) {
    DocSource client({{"body words", "doc", "", fields[i]}});
    OleDataSource source(&client);
    lxhInputSource in;
    ASSERT_EQ(source.getNextDoc(&in), 0);
    texts[i] = readAll(in);
    in.release(in.data);
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_EQ(texts[0].rfind("{\\rtf", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("Data Item"), std::string::npos);
  EXPECT_NE(texts[0].find("author"), std::string::npos);
  EXPECT_NE(texts[0].find("smith"), std::string::npos);
  EXPECT_NE(texts[0].find("body words"), std::string::npos);
}

TEST(OleDataSource, NoGetNextDocNoDocumentsAndNoClientNoSource) {
  DocSource client({{"text", "doc", "", ""}}, "", false);
  {
    OleDataSource source(&client);
    lxhInputSource in;
    EXPECT_EQ(source.getNextDoc(&in), -1);
  }
  EXPECT_TRUE(client.callsOf("GetNextDoc").empty());
  // A null client makes an invalid source, which has no documents to give.
  OleDataSource none(nullptr);
  EXPECT_FALSE(none.isValid());
  lxhInputSource in;
  EXPECT_EQ(none.getNextDoc(&in), -1);

  // A GetNextDoc that fails ends the documents.
  FakeClient failing;
  failing.failing("GetNextDoc");
  OleDataSource broken(&failing);
  EXPECT_EQ(broken.getNextDoc(&in), -1);
}

class DataSourceIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.start(), 0);
    folder = dir.file("ix");
  }
  int32_t index(lx::IDispatch* source) {
    VbIndexJob job;
    job.IndexName = "Records";
    job.IndexPath = folder.c_str();
    job.Action = vbActionCreate | vbActionAdd;
    job.DataSource = source;
    // Starts as a value other than 0, so a job that never writes Result can't pass as a success.
    job.Result = 99;
    lxhvbIndex(&job, nullptr);
    return job.Result;
  }
  lxtest::FoundDocuments search(const std::string& request) { return lxtest::searchIndex(folder, request); }
  lxtest::EngineIndex engine;
  lxtest::TempDir dir;
  std::string folder;
};

TEST_F(DataSourceIndex, ThreeClientDocumentsAreIndexedAndFound) {
  // rec2 has no display name, so the results must show its prefixed name instead; its fields lack
  // the last TAB, while those of rec3 have it.
  DocSource client({{"apple orchard", "rec1", "Record One", ""},
                    {"apple pie", "rec2", "", "author\tjones"},
                    {"banana split", "rec3", "Record Three", "author\tsmith\t"}},
                   "/records/");
  ASSERT_EQ(index(&client), 0);
  EXPECT_EQ(client.callsOf("CloseDataSource").size(), 1u);
  EXPECT_EQ(client.refCount(), 1u);  // every reference given back

  std::map<std::string, std::string> found;  // name -> display name
  lxhSearchResultsHandle set = lxhSR_Alloc(10, 0);
  lxhSearchJob job;
  // The list of index paths ends in an extra null; the job only points at it, so the string has to
  // outlive the search.
  const std::string indexes = folder + std::string(2, '\0');
  std::snprintf(job.request, sizeof job.request, "%s", "apple or banana");
  job.action.searchIndexes = 1;
  job.indexesToSearch = indexes.data();
  job.resultsHandle = set;
  job.output.listingFlags = lxhResultsInMemory;
  int16_t r = -1;
  lxhsDoSearchJob(&job, &r);
  ASSERT_EQ(r, 0);
  for (int32_t i = 0; i < job.fileCount; ++i) {
    lxhSearchNotificationItem item;
    ASSERT_EQ(lxhSR_GetDocInfo(set, i, &item), 0);
    found[item.fileName] = item.displayName ? item.displayName : "";
  }
  lxhSR_Free(set);
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"/records/rec1", "/records/Record One"},
                                                       {"/records/rec2", "/records/rec2"},
                                                       {"/records/rec3", "/records/Record Three"}}));
  // The fields are fields (with and without the last TAB); the texts stay text.
  for (const auto& [request, name] : std::map<std::string, std::string>{{"author contains smith", "/records/rec3"},
                                                                        {"author contains jones", "/records/rec2"}}) {
    const auto byField = search(request);
    ASSERT_EQ(byField.documents.size(), 1u) << request;
    EXPECT_STREQ(byField.documents[0].fileName, name.c_str()) << request;
  }
  // "apple" stands in two texts but in no author field, so a match here would mean that body text
  // had been indexed as part of the field.
  EXPECT_TRUE(search("author contains apple").documents.empty());
  EXPECT_EQ(search("banana").documents.size(), 1u);
}

// Blank DocFields take the branch without markup: the words are found, but not as an author field.
TEST_F(DataSourceIndex, BlankFieldsIndexThePlainText) {
  DocSource client({{"plain words only", "p1", "", ""}}, "/p/");
  ASSERT_EQ(index(&client), 0);
  EXPECT_EQ(search("words").documents.size(), 1u);
  EXPECT_TRUE(search("author contains words").documents.empty());
}

TEST_F(DataSourceIndex, FieldValuesStayOutOfTheLog) {
  const std::string log = dir.file("engine.log");
  lxhsDebugLogEx(log.c_str(), 0);
  DocSource client({{"text", "s1", "", "pin\tzq7781secret\t"}}, "/s/");
  ASSERT_EQ(index(&client), 0);
  lxhsDebugLogEx("", 0);
  const std::string text = lxtest::readFile(log);
  // The field's name has to be in the log: this shows that logging was on, without which the
  // missing value would prove nothing.
  EXPECT_NE(text.find("Data source field: pin"), std::string::npos);
  EXPECT_EQ(text.find("zq7781secret"), std::string::npos);
  for (const std::string& c : client.calls()) EXPECT_NE(c, "get Password");
}

}  // namespace
