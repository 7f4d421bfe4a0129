#include "IMPORT/import_word_perfect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_link.h"
#include "IMPORT/wp_char_map.h"
#include "OBJECTS/xstring.h"
#include "support/builtin_viewers_once.h"
#include "support/document_text.h"
#include "support/memory_document.h"
#include "support/temp_dir.h"
#include "support/wp_writer.h"

namespace {

using lxtest::Wp5Writer;

struct Wp5Document : lxtest::MemoryDocument<ImportWordPerfect> {
  explicit Wp5Document(const std::string& bytes, bool ignoreSummaries = false)
      : MemoryDocument(bytes, ignoreSummaries) {}
};

TEST(ImportWordPerfectTest, TextAttributesAndExtendedCharacters) {
  wpCharMap().setDefaults();
  Wp5Writer w;
  w.text("Plain ").attribute(12, true).text("bold").attribute(12, false).text(" and ");
  w.extended(1, 23).text(" ").extended(2, 1).text(" end").newLine().text("Second\x0Bline");
  Wp5Document doc(w.bytes());
  ASSERT_EQ(doc.header(), 0);
  const std::string expected = std::string("Plain bold and ") + static_cast<char>(wpCharMap().lookup(1, 23)) + " ? end";
  EXPECT_EQ(doc.lines(), (std::vector<std::string>{expected, "Second line"}));
  // The bold span is marked in the line's codes.
  doc.importer().rewind();
  ASSERT_NE(doc.importer().readNextBlock(), -1);
  const std::string raw(doc.importer().format().line().text,
                        static_cast<size_t>(doc.importer().format().line().length));
  EXPECT_NE(raw.find("\x07"
                     "bold"
                     "\x0F"),
            std::string::npos);
}

TEST(ImportWordPerfectTest, HeaderChecks) {
  const std::string good = Wp5Writer(0).text("x").bytes();
  struct Case {
    const char* what;
    size_t at;
    char value;
  } cases[] = {{"signature", 1, 'w'},
               {"product", 8, 2},
               {"file type", 9, 11},
               {"major version", 10, 2},
               {"area past the end", 7, 0x40}};
  for (const Case& c : cases) {
    std::string bytes = good;
    bytes[c.at] = c.value;
    Wp5Document doc(bytes);
    EXPECT_EQ(doc.header(), -1) << c.what;
    EXPECT_EQ(recognizeWordPerfect(nullptr), 0);
  }
  EXPECT_EQ(Wp5Document(good).header(), 0);
  EXPECT_EQ(Wp5Document(good.substr(0, 12)).header(), -1);
}

TEST(ImportWordPerfectTest, Summaries) {
  const std::vector<std::string> fields = {
      "Jun 3, 1991", "Harbour report",         "Memo",   "Tides",       "Ada Quill",
      "Bo",          "First line of comments", "Acct 7", "tide harbour"};
  // 5.0 has no summary; 5.1 has one unless it is ignored.
  EXPECT_EQ(Wp5Document(Wp5Writer(0).summary(fields).text("Body").bytes()).lines(), (std::vector<std::string>{"Body"}));
  EXPECT_EQ(Wp5Document(Wp5Writer(1).summary(fields).text("Body").bytes(), true).lines(),
            (std::vector<std::string>{"Body"}));
  const std::vector<std::string> lines = Wp5Document(Wp5Writer(1).summary(fields).text("Body").bytes()).lines();
  const std::vector<std::string> expected = {"WordPerfect Document Summary:",
                                             "Creation date: " + fields[0],
                                             "Description:   " + fields[1],
                                             "Type:          " + fields[2],
                                             "Subject:       " + fields[3],
                                             "Author:        " + fields[4],
                                             "Typist:        " + fields[5],
                                             "Comments:",
                                             fields[6],
                                             "Account:       " + fields[7],
                                             "Keywords:      " + fields[8],
                                             "End Document Summary",
                                             "Body"};
  EXPECT_EQ(lines, expected);
  // A packet one byte short of the third field's end keeps the first two.
  const std::vector<std::string> shortLines =
      Wp5Document(Wp5Writer(1).summary(fields, 26 + 68 + 20).text("Body").bytes()).lines();
  EXPECT_EQ(shortLines, (std::vector<std::string>{"WordPerfect Document Summary:", "Creation date: " + fields[0],
                                                  "Description:   " + fields[1], "End Document Summary", "Body"}));
  // A field that fills its whole size ends at its last byte.
  std::vector<std::string> full = fields;
  full[2] = std::string(21, 'T');
  const std::vector<std::string> fullLines = Wp5Document(Wp5Writer(1).summary(full).text("Body").bytes()).lines();
  ASSERT_GT(fullLines.size(), 4u);
  EXPECT_EQ(fullLines[3], "Type:          " + full[2]);
  EXPECT_EQ(fullLines[4], "Subject:       " + full[3]);
}

TEST(ImportWordPerfectTest, APacketChainPointingPastTheFileEnds) {
  // The index block's link to the next block (bytes 22-25) pointing past
  // the end, up to the largest position: no summary, the text is read.
  const std::string sound = Wp5Writer(1).text("Body").bytes();
  ASSERT_EQ(Wp5Document(sound).lines(), (std::vector<std::string>{"Body"}));
  for (const uint32_t next : {static_cast<uint32_t>(sound.size()), 0x7FFFFFF7u, 0x7FFFFFFEu, 0x7FFFFFFFu}) {
    SCOPED_TRACE(next);
    std::string bytes = sound;
    for (int i = 0; i < 4; ++i) bytes[22 + static_cast<size_t>(i)] = static_cast<char>(next >> (8 * i));
    EXPECT_EQ(Wp5Document(bytes).lines(), (std::vector<std::string>{"Body"}));
  }
}

TEST(ImportWordPerfectTest, NotesAndComments) {
  struct Case {
    int flags;
    const char* label;
  } cases[] = {{0x21, "C"}, {0x22, "CC"}, {0, "3"}};
  for (const Case& c : cases) {
    Wp5Writer w;
    w.text("Before").footnote(3, c.flags, "tide note").text("after");
    EXPECT_EQ(Wp5Document(w.bytes()).lines(),
              (std::vector<std::string>{"Before", std::string("[Footnote ") + c.label + ": tide note]", "after"}))
        << c.flags;
  }
  Wp5Writer w;
  w.text("A").endnote(2, 0, "end text").comment("a remark").text("B");
  EXPECT_EQ(Wp5Document(w.bytes()).lines(),
            (std::vector<std::string>{"A", "[Endnote 2: end text]", "[Comment: a remark]", "B"}));
}

TEST(ImportWordPerfectTest, NoBookmarkInsideANote) {
  // A long note: it fills several lines, none of which may be a bookmark.
  std::string note;
  for (int i = 0; i < 150; ++i) note += "word" + std::to_string(i) + " ";
  Wp5Writer w;
  w.text("Start line").newLine().footnote(1, 0, note).text("After the note").newLine().text("Last");
  Wp5Document doc(w.bytes());
  int inside = 0;
  WordMapEntry mark;
  while (doc.importer().readNextBlock() != -1) {
    const std::string s = lxtest::trimmedText(doc.importer().format().line());
    // Every line of the note but its last, which ends with the bracket.
    const bool inNote = s.find("word") != std::string::npos && s.find(']') == std::string::npos;
    if (inNote) {
      ++inside;
      EXPECT_EQ(doc.importer().getBookmark(&mark), -1) << s;
    }
    if (s == "Last") {
      EXPECT_EQ(doc.importer().getBookmark(&mark), 0);
    }
  }
  EXPECT_GT(inside, 1);
}

TEST(ImportWordPerfectTest, DamageEndsTheDocumentWithAnException) {
  const std::string prefix = Wp5Writer(0).text("Good text ").bytes();
  const std::string mismatch = [] {
    std::string f = Wp5Writer::functionBytes(0xD9, 2, std::string(3, '\0') + "remark");
    f[f.size() - 2] = 3;  // the trailer's sub-code
    return f;
  }();
  struct Case {
    const char* what;
    std::string tail;
    int code;
  } cases[] = {
      {"past the end", std::string("\xD9\x02\xF0\x00", 4) + "short", 638},
      {"length 0", std::string("\xD9\x02\x00\x00", 4) + "more text", 642},
      {"length 3", std::string("\xD9\x02\x03\x00", 4) + "more text", 642},
      {"trailer differs", mismatch + "more text", 662},
  };
  for (const Case& c : cases) {
    Wp5Document doc(prefix + c.tail);
    ASSERT_EQ(doc.header(), 0) << c.what;
    std::string message;
    try {
      while (doc.importer().readNextBlock() != -1) {
      }
    } catch (const ImportFileException& e) {
      message = e.message();
    }
    EXPECT_NE(message.find("Damaged WordPerfect file detected (code = " + std::to_string(c.code) + " file = "),
              std::string::npos)
        << c.what << ": " << message;
    // Every later read ends at once.
    EXPECT_EQ(doc.importer().readNextBlock(), -1) << c.what;
  }
}

TEST(ImportWordPerfectTest, EncryptedFilesAreReportedUnreadable) {
  lxtest::TempDir dir;
  lxtest::registerBuiltInViewersOnce();
  const std::string path = dir.write("secret.wp5", Wp5Writer(1).key(0x1234).text("cipher words").bytes());
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), ImportWordPerfect::kTypeId);
  TextLine line;
  try {
    f.readBlock(&line);
    ADD_FAILURE() << "read an encrypted file";
  } catch (const ImportFileException& e) {
    EXPECT_STREQ(e.message(), "WordPerfect file is encrypted");
  }
}

