#include "IMPORT/generic_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_from_viewer.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/viewer_table.h"
#include "support/temp_dir.h"

namespace {

// A viewer that delivers "block <n>" and counts its restarts.
class CountingViewer : public GenericViewer {
 public:
  explicit CountingViewer(lxhInputSource* s) : GenericViewer(s, "Counting", 249) {}
  void readBlock(TextBlock* block) override {
    const std::string text = "block " + std::to_string(next_++);
    const uint32_t n =
        static_cast<uint32_t>(text.size()) < block->bufferSize ? static_cast<uint32_t>(text.size()) : block->bufferSize;
    std::memcpy(block->buffer, text.data(), n);
    block->length = n;
    block->position.clear();
    block->position.words[0] = static_cast<uint32_t>(next_);
  }
  void restart(TextPosition* p) override {
    ++restarts;
    next_ = static_cast<int>(p->words[0]);
  }
  int restarts = 0;

 private:
  int next_ = 0;
};

std::string read(const ViewerInfo& info, void* handle, uint32_t size = 64) {
  char buf[64];
  TextBlock block;
  block.buffer = buf;
  block.bufferSize = size;
  info.readTextBlock(handle, &block);
  return std::string(buf, block.length);
}

}  // namespace

TEST(GenericViewerTest, FirstBlockCacheAndRestartRule) {
  InputSourceEx src;
  src.setMemoryText(1);
  ViewerInfo info;
  GenericViewer::fillViewerInfo(&info);
  EXPECT_EQ(info.textBlockSize, 32000u);
  auto* v = new CountingViewer(src.record());
  EXPECT_EQ(read(info, v), "block 0");
  TextPosition start;
  info.seekTextBlock(v, &start);  // served from the cache
  EXPECT_EQ(v->restarts, 0);
  EXPECT_EQ(read(info, v), "block 0");
  EXPECT_EQ(read(info, v), "block 1");
  EXPECT_EQ(read(info, v, 3), "blo");  // the caller's buffer bounds the copy
  TextPosition two;
  two.words[0] = 2;
  info.seekTextBlock(v, &two);  // empties the cache
  EXPECT_EQ(v->restarts, 1);
  EXPECT_EQ(read(info, v), "block 2");
  info.seekTextBlock(v, &start);
  EXPECT_EQ(v->restarts, 2);
  EXPECT_EQ(read(info, v), "block 0");
  FileInfo fi;
  info.getFileInfo(v, &fi);
  EXPECT_STREQ(fi.typeName, "Counting");
  info.destroyViewer(v);
  // A dead or foreign handle does nothing.
  int foreign = 0;
  info.destroyViewer(&foreign);
  TextBlock block;
  info.readTextBlock(&foreign, &block);
  const uint32_t length = block.length;
  EXPECT_EQ(length, 0u);
}

TEST(AnsiFileParserTest, BlocksOfWholeLinesNeverPastTheBlock) {
  InputSourceEx src;
  const std::string text = "line one\r\nline two\n" + std::string(300, 'x') + "\n";
  std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  AnsiFileParser p(src.record(), "Ansi", 202);
  char buf[128];
  TextBlock block;
  block.buffer = buf;
  block.bufferSize = sizeof buf;
  p.readBlock(&block);
  EXPECT_EQ(std::string(buf, 18), "line one\nline two\n");
  EXPECT_LE(block.length, sizeof buf);  // the long line waits for the next block
  const uint32_t progress = block.progress;
  EXPECT_GT(progress, 0u);
  EXPECT_LE(progress, 1000u);
  TextPosition start;
  p.restart(&start);
  p.readBlock(&block);
  EXPECT_EQ(std::string(buf, 9), "line one\n");
}

namespace {

// Every block of a parser into buffers of exactly size bytes (so that a
// write past one is caught), joined; the number of blocks in blocks.
std::string allBlocks(AnsiFileParser& p, uint32_t size, int* blocks, std::vector<uint32_t>* starts = nullptr) {
  std::string out;
  *blocks = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    std::vector<char> buf(size);
    TextBlock block;
    block.buffer = buf.data();
    block.bufferSize = size;
    p.readBlock(&block);
    EXPECT_LE(block.length, size);
    if (block.length == 0) break;
    if (starts) starts->push_back(block.position.words[0]);
    out.append(buf.data(), block.length);
    ++*blocks;
  }
  return out;
}

}  // namespace

