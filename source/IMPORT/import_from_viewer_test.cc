/*
 * Runs the viewer importers against scripted viewers: callbacks set in a ViewerInfo play back
 * strings from a struct, so a test can choose blocks, positions and file information and inspect
 * the seeks that come back. lines() and rawLines() read an importer to its end, the first through
 * getText and the second with the control codes kept. Plain output, rewinding and bookmarks come
 * first, then RTF output compared with RTF files and the choice of type and names. The last tests
 * open real files from a temporary directory through the built-in formats.
 */
#include "IMPORT/import_from_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "API/file_info.h"
#include "API/text_block.h"
#include "API/viewer_info.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_rtf.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_from_viewer.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/viewer_table.h"
#include "IMPORT/word_reader.h"
#include "IO/word_map.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/word_buf.h"
#include "support/temp_dir.h"

namespace {

// A viewer that hands out fixed blocks; block i carries position word 0 =
// 100 * i and, from the second block on, word 1 = i.
struct Script {
  Script() = default;
  explicit Script(std::vector<std::string> b) : blocks(std::move(b)) {}
  std::vector<std::string> blocks;
  // Index of the block that the next read hands out; a seek moves it.
  size_t next = 0;
  // The positions passed to seekScript, in order, including the seeks that a rewind causes.
  std::vector<TextPosition> seeks;
};

// Makes no handle, because most tests give their Script to InputFromViewer themselves, and the
// callbacks get it back as h.
void* makeNothing(lxhInputSource*) { return nullptr; }
// Nothing to free: a Script here is a local of its test, a member or a global.
void destroyScript(void*) {}
// Past the last block the length stays 0, which ends the output, and the cleared position keeps
// that empty block from becoming a word-map entry.
void readScript(void* h, TextBlock* block) {
  auto* s = static_cast<Script*>(h);
  block->length = 0;
  block->position.clear();
  if (s->next >= s->blocks.size()) return;
  const std::string& text = s->blocks[s->next];
  std::memcpy(block->buffer, text.data(), text.size());
  block->length = static_cast<uint32_t>(text.size());
  block->position.words[0] = static_cast<uint32_t>(100 * s->next);
  block->position.words[1] = static_cast<uint32_t>(s->next);
  // Without this mark newBlock would ignore the block. The first block has it too, although its
  // position word 0 is 0.
  block->position.byte = 1;
  ++s->next;
  // next has already moved on, so a script of two blocks reports 500 and then 1000.
  block->progress = static_cast<uint32_t>(1000 * s->next / s->blocks.size());
}
void seekScript(void* h, TextPosition* p) {
  auto* s = static_cast<Script*>(h);
  s->seeks.push_back(*p);
  // Reverses the numbering of readScript: position 200 leads to block 2, the third one.
  s->next = p->words[0] / 100;
}
void infoScript(void*, FileInfo* info) { info->size = 1000; }

ViewerInfo scriptInfo(uint16_t typeId, uint32_t flags) {
  ViewerInfo info;
  std::strcpy(info.name, "Script Viewer");
  info.typeId = typeId;
  info.flags = flags;
  info.makeViewer = &makeNothing;
  info.destroyViewer = &destroyScript;
  info.readTextBlock = &readScript;
  info.seekTextBlock = &seekScript;
  info.getFileInfo = &infoScript;
  // Script texts have to stay within this size, since readScript copies a whole text into one
  // block.
  info.textBlockSize = 256;
  return info;
}

// Each line is copied out before the next read, because the importer lays out the next line in the
// same format object.
std::vector<std::string> lines(ImportText& importer) {
  std::vector<std::string> out;
  while (importer.readNextBlock() != -1) {
    XString t(2048);
    importer.format().line().getText(t);
    out.emplace_back(t.text());
  }
  return out;
}

// The built-in formats go into one table shared by the whole program, while the fixture's SetUp
// runs before every test, so the flag keeps them from being registered twice.
void registerOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  registerBuiltInViewers();
}