TEST(ImportWordPerfectTest, GraphicsBoxIsALinkToTheObjectsBytes) {
  const std::string picture = "\xFFWPC-picture-bytes";
  const std::string other = "second object";
  struct Case {
    int content;
    const char* fileName;
    const char* type;
  } cases[] = {{0x80, "HARBOUR.WPG", "WPG-5"}, {0x82, "x", "TIF"}, {0x01, "CHART.LOTUS", "LOT"}, {0x01, "NODOT", ""}};
  for (const Case& c : cases) {
    Wp5Writer w(1);
    w.addObject(other);
    const int number = w.addObject(picture);
    w.text("Above").graphicsBox(number, c.content, c.fileName).text("Below");
    Wp5Document doc(w.bytes());
    std::vector<std::string> raws;
    while (doc.importer().readNextBlock() != -1) {
      const TextLine& line = doc.importer().format().line();
      raws.emplace_back(line.text, static_cast<size_t>(line.length));
    }
    const std::string* found = nullptr;
    for (const std::string& r : raws)
      if (r.find("*G") != std::string::npos) found = &r;
    ASSERT_NE(found, nullptr) << c.fileName;
    TextLink link;
    const size_t at = found->find("*G");
    link.parse(found->substr(at, found->find('\x03', at) - at).c_str());
    ASSERT_TRUE(link.isComposite());
    std::string record = link.fileName.text();
    const std::vector<std::string> parts = [&] {
      std::vector<std::string> out;
      size_t from = 0;
      for (size_t mark; (mark = record.find('\x1f', from)) != std::string::npos; from = mark + 1)
        out.push_back(record.substr(from, mark - from));
      out.push_back(record.substr(from));
      return out;
    }();
    ASSERT_EQ(parts.size(), 4u) << record;
    EXPECT_EQ(parts[1], std::to_string(w.objectOffset(number)));
    EXPECT_EQ(parts[2], std::to_string(picture.size()));
    EXPECT_EQ(parts[3], c.type);
    EXPECT_EQ(w.bytes().substr(w.objectOffset(number), picture.size()), picture);
  }
  // 5.0 shows no links; an object number out of range neither.
  for (int minor : {0, 1}) {
    Wp5Writer w(minor);
    w.addObject(picture);
    w.text("Above").graphicsBox(minor == 0 ? 0 : 5, 0x80, "A.WPG").text("Below");
    Wp5Document doc(w.bytes());
    EXPECT_EQ(doc.lines(), (std::vector<std::string>{"AboveBelow"})) << minor;
  }
}

}  // namespace

