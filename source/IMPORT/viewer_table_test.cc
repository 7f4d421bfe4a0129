#include "IMPORT/viewer_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "API/viewer_records.h"
#include "IMPORT/import_base.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "OBJECTS/message_channel.h"

namespace {

// Collects what the internal channel posts while alive.
class PostedTexts {
 public:
  PostedTexts() {
    lx::internalChannel().getHandlers(saved_);
    MessageHandlers h = saved_;
    h.error = [](void* ctx, const char* text) { static_cast<PostedTexts*>(ctx)->texts.push_back(text); };
    h.context = this;
    lx::internalChannel().setHandlers(h);
  }
  ~PostedTexts() { lx::internalChannel().setHandlers(saved_); }
  std::vector<std::string> texts;

 private:
  MessageHandlers saved_;
};

// A document in memory under a name.
struct Doc {
  Doc(const char* name, const std::string& bytes) {
    std::memcpy(src.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    src.setName(name);
  }
  int score(const ViewerTable& table) {
    lxhInputSourceReader reader(*src.record());
    InputFromISource probe(src.record());
    return table.first()->recognize(&reader, &probe);
  }
  InputSourceEx src;
};

uint16_t gRecognizerAnswer = 0;
uint16_t answerRecognizer(lxhInputSource*) { return gRecognizerAnswer; }

}  // namespace

TEST(ViewerRecordTest, RecognitionByPatternSignatureAndRecognizer) {
  static const uint8_t kSig[] = {'{', '\\', 'R', 'T', 'F'};
  static const uint8_t kWild[] = {'\\', '?', '?', '\\', '?', '?'};
  struct Case {
    const char* what;
    const char* patterns;  // double-NUL list or null
    const uint8_t* signature;
    int16_t sigLength;
    uint32_t sigOffset;
    uint8_t upper, wild;
    bool recognizer;
    uint16_t answer;
    const char* name;
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {"pattern only, matching", "*.txt\0", nullptr, 0, 0, 0, 0, false, 0, "/d/a.txt", "x", 10},
      {"pattern only, not matching", "*.txt\0", nullptr, 0, 0, 0, 0, false, 0, "/d/a.doc", "x", 0},
      {"name without a dot gets one", "*.\0", nullptr, 0, 0, 0, 0, false, 0, "/d/README", "x", 10},
      {"no extension, pattern asks one", "*.txt\0", nullptr, 0, 0, 0, 0, false, 0, "/d/README", "x", 0},
      {"pattern and signature present", "*.rtf\0", kSig, 5, 0, 0, 0, false, 0, "/d/a.rtf", "{\\RTF1", 100},
      {"pattern matches, signature absent", "*.rtf\0", kSig, 5, 0, 0, 0, false, 0, "/d/a.rtf", "plain", 0},
      {"signature there, pattern not", "*.rtf\0", kSig, 5, 0, 0, 0, false, 0, "/d/a.doc", "{\\RTF1", 0},
      {"lower case differs without upper", nullptr, kSig, 5, 0, 0, 0, false, 0, "/d/a", "{\\rtf1", 0},
      {"upper-cased before compare", nullptr, kSig, 5, 0, 1, 0, false, 0, "/d/a", "{\\rtf1", 100},
      {"document ends before signature", nullptr, kSig, 5, 0, 0, 0, false, 0, "/d/a", "{\\R", 0},
      {"signature at an offset", nullptr, kSig, 5, 3, 0, 0, false, 0, "/d/a", "abc{\\RTF", 100},
      {"wildcard signature", nullptr, kWild, 6, 0, 0, 1, false, 0, "/d/a", "\\ab\\cd", 100},
      {"wildcard signature misses", nullptr, kWild, 6, 0, 0, 1, false, 0, "/d/a", "xab\\cd", 0},
      {"signature over 255 bytes", nullptr, kSig, 300, 0, 0, 0, false, 0, "/d/a", "{\\RTF", 0},
      {"recognizer decides", nullptr, nullptr, 0, 0, 0, 0, true, 40, "/d/a", "x", 40},
      {"recognizer out of range", nullptr, nullptr, 0, 0, 0, 0, true, 40000, "/d/a", "x", 0},
      {"signature gates recognizer", nullptr, kSig, 5, 0, 0, 0, true, 55, "/d/a", "nope!", 0},
      {"signature then recognizer", nullptr, kSig, 5, 0, 0, 0, true, 55, "/d/a", "{\\RTF", 55},
      {"pattern then recognizer", "*\0", nullptr, 0, 0, 0, 0, true, 30, "/d/a.bin", "x", 30},
  };
  for (const Case& c : cases) {
    ViewerTable table;
    ViewerInfo info;
    std::strcpy(info.name, "Test");
    info.namePatterns = c.patterns;
    info.namePatternScore = 10;
    info.signature = c.signature;
    info.signatureLength = c.sigLength;
    info.signatureOffset = c.sigOffset;
    info.signatureUpperCase = c.upper;
    info.signatureWildcards = c.wild;
    info.signatureScore = 100;
    info.recognize = c.recognizer ? &answerRecognizer : nullptr;
    gRecognizerAnswer = c.answer;
    table.registerViewer(info);
    Doc doc(c.name, c.bytes);
    EXPECT_EQ(doc.score(table), c.expected) << c.what;
  }
}

TEST(ViewerRecordTest, RegistrationFillsDefaultsAndStubs) {
  ViewerTable table;
  ViewerInfo info;
  std::strcpy(info.name, "Bare");
  info.typeId = 240;
  info.pageUnitName = "  ";
  table.registerViewer(info);
  const ViewerInfo& r = table.first()->info();
  const uint32_t blockSize = r.textBlockSize;
  EXPECT_EQ(blockSize, 2048u);
  EXPECT_STREQ(r.pageUnitName, "Page");
  EXPECT_STREQ(r.paragraphUnitName, "Paragraph");
  const bool noRecognizer = r.recognize == nullptr;
  const bool noMakeImport = r.makeImport == nullptr;
  EXPECT_TRUE(noRecognizer);
  EXPECT_TRUE(noMakeImport);

  PostedTexts posted;
  InputSourceEx src;
  src.setMemoryText(1);
  EXPECT_EQ(r.makeViewer(src.record()), nullptr);  // never a handle
  TextBlock block;
  r.readTextBlock(nullptr, &block);
  r.readTextBlock(nullptr, &block);
  const uint32_t length = block.length;
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(r.getFirst(nullptr, nullptr), -1);
  EXPECT_EQ(r.getCount(nullptr), 0);
  r.seekTextBlock(nullptr, nullptr);  // posts nothing
  const std::vector<std::string> expected = {"WARNING: Null viewer api function called -- makeViewer",
                                             "WARNING: Null viewer api function called -- readTextBlock",
                                             "WARNING: Null viewer api function called -- readTextBlock",
                                             "WARNING: Null viewer api function called -- getFirst",
                                             "WARNING: Null viewer api function called -- getCount"};
  EXPECT_EQ(posted.texts, expected);
}

TEST(ViewerTableTest, NamesAndTypeIds) {
  ViewerTable table;
  ViewerInfo info;
  std::strcpy(info.name, "Format A");
  info.typeId = 210;
  table.registerViewer(info);
  std::strcpy(info.name, "Format B");
  table.registerViewer(info);  // same id: replaces the id entry, both stay listed
  EXPECT_EQ(table.count(), 2);
  EXPECT_STREQ(table.getTypeName(210), "Format B");
  std::strcpy(info.name, "Format C");
  info.typeId = 40;
  table.registerViewer(info);
  EXPECT_STREQ(table.getTypeName(40), "Format C");
  EXPECT_STREQ(table.getTypeName(210), "Format B");
  EXPECT_STREQ(table.getTypeName(232), "Database Record");
  EXPECT_STREQ(table.getTypeName(237), "Eudora Message");
  EXPECT_STREQ(table.getTypeName(0), "");
  EXPECT_STREQ(table.getTypeName(5000), "");
  ASSERT_NE(table.findViewer("format a"), nullptr);
  EXPECT_STREQ(table.findViewer("FORMAT A")->info().name, "Format A");
  EXPECT_EQ(table.findViewer("Format"), nullptr);
}

namespace {

std::vector<int> gTried;
std::vector<int> gFailFirst;  // ids that fail their first build

class TaggedImport : public ImportBase {
 public:
  explicit TaggedImport(int id, int refuse) : id_(id), refuse_(refuse) { setType("Tagged", 250); }
  int32_t getProgress() override { return 0; }
  int readNextBlock() override { return -1; }
  void markHits(CiteTable*) override {}
  int32_t getBlock(TextLine*) override { return 0; }
  void rewind() override {}
  void close() override {}
  int checkHeader() override { return refuse_; }
  void getTitle(XString*) override {}
  int id_;
  int refuse_;
};

template <int Id>
ImportBase* makeTagged(MakeViewerParams* params) {
  const int32_t size = params->structSize;
  EXPECT_EQ(size, static_cast<int32_t>(sizeof(MakeViewerParams)));
  gTried.push_back(Id);
  for (int& f : gFailFirst)
    if (f == Id) {
      f = -1;
      return nullptr;
    }
  return new TaggedImport(Id, Id == 9 ? 1 : 0);
}

template <int Id>
uint16_t scoreOf(lxhInputSource*) {
  return Id >= 100 ? 100 : static_cast<uint16_t>(Id * 10);
}

void registerTagged(ViewerTable& table, lxhMakeImportFn make, lxhRecognizeFn rec) {
  ViewerInfo info;
  std::strcpy(info.name, "Tagged");
  info.flags = ViewerInfo::kMakesImport;
  info.makeImport = make;
  info.recognize = rec;
  table.registerViewer(info);
}

int chosen(ViewerTable& table) {
  InputSourceEx src;
  std::memcpy(src.setMemoryText(4), "text", 4);
  src.setName("/d/doc.txt");
  ImportBase* made = table.makeImport(src.record(), nullptr, nullptr);
  const int id = made ? static_cast<TaggedImport*>(made)->id_ : -1;
  if (made) {
    const uint16_t typeId = made->importInfo().fileInfo.typeId;
    EXPECT_EQ(typeId, 250);
    EXPECT_STREQ(made->importInfo().fileInfo.name, "/d/doc.txt");
  }
  delete made;
  return id;
}

}  // namespace

TEST(ViewerTableTest, ImporterChoice) {
  {  // a 100 is tried at once, before a later-walked higher candidate phase
    ViewerTable table;
    registerTagged(table, &makeTagged<100>, &scoreOf<100>);
    registerTagged(table, &makeTagged<5>, &scoreOf<5>);  // newest, walked first
    gTried.clear();
    gFailFirst.clear();
    EXPECT_EQ(chosen(table), 100);
    EXPECT_EQ(gTried, std::vector<int>({100}));
  }
  {  // a failed 100 is retried from the list before the lower score
    ViewerTable table;
    registerTagged(table, &makeTagged<5>, &scoreOf<5>);
    registerTagged(table, &makeTagged<100>, &scoreOf<100>);
    gTried.clear();
    gFailFirst = {100};
    EXPECT_EQ(chosen(table), 100);
    EXPECT_EQ(gTried, std::vector<int>({100, 100}));
  }
  {  // ties go to the newest record; scores below 100 wait for the list
    ViewerTable table;
    registerTagged(table, &makeTagged<3>, &scoreOf<3>);
    registerTagged(table, &makeTagged<4>, &scoreOf<4>);
    registerTagged(table, &makeTagged<104>, &scoreOf<4>);  // scores 40 too, newest
    gTried.clear();
    gFailFirst.clear();
    EXPECT_EQ(chosen(table), 104);
    EXPECT_EQ(gTried, std::vector<int>({104}));
  }
  {  // a refusing checkHeader passes to the next candidate; nothing left: null
    ViewerTable table;
    registerTagged(table, &makeTagged<2>, &scoreOf<2>);
    registerTagged(table, &makeTagged<9>, &scoreOf<9>);
    gTried.clear();
    gFailFirst = {2};
    EXPECT_EQ(chosen(table), -1);
    EXPECT_EQ(gTried, std::vector<int>({9, 2}));
  }
}

TEST(ViewerTableTest, ExportRegistersInTheEngineTable) {
  const int before = ViewerTable::instance().count();
  ViewerInfo info;
  std::strcpy(info.name, "Exported Test Format");
  _lxhRegisterViewer(&info);
  EXPECT_EQ(ViewerTable::instance().count(), before + 1);
  EXPECT_NE(ViewerTable::instance().findViewer("exported test format"), nullptr);
}
