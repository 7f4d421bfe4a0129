/*
 * Puts presentation streams together record by record, parses them with PPointParser and compares
 * the whole text or a part of the error log. Deck makes a sound presentation, to which tests
 * append further records and edits; readDeck parses the bytes and gathers the blocks. Offsets in
 * these streams are positions in the byte string, so each is taken from bytes.size() just before
 * its record is appended, and nothing may be inserted in front later.
 */
#include "IMPORT/ppoint_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/input_source_ex.h"
#include "platform/char_maps.h"
#include "support/office_builders.h"
#include "support/viewer_blocks.h"

namespace {

using lxtest::le32;
using lxtest::Ppt;

// Has to equal the parser's kPageBreak, which is local to its own source file.
constexpr const char* kBreak = "\n\f\n";

// A presentation stream: the document container at 0 listing the slides,
// then each slide's container, the persist directory and the user edit.
// Persist id 1 is the document, 2.. the slides.
struct Deck {
  std::string bytes;
  uint32_t userEdit = 0;
  std::vector<uint32_t> offsets;  // by persist id - 1

  // Offsets are listed by persist id - 1, so slide i of the argument has id i + 2 and offsets[i +
  // 1].
  explicit Deck(const std::vector<std::vector<std::u16string>>& slides) {
    std::string list;
    for (size_t i = 0; i < slides.size(); ++i) list += Ppt::slidePersist(static_cast<uint32_t>(i + 2));
    bytes = Ppt::container(1000, Ppt::atom(1001, std::string(40, '\0')) + Ppt::container(4080, list));
    offsets.push_back(0);
    for (const auto& texts : slides) {
      std::string children = Ppt::atom(1007, std::string(24, '\0'));
      // The header atom in front of each text is no text atom, so the parser must pass over it
      // without output.
      for (const std::u16string& t : texts) children += Ppt::atom(3999, le32(1)) + Ppt::textChars(t);
      offsets.push_back(static_cast<uint32_t>(bytes.size()));
      bytes += Ppt::container(1006, children);
    }
    // One run starting at id 1 names the document and all slides; 0 says that there is no earlier
    // edit.
    finishEdit(0, {{1, offsets}});
  }
  // Appends a persist directory and a user edit pointing at it.
  void finishEdit(uint32_t previous, const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& runs) {
    // The directory goes in first because the edit behind it needs its offset. userEdit then lets
    // a later edit name this one as its predecessor.
    const uint32_t dir = static_cast<uint32_t>(bytes.size());
    bytes += Ppt::persistDirectory(runs);
    userEdit = static_cast<uint32_t>(bytes.size());
    bytes += Ppt::userEdit(previous, dir, 1);
  }
};

struct Read {
  bool valid;
  std::string text;
  std::string log;
  std::vector<uint32_t> progress;
};

Read readDeck(const std::string& bytes, uint32_t bufferSize = 32000) {
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
  source.setName("PowerPoint Document");
  PPointParser parser(source.record());
  Read out{parser.isValid(), "", parser.errorLog(), {}};
  // Returning here leaves text and progress empty, so the parser's "Unable to read" message never
  // appears as the text of a presentation.
  if (!out.valid) return out;
  const lxtest::ViewerBlocks blocks = lxtest::readViewerBlocks(parser, bufferSize);
  out.text = blocks.text;
  out.progress = blocks.progress;
  return out;
}

// What the slides' own containers give: each slide's lines, a page break
// after every slide that has any.
std::string slidesText(const std::vector<std::vector<std::u16string>>& slides) {
  std::string out;
  for (const auto& texts : slides) {
    // Copies each UTF-16 unit into one char, which is right only for ASCII texts.
    for (const std::u16string& t : texts) out += std::string(t.begin(), t.end()) + "\n";
    if (!texts.empty()) out += kBreak;
  }
  return out;
}

TEST(PPointParser, SlidesComeInOrderWithPageBreaks) {
  const std::vector<std::vector<std::u16string>> slides = {
      {u"Harbour plan", u"north quay first"}, {}, {u"Tide tables"}};
  const Read got = readDeck(Deck(slides).bytes);
  ASSERT_TRUE(got.valid) << got.log;
  // The document container holds no text here: its part is one break.
  EXPECT_EQ(got.text, kBreak + slidesText(slides));
}

TEST(PPointParser, TheDocumentContainersTextComesFirst) {
  // Texts in the slide list, as presentations keep their outline.
  std::string list =
      Ppt::slidePersist(2) + Ppt::textBytes("Outline one") + Ppt::slidePersist(3) + Ppt::textBytes("Outline two");
  std::string bytes = Ppt::container(1000, Ppt::container(4080, list));
  const uint32_t s1 = static_cast<uint32_t>(bytes.size());
  bytes += Ppt::container(1006, Ppt::textBytes("Body one"));
  const uint32_t s2 = static_cast<uint32_t>(bytes.size());
  bytes += Ppt::container(1006, Ppt::textBytes("Body two"));
  const uint32_t dir = static_cast<uint32_t>(bytes.size());
  // Ids 1, 2 and 3 are the document at 0 and the two slides.
  bytes += Ppt::persistDirectory({{1, {0, s1, s2}}});
  bytes += Ppt::userEdit(0, dir, 1);
  const Read got = readDeck(bytes);
  ASSERT_TRUE(got.valid) << got.log;
  // The first break comes from the second slide's persist atom inside the document container, the
  // second from writeText behind that container, the others from the slides.
  EXPECT_EQ(got.text, std::string("Outline one\n") + kBreak + "Outline two\n" + kBreak + "Body one\n" + kBreak +
                          "Body two\n" + kBreak);
}

TEST(PPointParser, AFastSavedSlideShowsItsNewestText) {
  Deck deck({{u"old wording"}, {u"unchanged slide"}});
  const uint32_t firstEdit = deck.userEdit;
  const uint32_t replaced = static_cast<uint32_t>(deck.bytes.size());
  deck.bytes += Ppt::container(1006, Ppt::textChars(u"new wording"));
  // The new directory names id 2 only. It is read first and wins over the old offset, while ids 1
  // and 3 still come from the first directory through the edit chain.
  deck.finishEdit(firstEdit, {{2, {replaced}}});
  const Read got = readDeck(deck.bytes);
  ASSERT_TRUE(got.valid) << got.log;
  EXPECT_NE(got.text.find("new wording"), std::string::npos);
  EXPECT_EQ(got.text.find("old wording"), std::string::npos);
  EXPECT_NE(got.text.find("unchanged slide"), std::string::npos);
}

TEST(PPointParser, DamagedPresentationsMakeNoViewer) {
  // The lambdas capture nothing, so they convert to plain function pointers. In the last case the
  // header reads as a container of type 1000 with a length of 65535, in a stream of 16 bytes.
  struct Case {
    const char* what;
    std::string (*make)();
    const char* log;  // a part of the error log
  } cases[] = {
      {"directory of another type",
       [] {
         Deck d({{u"x"}});
         // This edit is the last in the stream, so it is the one the parser starts from, and the
         // sound edit before it is never reached.
         d.bytes += Ppt::userEdit(0, 0, 1);  // names the document container as its directory
         return d.bytes;
       },
       " Wrong record type"},
      {"no user edit", [] { return Ppt::container(1000, Ppt::textBytes("text")); }, "Invalid fcUserEditAtom offset "},
      {"directory offset outside",
       [] {
         Deck d({{u"x"}});
         // Still positive as a signed number, so it is the comparison with the stream's size that
         // refuses it.
         d.finishEdit(0, {{1, {0x7FFFFFF0u}}});
         return d.bytes;
       },
       " Invalid offset "},
      {"document id not a document",
       [] {
         Deck d({{u"x"}});
         // The offset is inside the stream and has a container at it, but one of type 1006, so
         // only the type check catches it.
         d.finishEdit(0, {{1, {d.offsets[1]}}});  // id 1 now names a slide
         return d.bytes;
       },
       "Invalid document container offset (2)"},
      {"container past the end", [] { return Ppt::container(1000, "") + std::string("\x0F\0\xE8\x03\xFF\xFF\0\0", 8); },
       "findUserEditAtom -- bad endOfRecord "},
  };
  for (const Case& c : cases) {
    const Read got = readDeck(c.make());
    EXPECT_FALSE(got.valid) << c.what;
    EXPECT_NE(got.log.find(c.log), std::string::npos) << c.what << ": " << got.log;
  }
  // rfind from position 0 tests that the log starts with this text, not merely that it contains
  // it.
  EXPECT_EQ(readDeck(cases[0].make()).log.rfind("Invalid Persist Directory Entry at ", 0), 0u);
  // A loop of edits is an error, not a hang.
  Deck loop({{u"x"}});
  // The edit will stand behind its directory, so its offset is the present size plus the
  // directory's. The edit then names itself as its predecessor.
  const uint32_t self =
      static_cast<uint32_t>(loop.bytes.size()) + static_cast<uint32_t>(Ppt::persistDirectory({{1, {0}}}).size());
  loop.finishEdit(self, {{1, {0}}});
  const Read got = readDeck(loop.bytes);
  EXPECT_FALSE(got.valid);
  EXPECT_NE(got.log.find("Invalid fcUserEditAtom"), std::string::npos) << got.log;
  // The old-format marker.
  EXPECT_FALSE(readDeck(std::string("\x03\0\0\0\xFF\xFF", 6) + Deck({{u"x"}}).bytes).valid);
}

TEST(PPointParser, NestingIsBoundedInDepthAndByEachRecordsEnd) {
  // Slides named 40 containers down are beyond the walk's depth.
  std::string deep = Ppt::slidePersist(3);
  // The walk stops at 32 levels, so the atom for id 3 at the bottom is not reached.
  for (int i = 0; i < 40; ++i) deep = Ppt::container(2000, deep);
  std::string list = Ppt::slidePersist(2) + deep;
  // A child that claims more than its container holds ends the container.
  list += std::string("\x0F\0\xD0\x07\x00\x10\0\0", 8);
  // The last child claims 0x1000, 4096 bytes, although the container ends right behind its header.
  // collectSlides returns there without an error and keeps id 2, found before it.
  std::string bytes = Ppt::container(1000, list);
  const uint32_t s1 = static_cast<uint32_t>(bytes.size());
  bytes += Ppt::container(1006, Ppt::textBytes("shallow"));
  const uint32_t s2 = static_cast<uint32_t>(bytes.size());
  bytes += Ppt::container(1006, Ppt::textBytes("deep"));
  const uint32_t dir = static_cast<uint32_t>(bytes.size());
  bytes += Ppt::persistDirectory({{1, {0, s1, s2}}});
  bytes += Ppt::userEdit(0, dir, 1);
  const Read got = readDeck(bytes);
  ASSERT_TRUE(got.valid) << got.log;
  // "deep" is missing although the directory has its offset: slides are written only for ids that
  // the walk collected.
  EXPECT_EQ(got.text, std::string(kBreak) + "shallow\n" + kBreak);
}

TEST(PPointParser, Utf16TextBecomesWindows1252) {
  // The explicit length of 3 keeps the NUL inside the string; it has to come out as a blank, "a
  // b".
  const Read got = readDeck(Deck({{u"quay\u2019s caf\u00e9", std::u16string(u"a\0b", 3)}}).bytes);
  ASSERT_TRUE(got.valid);
  // The quote's byte comes from the platform's own table; a negative answer means that
  // Windows-1252 lacks the character, and '?' is expected then.
  const int quote = lx::codePointToWindows1252(0x2019);
  const std::string expected =
      std::string(kBreak) + "quay" + (quote < 0 ? '?' : static_cast<char>(quote)) + "s caf\xE9\na b\n" + kBreak;
  EXPECT_EQ(got.text, expected);
}

TEST(PPointParser, ALongTextComesInBlocksWithRisingProgress) {
  std::vector<std::vector<std::u16string>> slides;
  for (int i = 0; i < 400; ++i)
    slides.push_back({u"slide text with several words on it " + std::u16string(1, u'a' + i % 26)});
  const std::string expected = kBreak + slidesText(slides);
  const Read got = readDeck(Deck(slides).bytes, 4096);
  ASSERT_TRUE(got.valid);
  EXPECT_EQ(got.text, expected);
  // 400 slides of 41 bytes and the leading break make 16403 bytes. At no more than 4095 bytes a
  // block, that takes at least five blocks.
  ASSERT_GT(got.progress.size(), 3u);
  // Strictly rising, so a block that brings no progress fails as well.
  for (size_t i = 1; i < got.progress.size(); ++i) EXPECT_GT(got.progress[i], got.progress[i - 1]);
  EXPECT_EQ(got.progress.back(), 1000u);
}

}  // namespace

namespace {

// A directory of more slides than one atom's 4094 bytes can list is read
// whole: the last slides keep their text.
TEST(PPointParser, ALargePersistDirectoryIsReadWhole) {
  std::vector<std::vector<std::u16string>> slides;
  for (int i = 0; i < 1500; ++i) slides.push_back({u"slide " + std::u16string(1, u'a' + i % 26)});
  const Deck deck(slides);
  // 1501 offsets and one header word are 6008 bytes of data; the 8 is the record's own header. Cut
  // at 4094 bytes, the directory would keep 1022 offsets and the later slides would lose their
  // text.
  ASSERT_GT(Ppt::persistDirectory({{1, deck.offsets}}).size(), 4094u + 8);
  const Read got = readDeck(deck.bytes);
  ASSERT_TRUE(got.valid) << got.log;
  EXPECT_EQ(got.text, kBreak + slidesText(slides));
}

}  // namespace