TEST(ImportFromViewerTest, CharacterModeFollowsTheViewerFlags) {
  EXPECT_EQ(ImportFromViewer::charModeFor(ViewerInfo::kCharMode0), 0);
  EXPECT_EQ(ImportFromViewer::charModeFor(ViewerInfo::kCharMode2), 2);
  EXPECT_EQ(ImportFromViewer::charModeFor(0), 1);
  // Mode 1 maps byte 0x82 from the OEM page; modes 0 and 2 keep it.
  const char oem = static_cast<char>(0x82);
  // If the mapping left this byte alone, the three modes would look the same and the loop below
  // would prove nothing.
  ASSERT_NE(oemToAnsiChar(oem), oem);
  for (int mode : {0, 1, 2}) {
    ViewerRecord record(scriptInfo(240, 0));
    Script s({std::string("a") + oem + "b\n"});
    // The importer takes over the input, but the record and the script stay with the test; both
    // are declared earlier and so outlive it.
    ImportFromViewer importer(&record, new InputFromViewer(&record, &s), mode);
    ASSERT_EQ(importer.readNextBlock(), 0) << mode;
    const TextLine& line = importer.format().line();
    const char want = mode == 1 ? oemToAnsiChar(oem) : oem;
    EXPECT_EQ(std::string(line.text, 3), std::string("a") + want + "b") << mode;
  }
}

TEST(ImportFromViewerTest, TextNulsControlsAndTheEnd) {
  ViewerRecord record(scriptInfo(240, ViewerInfo::kCharMode0));
  // The length 8 is given because a bare literal would end at the NUL: three letters, the NUL,
  // three letters and the line feed.
  Script s({std::string("one\0two\n", 8), std::string("x\x05y\n")});
  ImportFromViewer importer(&record, new InputFromViewer(&record, &s), 0);
  EXPECT_STREQ(importer.importInfo().fileInfo.typeName, "Script Viewer");
  EXPECT_EQ(importer.getTypeId(), 240);
  // A NUL inside the output is a blank; another control code is escaped text.
  EXPECT_EQ(lines(importer), (std::vector<std::string>{"one two", "x\x05y"}));
  // Reading on after the end gives -1 again and does not start the text over.
  EXPECT_EQ(importer.readNextBlock(), -1);
  EXPECT_EQ(importer.getProgress(), 1000);

  // A viewer without blocks ends the text at the first read, with no empty line before it.
  Script empty;
  ImportFromViewer none(&record, new InputFromViewer(&record, &empty), 0);
  EXPECT_EQ(none.readNextBlock(), -1);
}

TEST(ImportFromViewerTest, RewindRestartsTheViewer) {
  ViewerRecord record(scriptInfo(240, ViewerInfo::kCharMode0));
  Script s({"alpha\n", "beta\n"});
  ImportFromViewer importer(&record, new InputFromViewer(&record, &s), 0);
  const std::vector<std::string> first = lines(importer);
  EXPECT_EQ(first, (std::vector<std::string>{"alpha", "beta"}));
  importer.rewind();
  EXPECT_EQ(lines(importer), first);
  ASSERT_FALSE(s.seeks.empty());
  const uint32_t offset = s.seeks.back().words[0];  // packed record: copy first
  // The rewind reaches the viewer as a seek to position 0, which sets next back to the first
  // block.
  EXPECT_EQ(offset, 0u);
}

