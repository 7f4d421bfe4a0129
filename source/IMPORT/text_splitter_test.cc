#include "IMPORT/text_splitter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/container.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/engine_dirs.h"
#include "support/document_text.h"
#include "support/temp_dir.h"

namespace {

// The segments of a text split at the lines that isMarker accepts, each
// with where it starts: the reference the splitter is checked against.
struct Segment {
  int64_t start;
  std::string text;
};
template <typename IsMarker>
std::vector<Segment> referenceSegments(const std::string& text, IsMarker isMarker) {
  std::vector<Segment> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (out.empty() || isMarker(line))
      out.push_back({static_cast<int64_t>(at), line});
    else
      out.back().text += "\n" + line;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

class TextSplitterTest : public ::testing::Test {
 protected:
  // A splitter over a file with one rule for it.
  std::unique_ptr<TextSplitter> split(const std::string& path, const std::string& rule) {
    rules_ = std::make_unique<FileSplittingRules>();
    SplittingRule r;
    EXPECT_EQ(FileSplittingRules::parseLine(rule.c_str(), r), 0);
    rules_->addRule(r);
    input_ = std::make_unique<InputSourceEx>();
    EXPECT_EQ(input_->open(path.c_str()), 0);
    return std::make_unique<TextSplitter>(input_->record(), rules_.get());
  }
  std::vector<ContainerItemInfo> items(TextSplitter& s) {
    std::vector<ContainerItemInfo> out;
    ContainerItemInfo item;
    for (int32_t r = s.getFirst(&item); r == 0; r = s.getNext(&item)) out.push_back(item);
    return out;
  }
  std::string extracted(TextSplitter& s, ContainerItemInfo& item) {
    std::vector<char> buffer(item.info.size + 1, 'Q');
    if (s.extractToMem(&item, buffer.data(), static_cast<uint32_t>(buffer.size())) != 0) return "(failed)";
    return std::string(buffer.data());
  }

  lxtest::TempDir dir_;
  std::unique_ptr<FileSplittingRules> rules_;
  std::unique_ptr<InputSourceEx> input_;
};

// FROM: under mode 0x3 (whole trimmed line, case ignored) and 0xA (the line
// begins with it, case ignored).
TEST_F(TextSplitterTest, ModesDecideWhichLinesStartSegments) {
  const std::string text = "preface\n  from:  \nbody one\nFrom: Ann\nbody two\nFROM:\nTrailer from: x\n";
  struct Case {
    const char* rule;
    std::vector<int> markerLines;  // lines (from 0) that start a segment after the first
  } cases[] = {
      {"M,FROM:,*.txt,3", {1, 5}}, {"M,FROM:,*.txt,10", {1, 3, 5}},   {"M,FROM:,*.txt,1", {5}},  // case counts
      {"M,from:,*.txt,8", {1}},    {"M,'^FROM: [A-Z]',*.txt,6", {3}},  // a regular expression, case ignored
      {"M,'m: A',*.txt,4", {3}},                                       // found anywhere in the line
  };
  const std::string path = dir_.write("mail.txt", text);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  for (const Case& c : cases) {
    auto splitter = split(path, c.rule);
    ASSERT_TRUE(splitter->isValid()) << c.rule;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool want =
          std::find(c.markerLines.begin(), c.markerLines.end(), static_cast<int>(i)) != c.markerLines.end();
      EXPECT_EQ(splitter->isMarkerLine(lines[i].c_str(), static_cast<int32_t>(lines[i].size())), want)
          << c.rule << " line " << i;
    }
    const std::vector<ContainerItemInfo> got = items(*splitter);
    EXPECT_EQ(got.size(), c.markerLines.size() + 1) << c.rule;
  }
  // A mode with two kinds of match, or none, matches no line.
  for (const char* rule : {"M,FROM:,*.txt,9", "M,FROM:,*.txt,2", "M,FROM:,*.txt,0"})
    EXPECT_FALSE(split(path, rule)->isValid()) << rule;
}

TEST_F(TextSplitterTest, SegmentsFromByteZeroToAMarkerOnTheLastLine) {
  const std::string text = "header line\nmore\n=== one\na\nb\r\n=== two\n\nc\n=== last";
  const std::string path = dir_.write("report.txt", text);
  auto splitter = split(path, "R,'=== ',*.txt,8");
  ASSERT_TRUE(splitter->isValid());
  const std::vector<Segment> want =
      referenceSegments(text, [](const std::string& line) { return line.rfind("=== ", 0) == 0; });
  const std::vector<ContainerItemInfo> got = items(*splitter);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(want.front().start, 0);
  EXPECT_EQ(want.back().text, "=== last");  // the marker on the last line is a segment of its own
  for (size_t i = 0; i < got.size(); ++i) {
    const std::string name = "#" + std::to_string(i + 1) + " @" + std::to_string(want[i].start);
    EXPECT_EQ(std::string(got[i].itemName), name);
    EXPECT_EQ(std::string(got[i].info.name), name);
    EXPECT_EQ(std::string(got[i].info.displayName), name);
    EXPECT_EQ(uint32_t{got[i].index}, i + 1);
    std::string segment = want[i].text;
    // The CR of a CR LF line end is part of the line end, not the text.
    if (i == 1) segment = "=== one\na\nb";
    EXPECT_EQ(uint32_t{got[i].info.size}, segment.size()) << name;
    ContainerItemInfo item = got[i];
    EXPECT_EQ(extracted(*splitter, item), segment) << name;
  }
}

TEST_F(TextSplitterTest, NoMarkerInTheFirstFourMegabytes) {
  std::string text;
  for (int64_t lineText = 0; lineText <= TextSplitter::kScanLimit + 100; lineText += 99)
    text += std::string(99, 'x') + "\n";
  const std::string late = dir_.write("late.log", text + "MARK\nafter\n");
  EXPECT_FALSE(split(late, "L,MARK,*.log,1")->isValid());
  const std::string early = dir_.write("early.log", std::string(3000000, 'y') + "\nMARK\n" + text);
  auto splitter = split(early, "L,MARK,*.log,1");
  ASSERT_TRUE(splitter->isValid());
  // A segment stops collecting past 4 MB: the next line starts the next one.
  const std::vector<ContainerItemInfo> got = items(*splitter);
  ASSERT_GE(got.size(), 3u);
  for (const ContainerItemInfo& item : got)
    EXPECT_LE(uint32_t{item.info.size}, static_cast<uint32_t>(TextSplitter::kScanLimit + 100));
  // No rule for the file at all.
  EXPECT_FALSE(split(early, "L,MARK,*.txt,1")->isValid());
}

TEST_F(TextSplitterTest, SegmentsAreReadAgainByNameOrNotAtAll) {
  std::string text;
  for (int i = 1; i <= 4; ++i) text += "## part " + std::to_string(i) + "\nline of part " + std::to_string(i) + "\n";
  const std::string path = dir_.write("parts.txt", text);
  auto splitter = split(path, "P,##,*.txt,8");
  const std::vector<ContainerItemInfo> got = items(*splitter);
  ASSERT_EQ(got.size(), 4u);
  // After the end: segment 2 from its own position.
  ContainerItemInfo second = got[1];
  const std::string secondText = "## part 2\nline of part 2";
  EXPECT_EQ(extracted(*splitter, second), secondText);
  const std::string file = dir_.file("second.txt");
  ASSERT_EQ(splitter->extractToFile(&second, file.c_str()), 0);
  EXPECT_EQ(lxtest::readFile(file), secondText);
  ContainerItemInfo byName;
  ASSERT_EQ(splitter->getInfoByName(second.itemName, &byName), 0);
  EXPECT_EQ(std::string(byName.itemName), std::string(second.itemName));
  EXPECT_EQ(splitter->getInfoByIndex(2, &byName), -1);

  // A segment that cannot be read again is never answered with the one held.
  ContainerItemInfo gone = got[3];
  std::snprintf(gone.itemName, sizeof gone.itemName, "#4 @%zu", text.size() + 50);
  std::vector<char> buffer(100, 'Q');
  EXPECT_EQ(splitter->extractToMem(&gone, buffer.data(), 100), -1);
  EXPECT_EQ(buffer[0], 'Q');
  const std::string untouched = dir_.write("untouched.txt", "kept");
  EXPECT_EQ(splitter->extractToFile(&gone, untouched.c_str()), -1);
  EXPECT_EQ(lxtest::readFile(untouched), "kept");
  std::snprintf(gone.itemName, sizeof gone.itemName, "no number");
  EXPECT_EQ(splitter->extractToMem(&gone, buffer.data(), 100), -1);
}

// A mailbox that git format-patch wrote, split at its "From " lines.
TEST_F(TextSplitterTest, AMailboxFromFormatPatch) {
  const std::string path = lxtest::dataPath("mbox/format-patch.mbox");
  const std::string text = lxtest::readFile(path);
  ASSERT_FALSE(text.empty());
  const auto isFrom = [](const std::string& line) {
    if (line.rfind("From ", 0) != 0 || line.size() < 45) return false;
    return line.find_first_not_of("0123456789abcdef", 5) == 45;
  };
  const std::vector<Segment> want = referenceSegments(text, isFrom);
  ASSERT_GE(want.size(), 2u);
  auto splitter = split(path, "Patches,'From ',*.mbox,8");
  ASSERT_TRUE(splitter->isValid());
  const std::vector<ContainerItemInfo> got = items(*splitter);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ContainerItemInfo item = got[i];
    EXPECT_EQ(std::string(item.itemName), "#" + std::to_string(i + 1) + " @" + std::to_string(want[i].start));
    const std::string segment = extracted(*splitter, item);
    EXPECT_EQ(segment, want[i].text);
    EXPECT_NE(segment.find("Subject: [PATCH " + std::to_string(i + 1) + "/"), std::string::npos);
  }
}

