/*
 * Checks the link text form in both directions, then the file lookup and the found document a link
 * owns. Most cases encode a link, parse the result into a fresh one and compare the two, so a
 * change to the field order or to the trimming shows up here. Other cases feed parse hand-written
 * texts that are sloppy, damaged, too long or out of range. The lookup cases use real files in a
 * temporary folder, and the link line case reads the link back out of formatted text.
 */
#include "IMPORT/text_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IMPORT/text_format.h"
#include "INDEX/doc_info.h"
#include "support/temp_dir.h"

namespace {

std::string encoded(const TextLink& link) {
  XString out(2048);
  link.encode(out);
  return out.text();
}

}  // namespace

TEST(TextLinkTest, EncodeWritesTheFieldsInTheirOrder) {
  // The lambdas capture nothing, so they fit the plain function pointer in fill.
  struct Case {
    const char* what;
    void (*fill)(TextLink&);
    const char* text;
  };
  const Case cases[] = {
      {"file and C mark",
       [](TextLink& l) {
         l.fileName = "/docs/a.txt";
         l.setCMark();
       },
       "*F/docs/a.txt *C "},
      {"word target", [](TextLink& l) { l.setWordTarget(120); }, "*@120 "},
      {"second name without a file name", [](TextLink& l) { l.secondName = "other"; }, "*Eother "},
      {"a file name hides the second name",
       [](TextLink& l) {
         l.fileName = "f";
         l.secondName = "other";
       },
       "*Ff "},
      {"composite target",
       [](TextLink& l) {
         // The literal is split after each \x1f because a hex escape takes in every hex digit that
         // follows: "\x1f100" would be read as one character code.
         l.fileName =
             "doc.wp\x1f"
             "100\x1f"
             "20\x1f"
             "TIF";
         l.setComposite();
       },
       "*Gdoc.wp\x1f"
       "100\x1f"
       "20\x1f"
       "TIF "},
      {"every field",
       [](TextLink& l) {
         // This call clears the link, so it has to come before the other settings.
         l.setAnchorTarget("/web/page.htm", "part2");
         l.setCMark();
         l.setHasWordNumber();
         l.number = 7;
         l.wNumber = -3;
       },
       "*F/web/page.htm *C *@7 *W-3 *Jpart2 "},
      {"X number",
       [](TextLink& l) {
         l.setHasXNumber();
         l.number = 42;
       },
       "*X42 "},
      {"nothing", [](TextLink&) {}, ""},
  };
  for (const Case& c : cases) {
    TextLink link;
    c.fill(link);
    EXPECT_EQ(encoded(link), c.text) << c.what;
    // What was written reads back as the same link.
    TextLink back;
    back.parse(encoded(link).c_str());
    // Comparing the encoded texts also covers the second name. It is not compared directly,
    // because a second name hidden by a file name is never written and comes back empty.
    EXPECT_EQ(encoded(back), c.text) << c.what;
    EXPECT_EQ(back.flags(), link.flags()) << c.what;
    EXPECT_STREQ(back.fileName.text(), link.fileName.text()) << c.what;
    EXPECT_EQ(back.number, link.number) << c.what;
    EXPECT_EQ(back.wNumber, link.wNumber) << c.what;
  }
}

