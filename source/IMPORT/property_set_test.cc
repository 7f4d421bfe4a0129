/*
 * Tests the properties viewer through the functions it registers, on streams built in memory.
 * readStream makes a viewer, drains it block by block and keeps the text with the length and
 * progress of each block; fieldAt and balanced then examine the RTF. The cases cover fixed and
 * dictionary names, splitting into blocks, damaged streams, an overlong value, and recognition by
 * stream name and contents.
 */
#include "IMPORT/property_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/builtin_viewers.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/viewer_table.h"
#include "support/office_builders.h"

namespace {

using lxtest::PropertySection;

struct Blocks {
  std::string rtf;
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> progress;
};

// The stream read through the viewer's functions, as the engine reads it.
Blocks readStream(const std::string& bytes, uint32_t bufferSize = 2048, const char* name = "\x05SummaryInformation") {
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
  source.setName(name);
  ViewerInfo info;
  PropertiesViewer::fillViewerInfo(&info);
  MakeViewerParams params;
  params.source = source.record();
  void* handle = info.makeViewerEx(&params);
  Blocks out;
  std::vector<char> buffer(bufferSize);
  // The limit ends the loop even if the viewer never reports a length of 0.
  for (int i = 0; i < 1000; ++i) {
    TextBlock block;
    block.buffer = buffer.data();
    block.bufferSize = bufferSize;
    info.readTextBlock(handle, &block);
    if (block.length == 0) break;
    // The length leaves out the terminating zero, so this index is still inside the buffer.
    EXPECT_EQ(buffer[block.length], '\0');
    out.rtf.append(buffer.data(), block.length);
    // Copies: the record is packed.
    const uint32_t length = block.length, progress = block.progress;
    out.lengths.push_back(length);
    out.progress.push_back(progress);
  }
  info.destroyViewer(handle);
  return out;
}

// Where "\b NAME:" and then its value stand, or npos.
size_t fieldAt(const std::string& rtf, const std::string& name, const std::string& value, size_t from = 0) {
  // The search begins at from, so a caller that passes in the previous result also checks the
  // order of the fields. The value may stand anywhere after the label, not just inside its field.
  const size_t at = rtf.find("\\b " + name + ":", from);
  if (at == std::string::npos) return at;
  return rtf.find(value, at);
}

// A backslash is passed over together with the next character, so "\{" does not count. A closing
// brace before its opening one fails at once: "}{" gives false although the totals agree.
bool balanced(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
    if (depth < 0) return false;
  }
  return depth == 0;
}

TEST(PropertiesViewer, SummaryInformationGivesOneFieldPerTextProperty) {
  // Id 6 has a name but a blank value, and id 40 lies outside the named range 2 to 19, so neither
  // may give a field.
  const std::string set = lxtest::summaryInformation(
      {{2, "Harbour survey"}, {3, "Tides"}, {4, "A. Keeper"}, {5, "quay buoy"}, {6, "   "}, {40, "no name"}});
  const Blocks got = readStream(set, 32000);
  // The buffer is larger than the whole RTF, so everything must come in one block.
  ASSERT_EQ(got.lengths.size(), 1u);
  EXPECT_EQ(got.rtf.rfind("{\\rtf1", 0), 0u) << got.rtf;
  const size_t heading = got.rtf.find("\\b Document Properties\\b0 \\par ");
  ASSERT_NE(heading, std::string::npos) << got.rtf;
  size_t at = heading;
  for (auto [name, value] : {std::pair{"Title", "Harbour survey"},
                             {"Subject", "Tides"},
                             {"Author", "A. Keeper"},
                             {"Keywords", "quay buoy"}}) {
    // Each search starts where the last value was found, which makes the test fail if the fields
    // leave their stored order.
    at = fieldAt(got.rtf, name, value, at);
    EXPECT_NE(at, std::string::npos) << name << "\n" << got.rtf;
  }
  EXPECT_EQ(got.rtf.find("Comments"), std::string::npos);
  EXPECT_EQ(got.rtf.find("no name"), std::string::npos);
  EXPECT_TRUE(balanced(got.rtf)) << got.rtf;
  EXPECT_EQ(got.progress.back(), 1000u);
}

TEST(PropertiesViewer, OtherSectionsAreNamedByTheirDictionary) {
  // Any 16 bytes other than the summary format id make the viewer take its names from the
  // dictionary.
  const std::string other = std::string(16, '\x42');
  // The first section has no dictionary and must be passed over without stopping the second.
  const std::string set = lxtest::propertySet({
      {other, {{2, "no dictionary here"}}, {}},
      {other, {{2, "North pier"}, {3, "Spring"}}, {{2, "Location"}, {3, "Season"}}},
  });
  const Blocks got = readStream(set, 32000, "\x05DocumentSummaryInformation");
  EXPECT_NE(fieldAt(got.rtf, "Location", "North pier"), std::string::npos) << got.rtf;
  EXPECT_NE(fieldAt(got.rtf, "Season", "Spring"), std::string::npos) << got.rtf;
  EXPECT_EQ(got.rtf.find("no dictionary here"), std::string::npos);
}