TEST(AnsiFileParserTest, LinesThatDoNotFitWaitForTheNextBlock) {
  std::vector<std::string> lines = {"short", "", std::string(25, 'a'), "mid line", std::string(70, 'b'), "end"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 ? "\r\n" : "\n");
  for (uint32_t size : {2u, 3u, 6u, 7u, 26u, 27u, 40u, 64u, 200u}) {
    InputSourceEx src;
    std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    AnsiFileParser p(src.record(), "Ansi", 202);
    // Every line and its LF: a line longer than a whole block comes in
    // parts on the blocks after it.
    std::string expected;
    for (const std::string& l : lines) expected += l + "\n";
    int blocks = 0;
    EXPECT_EQ(allBlocks(p, size, &blocks), expected) << size;
    // Restarting at a block's position gives that block again.
    TextPosition start;
    p.restart(&start);
    std::vector<uint32_t> starts;
    allBlocks(p, size, &blocks, &starts);
    ASSERT_FALSE(starts.empty());
    TextPosition last;
    last.words[0] = starts.back();
    p.restart(&last);
    std::vector<char> buf(size);
    TextBlock block;
    block.buffer = buf.data();
    block.bufferSize = size;
    p.readBlock(&block);
    const std::string tail = std::string(buf.data(), block.length);
    EXPECT_EQ(expected.substr(expected.size() - tail.size()), tail) << size;
  }

  // In the engine's own 32000-byte blocks a long line after 4000 bytes of
  // short ones comes whole in the next block.
  std::string big;
  for (int i = 0; i < 400; ++i) big += "ten chars\n";
  const std::string longLine(30000, 'L');
  big += longLine + "\nafter\n";
  InputSourceEx src;
  std::memcpy(src.setMemoryText(static_cast<uint32_t>(big.size())), big.data(), big.size());
  AnsiFileParser p(src.record(), "Ansi", 202);
  int blocks = 0;
  EXPECT_EQ(allBlocks(p, 32000, &blocks), big);
  EXPECT_GE(blocks, 2);
}

TEST(AnsiFileParserTest, ALineLongerThanTheLineBufferKeepsEveryWordWhole) {
  // One line of 60 KB: about two line buffers of distinct words.
  std::string line;
  std::vector<std::string> words;
  for (int i = 0; line.size() < 60000; ++i) {
    words.push_back("w" + std::to_string(i * 7919 % 100003));
    line += words.back() + (i % 9 == 8 ? "\t" : " ");
  }
  const std::string text = "first line\n" + line + "\nlast line\n";
  for (uint32_t size : {AnsiFileParser::kLineBuffer, 1000u}) {
    InputSourceEx src;
    std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    AnsiFileParser p(src.record(), "Ansi", 202);
    int blocks = 0;
    std::vector<uint32_t> starts;
    const std::string all = allBlocks(p, size, &blocks, &starts);
    EXPECT_EQ(all, text) << size;
    EXPECT_GE(blocks, 3) << size;
    // No block ends inside a word.
    size_t at = 0;
    for (size_t b = 1; b < starts.size(); ++b) {
      at = starts[b];
      EXPECT_TRUE(text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == '\n') << size << " at " << at;
    }
    // Restarting at a part's position gives the rest of the text from there.
    TextPosition middle;
    middle.words[0] = starts[starts.size() / 2];
    p.restart(&middle);
    EXPECT_EQ(allBlocks(p, size, &blocks), text.substr(middle.words[0])) << size;
  }
}

TEST(AnsiFileParserTest, PositionsPastFourGigabytesComeBackWhole) {
  lxtest::TempDir dir;
  const int64_t kGiB = int64_t{1} << 30;
  const int64_t at = 4 * kGiB + kGiB / 2 + 3, size = 5 * kGiB;
  const std::string path = dir.writeSparse("huge.txt", size, {{at, "far line\nlast line\n"}});
  InputSourceEx src;
  ASSERT_EQ(src.open(path.c_str()), 0);
  AnsiFileParser p(src.record(), "Ansi", 202);
  TextPosition far;
  far.words[0] = static_cast<uint32_t>(at);
  far.words[1] = static_cast<uint32_t>(at >> 32);
  p.restart(&far);
  char buf[64];
  TextBlock block;
  block.buffer = buf;
  block.bufferSize = sizeof buf;
  p.readBlock(&block);
  ASSERT_GE(block.length, 19u);
  EXPECT_EQ(std::string(buf, 19), "far line\nlast line\n");
  const int64_t back = (int64_t{block.position.words[1]} << 32) | block.position.words[0];
  EXPECT_EQ(back, at);
  const uint32_t progress = block.progress;
  EXPECT_GE(progress, static_cast<uint32_t>(at * 1000 / size));  // read this far into the document
  EXPECT_LE(progress, 1000u);
}