TEST(TextLinkTest, ParseIsLenientAndBounded) {
  TextLink link;
  // Blanks are skipped before and after a code, but the one inside "/a b" stays. The number 12x
  // gives 12, as reading stops at the first character that is no digit, and the unknown q does not
  // disturb the C mark behind it.
  link.parse("*  f   /a b/c.txt   * j anchor one *@ 12x *q skipped *c ");
  EXPECT_STREQ(link.fileName.text(), "/a b/c.txt");
  EXPECT_STREQ(link.linkText.text(), "anchor one");
  EXPECT_TRUE(link.hasLinkText());
  EXPECT_TRUE(link.hasCMark());
  EXPECT_TRUE(link.hasWordNumber());
  EXPECT_EQ(link.number, 12);

  // No '*' at all: the whole text is a file name.
  link.parse("/plain/name.txt");
  EXPECT_STREQ(link.fileName.text(), "/plain/name.txt");
  EXPECT_EQ(link.flags(), 0u);

  // A '*' where a code belongs ends the fields.
  link.parse("*Fkept ** *@5 ");
  EXPECT_STREQ(link.fileName.text(), "kept");
  EXPECT_FALSE(link.hasWordNumber());

  // Parsing starts from a cleared link.
  link.setWordTarget(9);
  // Gives the link a found document, so that the check below can tell whether parse clears that as
  // well.
  link.document().FromIndexPath = "/ix";
  link.parse("*Fother ");
  EXPECT_FALSE(link.hasWordNumber());
  EXPECT_EQ(link.number, 0);
  EXPECT_TRUE(link.document().FromIndexPath.isEmpty());

  // Numbers out of range are held to 32 bits.
  link.parse("*@99999999999999999999 *W-99999999999 ");
  // Both values pass the limit while their digits are read; the sign is applied last and decides
  // which end of the range results.
  EXPECT_EQ(link.number, INT32_MAX);
  EXPECT_EQ(link.wNumber, INT32_MIN);

  // Only 30 fields count.
  std::string many;
  for (int i = 0; i < 30; ++i) many += "*C ";
  // The thirty C fields use up the limit, so the word target is the 31st field and is not read.
  link.parse((many + "*@5 ").c_str());
  EXPECT_TRUE(link.hasCMark());
  EXPECT_FALSE(link.hasWordNumber());

  // A text longer than the parse copy is cut, not overrun.
  const std::string longName(5000, 'x');
  // The parse copy holds 1999 bytes. The first six are "*@3 *F", so at most 1993 of the x's get
  // through, the path capacity cuts those further, and the J field lies beyond the copy.
  link.parse(("*@3 *F" + longName + " *Jlost ").c_str());
  EXPECT_EQ(link.number, 3);
  EXPECT_EQ(link.fileName.length(), PathName::kCapacity - 1);
  EXPECT_FALSE(link.hasLinkText());

  // Damaged texts leave an empty target.
  for (const char* bad : {"*", "* ", "*F", "*F   ", "**F/x"}) {
    // The first two texts have no code, the next two have a code with an empty value, and in the
    // last the second '*' stops the parse before F is seen.
    link.parse(bad);
    EXPECT_TRUE(link.fileName.isEmpty()) << bad;
  }
}

TEST(TextLinkTest, ResolveFileNameTriesTheLinkingFolder) {
  lxtest::TempDir dir;
  const std::string there = dir.write("sub/doc.txt", "x");
  TextLink link;
  link.fileName = there.c_str();
  // The name exists as it stands, so the useless folder does not matter.
  EXPECT_EQ(link.resolveFileName("/nowhere"), 0);
  EXPECT_STREQ(link.fileName.text(), there.c_str());

  link.fileName = "doc.txt";
  EXPECT_EQ(link.resolveFileName((dir.path() + "/sub").c_str()), 0);
  EXPECT_STREQ(link.fileName.text(), there.c_str());

  // A container item path is resolved by its container file.
  const std::string box = dir.write("sub/box.zip", "PK");
  // The two bytes in box.zip are no real archive; that is enough, since only the existence of the
  // container file is tested.
  link.fileName = "box.zip>2|inner/a.txt";
  EXPECT_EQ(link.resolveFileName((dir.path() + "/sub").c_str()), 0);
  EXPECT_STREQ(link.fileName.text(), (box + ">2|inner/a.txt").c_str());

  for (const char* missing : {"none.txt", "/abs/none.txt", ""}) {
    // A relative name is tried below the folder, the absolute one is not, and the empty one fails
    // at once. A failed lookup must leave the name as it was.
    link.fileName = missing;
    EXPECT_EQ(link.resolveFileName(dir.path().c_str()), -1) << missing;
    EXPECT_STREQ(link.fileName.text(), missing);
  }
}