TEST(PropertiesViewer, ALongTextComesOverAsManyBlocksAsItNeeds) {
  const std::string comment(5000, 'w');
  const std::string set = lxtest::summaryInformation({{2, "Long one"}, {6, comment}});
  const Blocks got = readStream(set, 2048);
  // More than 5000 characters at 2047 a block cannot fit in two blocks, which hold 4094.
  ASSERT_GE(got.lengths.size(), 3u);
  // Every block but the last is full: 2048 bytes less the terminating zero.
  for (size_t i = 0; i + 1 < got.lengths.size(); ++i) EXPECT_EQ(got.lengths[i], 2047u);
  EXPECT_NE(fieldAt(got.rtf, "Comments", comment), std::string::npos);
  EXPECT_TRUE(balanced(got.rtf));
  EXPECT_EQ(got.progress.back(), 1000u);
  // Progress has to rise with each block, which holds here because a full block is far more than a
  // thousandth of the text.
  for (size_t i = 1; i < got.progress.size(); ++i) EXPECT_GT(got.progress[i], got.progress[i - 1]);
}

TEST(PropertiesViewer, DamagedSetsGiveNoText) {
  const std::string good = lxtest::summaryInformation({{2, "Title text"}, {3, "Subject text"}});
  // Each case overwrites one value of a good set. The section's offset is at 44; the section
  // starts at 48 with its size, then its count at 52. The two pairs follow at 56 and 64, so 68 is
  // the second property's offset, and 8 there is less than the first one's.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"byte order", 0, std::string("\xFF\xFE", 2)},
      {"format", 2, std::string("\x01\x00", 2)},
      {"no section", 24, lxtest::le32(0)},
      {"1024 sections", 24, lxtest::le32(1024)},
      {"section past the end", 44, lxtest::le32(100000)},
      {"section size past the end", 48, lxtest::le32(5000)},
      {"no property", 52, lxtest::le32(0)},
      {"property count too large", 52, lxtest::le32(400)},
      {"offsets going back", 68, lxtest::le32(8)},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    // The replacement is as long as what it replaces, so everything behind it keeps its place.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_EQ(readStream(bytes).rtf, "") << c.what;
  }
  // The padded set is still well formed, but at exactly 32000 bytes it reaches kMaxStream, which
  // is already refused.
  EXPECT_EQ(readStream(good + std::string(32000 - good.size(), '\0')).rtf, "");
  EXPECT_EQ(readStream("plain text, not a set").rtf, "");
}

TEST(PropertiesViewer, ATextLongerThanItsSectionIsLeftOut) {
  std::string bytes = lxtest::summaryInformation({{2, "Title text"}, {3, "Subject text"}});
  // The last property's length runs past the section.
  const size_t at = bytes.find("Subject text") - 4;
  bytes.replace(at, 4, lxtest::le32(10000));
  const Blocks got = readStream(bytes, 32000);
  EXPECT_NE(fieldAt(got.rtf, "Title", "Title text"), std::string::npos) << got.rtf;
  // Neither label nor value may appear, while the title before it is kept: the damage costs one
  // field, not the set.
  EXPECT_EQ(got.rtf.find("Subject"), std::string::npos);
}

TEST(PropertiesViewer, IsChosenByNameAndSignature) {
  // A static initialiser runs once, so repeating the test in one process does not register the
  // viewers again.
  static const bool registered = (registerBuiltInViewers(), true);
  (void)registered;
  const ViewerRecord* record = ViewerTable::instance().findViewer("Properties");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->info().typeId, 224);
  EXPECT_TRUE(record->info().flags & ViewerInfo::kRtfOutput);
  const std::string set = lxtest::summaryInformation({{2, "x"}});
  struct Case {
    const char* name;
    std::string bytes;
    int score;
  } cases[] = {{"\x05SummaryInformation", set, 100},
               {"\x05"
                "DocumentSUMMARYInformation",
                set, 100},
               {"Contents", set, 0},
               {"\x05SummaryInformation", "not a set", 0}};
  for (const Case& c : cases) {
    InputSourceEx source;
    std::memcpy(source.setMemoryText(static_cast<uint32_t>(c.bytes.size())), c.bytes.data(), c.bytes.size());
    source.setName(c.name);
    lxhInputSourceReader reader(*source.record());
    InputFromISource probe(source.record());
    // Name and contents must both fit: the right name scores 0 without a set behind it, and so
    // does a good set called "Contents". The second case shows that letter case in the name does
    // not matter.
    EXPECT_EQ(record->recognize(&reader, &probe), c.score) << c.name;
  }
}

}  // namespace