// The importer over the splitter: progress follows the segments through the
// file up to 1000, though the splitter has no item count.
TEST_F(TextSplitterTest, ProgressRisesWithThePositionInTheFile) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "@@ " + std::to_string(i) + "\n" + std::string(100 * (i + 1), 'p') + "\n";
  const std::string path = dir_.write("p.txt", text);
  rules_ = std::make_unique<FileSplittingRules>();
  SplittingRule r;
  FileSplittingRules::parseLine("P,@@,*.txt,8", r);
  rules_->addRule(r);
  static const FileSplittingRules* current = nullptr;
  current = rules_.get();
  lx::setSplittingRulesSource([] { return current; });
  ViewerInfo info;
  TextSplitter::fillViewerInfo(&info, "*.txt\0");
  ViewerRecord record(info);
  input_ = std::make_unique<InputSourceEx>();
  ASSERT_EQ(input_->open(path.c_str()), 0);
  void* handle = info.makeViewer(input_->record());
  ASSERT_NE(handle, nullptr);
  ImportFromContainer importer(&record, handle);
  std::vector<int32_t> seen;
  while (importer.readNextBlock() == 0) seen.push_back(importer.getProgress());
  ASSERT_EQ(seen.size(), 6u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_GT(seen.front(), 0);
  EXPECT_EQ(seen.back(), 1000);
  lx::setSplittingRulesSource(nullptr);
}