namespace {

// The four parts of a composite value, split at char 31.
std::vector<std::string> recordParts(const char* value) {
  // Starting with one empty part makes three separators give four parts, even when the type name
  // after the last one is empty.
  std::vector<std::string> parts(1);
  for (const char* p = value; *p; ++p) {
    if (*p == 31)
      parts.emplace_back();
    else
      parts.back() += *p;
  }
  return parts;
}

}  // namespace

TEST(TextLinkTest, RecordTargetsRoundTrip) {
  // Covers a blank inside the name, zero and negative numbers, the largest 32-bit value and an
  // empty type name.
  const LinkRecord records[] = {
      {"/docs/report.wp", 1200, 345, "TIF"}, {"/docs/a b.wp", 0, 0, ""}, {"/docs/neg.wp", -1, INT32_MAX, "WPG-5"}};
  for (const LinkRecord& r : records) {
    TextLink link;
    link.setWordTarget(5);  // cleared first
    link.setRecordTarget(r);
    EXPECT_TRUE(link.isComposite());
    EXPECT_FALSE(link.hasWordNumber());
    EXPECT_EQ(recordParts(link.fileName.text()),
              (std::vector<std::string>{r.name, std::to_string(r.offset), std::to_string(r.length), r.typeName}));
    TextLink back;
    back.parse(encoded(link).c_str());
    EXPECT_TRUE(back.isComposite()) << r.name;
    // Trimming takes off the field's closing blank but not char 31, so an empty type name keeps
    // its separator.
    EXPECT_STREQ(back.fileName.text(), link.fileName.text()) << r.name;
  }
}

TEST(TextLinkTest, LinkLineCarriesTheRecordBehindALabel) {
  TextFormat format;
  // An open line is needed first, to show that adding the link line ends it.
  format.startLine();
  for (char c : std::string("before")) format.putChar(c);
  TextLink link;
  const LinkRecord record{"/docs/report.wp", 1200, 345, "PCX"};
  link.makeLinkLine(record, format);
  // The open line ends; the next one is the label and the hidden link.
  EXPECT_TRUE(format.isLineEnded());
  EXPECT_EQ(std::string(format.line().text, static_cast<size_t>(format.line().length)), "before");
  format.startLine();
  const std::string next(format.line().text, static_cast<size_t>(format.line().length));
  // Must hold before going on, since the hidden link is cut out between the first two \x03
  // characters.
  ASSERT_EQ(next.rfind("\x02[Image]\x02\x03", 0), 0u) << next;
  const size_t open = next.find('\x03'), close = next.find('\x03', open + 1);
  ASSERT_NE(close, std::string::npos);
  TextLink back;
  back.parse(next.substr(open + 1, close - open - 1).c_str());
  EXPECT_TRUE(back.isComposite());
  EXPECT_EQ(recordParts(back.fileName.text()), (std::vector<std::string>{"/docs/report.wp", "1200", "345", "PCX"}));
}

TEST(TextLinkTest, TheFoundDocumentStartsEmptyAndIsClearedWithTheLink) {
  TextLink link;
  // Reading through a const reference picks the const document(), which returns the shared empty
  // record as long as the link has none of its own.
  const TextLink& seen = link;
  EXPECT_TRUE(seen.document().FileName.isEmpty());
  EXPECT_EQ(seen.document().HitCount, 0u);
  link.document().FileName = "/docs/found.txt";
  link.document().HitCount = 3;
  EXPECT_STREQ(seen.document().FileName.text(), "/docs/found.txt");
  // Once the record has been made, both overloads return the same object.
  EXPECT_EQ(&seen.document(), &link.document());
  link.setWordTarget(7);  // clears the link, its document with it
  EXPECT_TRUE(link.document().FileName.isEmpty());
  EXPECT_EQ(link.document().HitCount, 0u);
  // Another link's document is its own.
  TextLink other;
  EXPECT_TRUE(other.document().FileName.isEmpty());
  EXPECT_NE(&other.document(), &link.document());
}