// A UTF-8 document in blocks of any size: a character cut at a block's end
// is joined with the rest at the next block's start, never read as two
// Windows-1252 bytes, and no block is overrun.
TEST(AnsiFileParserTest, Utf8LinesInBlocksOfAnySize) {
  std::string longLine;
  for (int i = 0; i < 30; ++i) longLine += "\xC3\xA9";
  const std::string text =
      "caf\xC3\xA9 cr\xC3\xA8me\n\xE2\x82\xAC"
      "12\r\n" +
      longLine + "\nend\n";
  const std::string decoded =
      "caf\xE9 cr\xE8me\n\x80"
      "12\n" +
      std::string(30, '\xE9') + "\nend\n";
  for (uint32_t size : {3u, 4u, 6u, 7u, 26u, 27u, 62u, 200u}) {
    InputSourceEx src;
    std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    AnsiFileParser p(src.record(), "Ansi", 202);
    int blocks = 0;
    EXPECT_EQ(allBlocks(p, size, &blocks), decoded) << size;
  }
}

TEST(BuiltInViewersTest, BinaryDocumentsByOption) {
  static bool registered = false;
  if (!registered) {
    registerBuiltInViewers();
    registered = true;
  }
  ASSERT_NE(ViewerTable::instance().findViewer("Binary (skipped)"), nullptr);
  EXPECT_STREQ(ViewerTable::instance().getTypeName(207), "Binary (Filtered)");
  lxtest::TempDir dir;
  const std::string path = dir.write("data.bin", std::string("\x01\x02\x03\x00 some readable text here\x00", 30));
  for (int16_t option : {int16_t{1}, int16_t{3}}) {
    ImportSettings settings;
    settings.binaryFiles = option;
    ImportFile f(nullptr, settings);
    ASSERT_EQ(f.open(path.c_str()), 0) << option;
    EXPECT_EQ(f.isBinaryType(), 1);
    EXPECT_EQ(f.getTypeId(), 203);  // the importer's own type
    EXPECT_STREQ(f.info().viewer->info().name, option == 1 ? "Binary (Filtered)" : "Binary (skipped)");
    if (option == 1) {
      TextLine line;
      ASSERT_EQ(f.readBlock(&line), 0);
      XString t(2048);
      line.getText(t);
      EXPECT_NE(t.find("readable text"), -1) << t.text();
    }
  }
}

TEST(InputFromViewerTest, ReadsTheViewersBlocksAsBytes) {
  InputSourceEx src;
  const std::string text = "alpha\nbeta\n";
  std::memcpy(src.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  src.setName("/d/plain.txt");
  ViewerTable table;
  ViewerInfo info;
  std::strcpy(info.name, "Ansi");
  GenericViewer::fillViewerInfo(&info);
  table.registerViewer(info);
  void* handle = new AnsiFileParser(src.record(), "Ansi", 202);
  InputFromViewer in(table.first(), handle);
  FileInfo fi;
  in.getFileInfo(fi);
  EXPECT_STREQ(fi.name, "/d/plain.txt");
  int blocks = 0;
  in.setBlockObserver([](void* data, TextBlock*) { ++*static_cast<int*>(data); }, &blocks);
  std::string got;
  for (int c; (c = in.getc()) != 0 || !in.isAtEnd();) got += static_cast<char>(c);
  EXPECT_EQ(got, text);
  EXPECT_EQ(in.getProgress(), 1000);
  EXPECT_GE(blocks, 2);  // the text, then the empty block that ends it
  EXPECT_EQ(in.rewind(), 0);
  EXPECT_EQ(in.getc(), 'a');
  EXPECT_EQ(in.open("x", 1), -1);
}