TEST(ImportFromViewerTest, PositionedBlocksBecomeBookmarksThatSeekTheViewer) {
  // Type 227 keeps an entry for every positioned block.
  ViewerRecord record(scriptInfo(227, ViewerInfo::kCharMode0));
  Script s({"red green\n", "blue\n", "cyan magenta\n"});
  ImportFromViewer importer(&record, new InputFromViewer(&record, &s), 0);
  WordMapEntry plain;
  EXPECT_EQ(importer.getBookmark(&plain), -1);
  ASSERT_EQ(lines(importer).size(), 3u);
  WordMap* map = importer.getWordMap();
  ASSERT_NE(map, nullptr);
  // There may be more than three entries, but entry 2 has to be the one made for the third block.
  ASSERT_GE(map->count(), 3);
  const WordMapEntry first = map->entry(0);
  const WordMapEntry third = map->entry(2);
  // The third block has index 2, so readScript gave it word 0 = 100 * 2.
  EXPECT_EQ(third.inputOffset, 200u);
  EXPECT_EQ(third.wordNumber, 3u);  // red green blue

  WordMapEntry target = third;
  importer.gotoBookmark(&target);
  ASSERT_FALSE(s.seeks.empty());
  const uint32_t offset = s.seeks.back().words[0];  // packed record: copy first
  const uint32_t data = s.seeks.back().words[1];
  EXPECT_EQ(offset, 200u);
  // Word 1 travels through the entry's reserved bytes: newBlock packs it there and gotoBookmark
  // unpacks it for the seek.
  EXPECT_EQ(data, 2u);  // the block's own position data
  ASSERT_EQ(importer.readNextBlock(), 0);
  XString t(256);
  importer.format().line().getText(t);
  EXPECT_STREQ(t.text(), "cyan magenta");
  // Two blocks were skipped, yet the count goes on from the three words before this block, because
  // the bookmark restored the counters.
  EXPECT_EQ(importer.format().line().firstWord, 3u);

  // The first block carries no offset: the bookmark only restores counters.
  WordMapEntry start = first;  // copied: rewinding starts a new word map
  importer.gotoBookmark(&start);
  // The first entry's offset is 100 * 0 = 0, so no seek to a block is made; the rewind alone
  // brings the text back to its first line.
  EXPECT_EQ(lines(importer).front(), "red green");
}

// Global because the table calls makeViewer itself, and that callback has no test object from
// which to reach a script.
Script gTableScript;
void* makeTableScript(lxhInputSource*) {
  // A fresh script for each viewer made, so the second round of the loop starts at the first block
  // again.
  gTableScript = Script({"from the table\n"});
  return &gTableScript;
}
// Claims whatever source it is shown, so the table has to choose the scripted viewer.
uint16_t claimAll(lxhInputSource*) { return 100; }

TEST(ImportFromViewerTest, TableBuildsTheReaderThatTheViewerFlagsAsk) {
  InputSourceEx src;
  // Differs from the script's line, so the last check shows that the text came from the viewer and
  // not from the source.
  const std::string text = "ignored by the script";
  std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  for (uint32_t flags : {uint32_t{0}, ViewerInfo::kRtfOutput}) {
    ViewerTable table;
    ViewerInfo info = scriptInfo(241, flags);
    info.makeViewer = &makeTableScript;
    info.recognize = &claimAll;
    table.registerViewer(info);
    std::unique_ptr<ImportBase> made(table.makeImport(src.record(), nullptr, nullptr));
    ASSERT_NE(made, nullptr) << flags;
    EXPECT_EQ(made->importInfo().fileInfo.typeId, 241);
    EXPECT_STREQ(made->importInfo().fileInfo.typeName, "Script Viewer");
    auto* importer = dynamic_cast<ImportFromViewer*>(made.get());
    ASSERT_NE(importer, nullptr);
    // Both rounds yield an ImportFromViewer; the RTF flag decides whether it is the derived RTF
    // reader.
    EXPECT_EQ(dynamic_cast<ImportRtfFromViewer*>(made.get()) != nullptr, flags != 0);
    // Flags of 0 select no character mode, which means 1, while the RTF reader passes 0 to its
    // base.
    EXPECT_EQ(importer->charMode(), flags ? 0 : 1);
    // The same line is expected in both rounds, so the RTF reader must also pass through output
    // that has no RTF header.
    EXPECT_EQ(lines(*importer), std::vector<std::string>{"from the table"});
  }
}