// Through the engine: the rules in force decide the patterns of the
// registration, and a segment opens by its item path.
TEST_F(TextSplitterTest, ASegmentOpensByItsItemPath) {
  static FileSplittingRules rules;
  SplittingRule r;
  FileSplittingRules::parseLine("Log,'-- entry',*.splitlog,8", r);
  if (rules.count() == 0) rules.addRule(r);
  BuiltInViewerSettings settings;
  settings.splittingRules = [] { return static_cast<const FileSplittingRules*>(&rules); };
  static bool builtIn = false;
  if (!builtIn) registerBuiltInViewers(settings);
  builtIn = true;
  lx::setPrivateDirectory(dir_.path().c_str());
  const std::string text = "-- entry 1\nquiet words\n-- entry 2\nharbour lights words\n";
  const std::string path = dir_.write("app.splitlog", text);
  ImportFile listing(nullptr);
  ASSERT_EQ(listing.open(path.c_str()), 0) << listing.errorText().text();
  EXPECT_STREQ(listing.getTypeName(), "Segmented Text");
  EXPECT_EQ(listing.getTypeId(), TextSplitter::kTypeId);
  ContainerPath item(path.c_str());
  item.appendItem(2, ("#2 @" + std::to_string(text.find("-- entry 2"))).c_str());
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(item.text()), 0) << f.errorText().text();
  EXPECT_EQ(lxtest::documentText(f), "-- entry 2\nharbour lights words\n");
  lx::setPrivateDirectory("");
}

}  // namespace