namespace {

// The words of a text (runs of letters and digits), sorted.
std::vector<std::string> sortedWords(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string erased(std::string text, const std::regex& pattern) { return std::regex_replace(text, pattern, " "); }

// Files the writer made, checked against what another reader gives of them.
TEST(ImportWordPerfectTest, WriterFilesReadAsAnotherReaderReadsThem) {
  lxtest::registerBuiltInViewersOnce();
  struct Case {
    const char* name;
    std::string written;
    uint16_t typeId;
  } cases[] = {{"harbour.wp5", lxtest::sampleWp5(), ImportWordPerfect::kTypeId},
               {"harbour.wpd", lxtest::sampleWp6(), 220}};
  for (const Case& c : cases) {
    const std::string path = lxtest::dataPath(std::string("wordperfect/") + c.name);
    EXPECT_EQ(lxtest::readFile(path), c.written) << c.name << ": the writer has drifted from the committed file";
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << c.name;
    EXPECT_EQ(f.getTypeId(), c.typeId);
    const std::string ours = lxtest::documentText(f);
    const std::string theirs = lxtest::readFile(path + ".txt");
    ASSERT_FALSE(theirs.empty()) << c.name;
    EXPECT_EQ(sortedWords(erased(ours, std::regex(R"(\[(Footnote \d+|Header A):)"))),
              sortedWords(erased(theirs, std::regex(R"(\[\d+\])"))))
        << c.name << "\n"
        << ours;
  }
}

}  // namespace

namespace {

// A graphics box whose object is itself a document: its link opens it.
TEST(ImportWordPerfectTest, GraphicsBoxLinkOpensTheObject) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  Wp5Writer w(1);
  const int number = w.addObject(Wp5Writer(0).text("inner harbour chart").bytes());
  w.text("Above").graphicsBox(number, 0x01, "CHART.WP").text("Below");
  const std::string path = dir.write("outer.wp5", w.bytes());
  ImportFile outer(nullptr);
  ASSERT_EQ(outer.open(path.c_str()), 0);
  std::string hidden;
  TextLine line;
  while (outer.readBlock(&line) != -1) {
    const std::string raw(line.text, static_cast<size_t>(line.length));
    const size_t at = raw.find("*G");
    if (at != std::string::npos) hidden = raw.substr(at, raw.find('\x03', at) - at);
  }
  ASSERT_FALSE(hidden.empty());
  TextLink link;
  link.parse(hidden.c_str());
  ImportFile object(nullptr);
  ASSERT_EQ(object.openLink(&link), 0) << object.errorText().text();
  EXPECT_EQ(object.getTypeId(), ImportWordPerfect::kTypeId);
  std::string text;
  while (object.readBlock(&line) != -1) text += lxtest::trimmedText(line);
  EXPECT_EQ(text, "inner harbour chart");
}

}  // namespace