// The lines of one RTF text read as a file and as a viewer's output.
struct BothDialects {
  explicit BothDialects(const std::string& rtf) : record(scriptInfo(240, ViewerInfo::kRtfOutput)), script({rtf}) {
    // For an empty text the script loses its one block, so that the viewer delivers nothing at all
    // instead of a block of length 0.
    if (!rtf.empty())
      std::memcpy(file.setMemoryText(static_cast<uint32_t>(rtf.size())), rtf.data(), rtf.size());
    else
      script.blocks.clear();
  }
  std::vector<std::string> fileLines() {
    ImportRTF importer(new InputFromISource(file.record()));
    return rawLines(importer);
  }
  std::vector<std::string> viewerLines() {
    ImportRtfFromViewer importer(&record, new InputFromViewer(&record, &script));
    return rawLines(importer);
  }
  // Text with the control codes, and the line type after a '|'.
  static std::vector<std::string> rawLines(ImportText& importer) {
    std::vector<std::string> out;
    while (importer.readNextBlock() != -1) {
      const TextLine& line = importer.format().line();
      out.push_back(std::string(line.text, static_cast<size_t>(line.length)) + "|" + std::to_string(line.lineType));
    }
    return out;
  }
  InputSourceEx file;
  ViewerRecord record;
  Script script;
};

// Reads the same RTF in both dialects and compares the lines. For \par\page the file reader gives
// an empty line of type 2 before the type 3 line, and the viewer dialect gives the type 3 line
// alone. A raw form feed breaks the line in a file but stays inside it, escaped with \x04, in
// viewer output. Byte 0xE9, written as \'e9 and then raw, is mapped from OEM twice in the file and
// kept twice in viewer output.
TEST(ImportRtfFromViewerTest, WhereViewerOutputDiffersFromFiles) {
  const std::string bullet(1, static_cast<char>(149));
  const char e9 = static_cast<char>(0xE9);
  const std::string oemE9(1, oemToAnsiChar(e9));
  struct Case {
    const char* what;
    std::string rtf;
    std::vector<std::string> file;
    std::vector<std::string> viewer;
  } cases[] = {
      {"FIELD drops its group in viewer output",
       "{\\rtf1{\\field{\\*\\fldinst X}{\\fldrslt shown}} after}",
       {"shown after|2"},
       {" after|2"}},
      {"BULLET", "{\\rtf1\\ansi \\bullet}", {bullet + "|2"}, {"*|2"}},
      {"PAGE breaks no line in viewer output",
       "{\\rtf1 a\\par\\page b}",
       {"a|2", "|2", "|3", "b|2"},
       {"a|2", "|3", "b|2"}},
      {"a form feed",
       "{\\rtf1 a\fb}",
       {"a|2", "|3", "b|2"},
       {"a\x04\x0c"
        "b|2"}},
      {"bytes are ANSI from the start in viewer output",
       std::string("{\\rtf1 \\'e9") + e9 + "}",
       {oemE9 + oemE9 + "|2"},
       {std::string(2, e9) + "|2"}},
      {"the same elsewhere", "{\\rtf1 a\\~b{\\*\\x y}\\tab c}", {"a b c|2"}, {"a b c|2"}},
  };
  for (const Case& c : cases) {
    BothDialects both(c.rtf);
    EXPECT_EQ(both.fileLines(), c.file) << c.what;
    EXPECT_EQ(both.viewerLines(), c.viewer) << c.what;
  }
  BothDialects empty("");
  ImportRtfFromViewer none(&empty.record, new InputFromViewer(&empty.record, &empty.script));
  EXPECT_EQ(none.readNextBlock(), -1);
}

