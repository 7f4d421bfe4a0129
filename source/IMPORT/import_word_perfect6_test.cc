#include "IMPORT/import_word_perfect6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/wp_char_map.h"
#include "OBJECTS/country.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/memory_document.h"
#include "support/temp_dir.h"
#include "support/wp_writer.h"

namespace {

using lxtest::Wp6Writer;

using Wp6Document = lxtest::MemoryDocument<ImportWordPerfect6>;

std::string sharpS() { return std::string(1, static_cast<char>(wpCharMap().lookup(1, 23))); }

TEST(ImportWordPerfect6Test, SingleBytesAndExtendedCharacters) {
  wpCharMap().setDefaults();
  Wp6Writer w;
  w.raw(
       "stra\x20"
       "e\x80"
       "two")
      .newLine()
      .text("bold ")
      .fixed(0xF2, "\x0C\xF2")
      .text("on")
      .fixed(0xF3, "\x0C\xF3");
  w.text(" ").extended(1, 41).text(" ").extended(2, 1).newLine().raw("\x8Dx\x8E\x80y\x84z");
  Wp6Document doc(w.bytes());
  ASSERT_EQ(doc.header(), 0);
  EXPECT_EQ(doc.lines(),
            (std::vector<std::string>{"stra" + sharpS() + "e two",
                                      "bold on " + std::string(1, static_cast<char>(wpCharMap().lookup(1, 41))) + " ?",
                                      "[x] y-z"}));
}

TEST(ImportWordPerfect6Test, HeaderAndVersion) {
  EXPECT_EQ(Wp6Document(Wp6Writer(0).text("x").bytes()).header(), 0);
  EXPECT_EQ(Wp6Document(Wp6Writer(9).text("x").bytes()).header(), 0);
  EXPECT_EQ(Wp6Document(Wp6Writer(10).text("x").bytes()).header(), -1);  // version 70
  std::string bytes = Wp6Writer(0).text("x").bytes();
  bytes[16] = 3;  // entry 0's flags
  EXPECT_EQ(Wp6Document(bytes).header(), -1);
  EXPECT_EQ(Wp6Document(bytes.substr(0, 10)).header(), -1);
}

TEST(ImportWordPerfect6Test, SummaryEntries) {
  Wp6Writer w;
  w.summaryEntry(1, "", "Short abstract").summaryEntry(0, "Custom", "own value");
  w.summaryDate(14, 1994, 3, 5, 13, 7, 9).text("Body");
  char date[Country::kTextSize], time[Country::kTextSize];
  theCountry().formatDate(date, 3, 5, 1994);
  theCountry().formatTime(time, 13, 7, 9);
  auto padded = [](std::string s) {
    s.resize(20, ' ');
    return s;
  };
  EXPECT_EQ(Wp6Document(w.bytes()).lines(),
            (std::vector<std::string>{padded("Abstract: ") + "Short abstract", padded("Custom: ") + "own value",
                                      padded("Creation Date: ") + date + " " + time, "Body"}));
  // An entry longer than 200 characters keeps every one.
  const std::string longValue(600, 'v');
  const std::vector<std::string> lines =
      Wp6Document(Wp6Writer().summaryEntry(26, "", longValue).text("B").bytes()).lines();
  std::string all;
  for (const std::string& l : lines) all += l;
  EXPECT_EQ(std::count(all.begin(), all.end(), 'v'), 600);
}

TEST(ImportWordPerfect6Test, SubDocumentsNestAndTheEleventhIsABlank) {
  Wp6Writer w;
  const int inner = w.subDocument(Wp6Writer::textBytes("inner words"));
  const int outer = w.subDocument(Wp6Writer::textBytes("note ") + Wp6Writer::functionBytes(0xD4, 0x1D, "", {inner}) +
                                  Wp6Writer::textBytes(" more"));
  w.text("Before").showSubDocument(0xD700, outer).text("After");
  const std::string text = Wp6Document(w.bytes()).text();
  const size_t note = text.find("[Footnote:"), comment = text.find("[Comment:"), innerEnd = text.find("inner words]");
  const size_t more = text.find("more]"), after = text.find("After");
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_TRUE(note < comment && comment < innerEnd && innerEnd < more && more < after) << text;
  EXPECT_LT(text.find("Before"), note);

  // A chain of eleven: the last is shown as a blank, its text left out.
  Wp6Writer chain;
  int next = chain.subDocument("deepest");
  for (int level = 10; level >= 1; --level)
    next = chain.subDocument(Wp6Writer::textBytes("L" + std::to_string(level) + " ") +
                             Wp6Writer::functionBytes(0xD6, 0x00, "", {next}));
  chain.text("Top").showSubDocument(0xD600, next);
  const std::string deep = Wp6Document(chain.bytes()).text();
  size_t labels = 0;
  for (size_t at = 0; (at = deep.find("[Header A:", at)) != std::string::npos; ++at) ++labels;
  EXPECT_EQ(labels, 10u) << deep;
  EXPECT_EQ(deep.find("deepest"), std::string::npos) << deep;
  EXPECT_NE(deep.find("L10"), std::string::npos);
}

TEST(ImportWordPerfect6Test, NoBookmarkInASubDocumentAndProgressFrozenThere) {
  std::string note;
  for (int i = 0; i < 150; ++i) note += "word" + std::to_string(i) + " ";
  Wp6Writer w;
  const int packet = w.subDocument(Wp6Writer::textBytes(note));
  w.text("Start").newLine().showSubDocument(0xD700, packet).text("Tail").newLine().text("Last");
  Wp6Document doc(w.bytes());
  WordMapEntry mark;
  int inside = 0;
  int32_t frozen = -1;
  while (doc.importer().readNextBlock() != -1) {
    const std::string s = lxtest::trimmedText(doc.importer().format().line());
    if (s.find("word") != std::string::npos && s.find(']') == std::string::npos) {
      ++inside;
      EXPECT_EQ(doc.importer().getBookmark(&mark), -1) << s;
      if (frozen < 0) frozen = doc.importer().getProgress();
      EXPECT_EQ(doc.importer().getProgress(), frozen);
    }
    if (s == "Last") {
      EXPECT_EQ(doc.importer().getBookmark(&mark), 0);
    }
  }
  EXPECT_GT(inside, 1);
}

TEST(ImportWordPerfect6Test, DamagedFunctions) {
  const std::string good = Wp6Writer::functionBytes(0xD4, 0x10, "abc");
  std::string mismatch = good;
  mismatch[mismatch.size() - 1] = static_cast<char>(0xD5);
  const std::string tooShort("\xD4\x10\x05\x00\x00", 5);
  struct Case {
    const char* what;
    std::string function;
  } cases[] = {{"trailer differs", mismatch}, {"shorter than its fixed part", tooShort + "more text"}};
  for (const Case& c : cases) {
    Wp6Document doc(Wp6Writer().text("Good ").raw(c.function).text("rest").bytes());
    ASSERT_EQ(doc.header(), 0);
    std::string message;
    try {
      doc.lines();
    } catch (const ImportFileException& e) {
      message = e.message();
    }
    EXPECT_EQ(message, "WordPerfect file is damaged (RV)") << c.what;
  }
  // Over 512 bytes a function is taken without its trailer.
  std::string big = Wp6Writer::functionBytes(0xD4, 0x10, std::string(600, 'q'));
  big[big.size() - 1] = 0;
  EXPECT_EQ(Wp6Document(Wp6Writer().text("Good ").raw(big).text("rest").bytes()).lines(),
            (std::vector<std::string>{"Good rest"}));
}

std::string tabSet(const std::vector<int>& positions) {
  std::string t(154, '\0');
  t[3] = static_cast<char>(positions.size());
  for (size_t i = 0; i < positions.size() && 4 + 3 * i + 3 <= t.size(); ++i) {
    t[4 + 3 * i + 1] = static_cast<char>(positions[i] & 0xFF);
    t[4 + 3 * i + 2] = static_cast<char>((positions[i] >> 8) & 0xFF);
  }
  return t;
}

TEST(ImportWordPerfect6Test, TabStopsMarginAndJustification) {
  std::vector<int> positions;
  for (int i = 1; i <= 40; ++i) positions.push_back(240 * i);
  Wp6Writer w;
  std::string margin;
  lxtest::putShort(margin, 1440);
  w.function(0xD3, 0x04, tabSet(positions)).function(0xD2, 0x00, margin).text("x");
  Wp6Document doc(w.bytes());
  ASSERT_NE(doc.importer().readNextBlock(), -1);
  const TextFormat& f = doc.importer().format();
  ASSERT_EQ(f.tabCount, 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(f.tabStops[i], positions[static_cast<size_t>(i)] / 120) << i;
  EXPECT_EQ(f.getLeftMargin(), 1440 / 120);

  // Right justification moves a short line to the right; full stays left.
  auto indentWith = [](int justification) {
    Wp6Writer j;
    j.function(0xD3, 0x05, std::string(1, static_cast<char>(justification))).text("short").newLine();
    Wp6Document d(j.bytes());
    for (;;) {
      if (d.importer().readNextBlock() == -1) return -1;
      if (lxtest::trimmedText(d.importer().format().line()) == "short")
        return static_cast<int>(d.importer().format().line().indent);
    }
  };
  EXPECT_EQ(indentWith(1), indentWith(0));
  EXPECT_GT(indentWith(3), indentWith(1));
}

TEST(ImportWordPerfect6Test, CharacterTablePacketChangesCodesUpToThirtyTwo) {
  Wp6Writer w;
  // Codes 30-34: 30 and 31 become set 1 code 41, 32 set 1 code 23 stays a
  // mapping, 33 and 34 are not table codes.
  w.characterTable(30, 34, {{1, 41}, {1, 41}, {1, 41}, {1, 65}, {1, 65}});
  w.raw("\x1E\x1F\x20\x21");
  const std::string e(1, static_cast<char>(wpCharMap().lookup(1, 41)));
  EXPECT_EQ(Wp6Document(w.bytes()).lines(), (std::vector<std::string>{e + e + e + "!"}));
}

TEST(ImportWordPerfect6Test, EmbeddedAndEncryptedFilesThroughTheRegistry) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  const std::string plain = Wp6Writer().text("embedded harbour words").bytes();
  std::string embedded;
  lxtest::putLong(embedded, static_cast<uint32_t>(plain.size()));
  embedded += plain + "trailing bytes of the outer stream";
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t typeId;
    const char* text;
  } cases[] = {{"plain.wpd", plain, ImportWordPerfect6::kTypeId, "embedded harbour words"},
               {"inner.bin", embedded, ImportWordPerfect6::kTypeId, "embedded harbour words"}};
  for (const Case& c : cases) {
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(dir.write(c.name, c.bytes).c_str()), 0) << c.name;
    EXPECT_EQ(f.getTypeId(), c.typeId) << c.name;
    std::string text;
    TextLine line;
    while (f.readBlock(&line) != -1) text += lxtest::trimmedText(line);
    EXPECT_EQ(text, c.text) << c.name;
  }
  // A length past the stream's end is no embedded document.
  std::string cut = embedded.substr(0, 4 + plain.size() - 1);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(dir.write("cut.bin", cut).c_str()), 0);
  EXPECT_NE(f.getTypeId(), ImportWordPerfect6::kTypeId);

  ImportFile secret(nullptr);
  ASSERT_EQ(secret.open(dir.write("secret.wpd", Wp6Writer().key(77).text("cipher").bytes()).c_str()), 0);
  EXPECT_EQ(secret.getTypeId(), ImportWordPerfect6::kTypeId);
  TextLine line;
  EXPECT_THROW(secret.readBlock(&line), ImportFileException);
}

}  // namespace