TEST(ImportRtfFromViewerTest, RewindReadsTheOutputAgain) {
  ViewerRecord record(scriptInfo(240, ViewerInfo::kRtfOutput));
  // The text is cut between two blocks in the middle of a paragraph, and the expected line must
  // show no sign of the cut.
  Script s({"{\\rtf1\\ansi\\LexhoundHyper see ", "\\strike link\\strike0 {\\v target}\\par next}"});
  ImportRtfFromViewer importer(&record, new InputFromViewer(&record, &s));
  const std::vector<std::string> first = BothDialects::rawLines(importer);
  // The struck-out words come back between \x02 marks and the hidden target between \x03 marks.
  EXPECT_EQ(first, (std::vector<std::string>{"see \x02link\x02\x03target\x03|2", "next|2"}));
  importer.rewind();
  // Equal lines also show that no group or character state of the first pass is left in the
  // reader.
  EXPECT_EQ(BothDialects::rawLines(importer), first);
}

// A viewer whose output and file information the test sets.
struct OwnViewer {
  std::string output;
  uint16_t typeId = 0;
  std::string typeName, displayName, title;
  // Set once the output has been handed out; makeOwn and seekOwn clear it, which makes the output
  // available again.
  bool read = false;
};
OwnViewer gOwn;
void* makeOwn(lxhInputSource*) {
  gOwn.read = false;
  return &gOwn;
}
// Delivers the whole output as a single block and then blocks of length 0.
void readOwn(void* h, TextBlock* block) {
  auto* v = static_cast<OwnViewer*>(h);
  block->length = 0;
  if (v->read) return;
  std::memcpy(block->buffer, v->output.data(), v->output.size());
  block->length = static_cast<uint32_t>(v->output.size());
  v->read = true;
}
// The output is one block, so a seek to any position means reading it from the start.
void seekOwn(void* h, TextPosition*) { static_cast<OwnViewer*>(h)->read = false; }
void infoOwn(void* h, FileInfo* info) {
  auto* v = static_cast<OwnViewer*>(h);
  // Differs from the source's name on purpose, so the test can see that this one is not taken
  // over.
  std::strcpy(info->name, "from the viewer");
  std::strcpy(info->displayName, v->displayName.c_str());
  std::strcpy(info->title, v->title.c_str());
  std::strcpy(info->typeName, v->typeName.c_str());
  info->typeId = v->typeId;
}

// The record is 241 "Markup", and 242 "Other Markup" is registered beside it. A viewer that
// reports id 242 changes the type when its name matches the table's, but not when it calls itself
// "Markup Part"; id 243 is in no record and is ignored. An alias in the output can change the name
// alone, as HTML does with 241, or the id as well, as Database Record does with 232.
TEST(ImportRtfFromViewerTest, TheDocumentsTypeAndNames) {
  InputSourceEx src;
  const std::string text = "the document";
  std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  src.record()->name = const_cast<char*>("/docs/page.htm");
  struct Case {
    const char* what;
    std::string output;
    uint16_t viewerId;
    const char* viewerName;
    const char* title;
    uint16_t typeId;
    const char* typeName;
    const char* displayName;
  } cases[] = {
      {"the record's type", "{\\rtf1 x}", 0, "", "", 241, "Markup", "/docs/page.htm"},
      {"an alias in the output with the viewer's id", "{\\rtf1{\\LexhoundType HTML}x}", 0, "", "", 241, "HTML",
       "/docs/page.htm"},
      {"an alias with an id of its own", "{\\rtf1{\\LexhoundType Database Record}x}", 0, "", "", 232, "Database Record",
       "/docs/page.htm"},
      {"a known id under its own name", "{\\rtf1 x}", 242, "Other Markup", "", 242, "Other Markup", "/docs/page.htm"},
      {"a known id under another name", "{\\rtf1 x}", 242, "Markup Part", "", 241, "Markup", "/docs/page.htm"},
      {"an unknown id", "{\\rtf1 x}", 243, "Markup Part", "", 241, "Markup", "/docs/page.htm"},
      {"the title as display name", "{\\rtf1 x}", 0, "", "Tide tables", 241, "Markup", "Tide tables"},
  };
  for (const Case& c : cases) {
    ViewerTable table;
    // Registered so that the table knows id 242; it is given no recognize callback, and the source
    // goes to the other viewer.
    ViewerInfo other = scriptInfo(242, ViewerInfo::kRtfOutput);
    std::strcpy(other.name, "Other Markup");
    table.registerViewer(other);
    ViewerInfo info = scriptInfo(241, ViewerInfo::kRtfOutput);
    std::strcpy(info.name, "Markup");
    info.makeViewer = &makeOwn;
    info.readTextBlock = &readOwn;
    info.seekTextBlock = &seekOwn;
    info.getFileInfo = &infoOwn;
    info.recognize = &claimAll;
    table.registerViewer(info);
    // Starts from empty fields so that nothing carries over from the previous case, and is filled
    // before makeImport, whose result already depends on them.
    gOwn = OwnViewer();
    gOwn.output = c.output;
    gOwn.typeId = c.viewerId;
    gOwn.typeName = c.viewerName;
    gOwn.title = c.title;
    // One string serves as title and display name; where it is empty, the document's own name is
    // expected as display name.
    gOwn.displayName = c.title;
    std::unique_ptr<ImportBase> made(table.makeImport(src.record(), nullptr, nullptr));
    ASSERT_NE(made, nullptr) << c.what;
    const FileInfo& fi = made->importInfo().fileInfo;
    EXPECT_EQ(fi.typeId, c.typeId) << c.what;
    EXPECT_STREQ(fi.typeName, c.typeName) << c.what;
    EXPECT_STREQ(fi.displayName, c.displayName) << c.what;
    EXPECT_STREQ(fi.name, "/docs/page.htm") << c.what;  // the name stays the document's
    EXPECT_STREQ(fi.title, c.title) << c.what;
  }
}

class PlainTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { registerOnce(); }
  lxtest::TempDir dir_;
};

TEST_F(PlainTextFileTest, OpensThroughTheBuiltInFormatsLineByLine) {
  // Not "*.txt": other tests of this program register a format of their
  // own for that pattern in the engine's one table.
  const std::string path = dir_.write("notes.text", "First line here\r\nsecond LINE\n\nlast one\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  // Stops the test here, as the next line reads through this pointer.
  ASSERT_NE(f.info().viewer, nullptr);
  EXPECT_STREQ(f.info().viewer->info().name, "Ansi");
  EXPECT_STREQ(f.getTypeName(), "Ansi");
  EXPECT_EQ(f.getTypeId(), 202);
  EXPECT_EQ(f.isBinaryType(), 0);
  std::vector<std::string> got;
  TextLine line;
  while (f.readBlock(&line) != -1) {
    XString t(2048);
    line.getText(t);
    got.emplace_back(t.text());
  }
  // CR LF and a lone LF both end one line, and the blank line is kept as an empty string.
  EXPECT_EQ(got, (std::vector<std::string>{"First line here", "second LINE", "", "last one"}));
}

// Words come back in lower case without punctuation, numbered from 1 across line ends: the second
// "hello" gets its own number 3, and "second" on the next line goes on with 5.
TEST_F(PlainTextFileTest, WordReaderGivesTheWordsInOrder) {
  const std::string path = dir_.write("words.txt", "Hello World, hello again.\nSecond LINE\n");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  Alphabet alphabet;
  WordReader reader(&f, nullptr, &alphabet);
  std::vector<std::pair<std::string, uint32_t>> got;
  // A null buffer ends the text; one buffer may hold several words, so its entries are walked by
  // count.
  while (WordBuf* words = reader.readWords())
    for (uint32_t i = 0; i < words->count(); ++i)
      got.emplace_back(words->getEntry(static_cast<int32_t>(i)).text,
                       words->getEntry(static_cast<int32_t>(i)).wordNumber);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"hello", 1}, {"world", 2},  {"hello", 3},
                                                                  {"again", 4}, {"second", 5}, {"line", 6}};
  EXPECT_EQ(got, expected);
  // After the rewind the first buffer must begin with the first word again, although the reader
  // had run to the end.
  reader.rewind();
  WordBuf* again = reader.readWords();
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->getEntry(0).text, "hello");
}

}  // namespace
