/*
 * Checks the condition words made from request text and values, the attribute words of documents,
 * and how condition lists are evaluated and described. Expected words are mostly written out in
 * full, which pins the encoding; one test instead builds them with the constraint classes, to
 * prove that documents and conditions encode alike. Evaluation runs on small documents that differ
 * in folder, size and date, so each condition has one that passes and one that fails.
 */
#include "SEARCH/file_constraint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "INDEX/doc_info.h"

namespace {

DateTime dateOf(int y, int m, int d) {
  DateTime t;
  t.year = static_cast<int16_t>(y);
  t.month = static_cast<uint8_t>(m);
  t.day = static_cast<uint8_t>(d);
  // With the time at zero the last four digits of every date word are 0000, as in "2a620000".
  t.hour = t.minute = t.second = 0;
  return t;
}

TEST(FileConstraintTest, WordsFromRequestText) {
  struct Case {
    const char* keyword;
    const char* value;
    int number;
    std::string entry;
  };
  // The numbers are decimal in the request and hexadecimal in the entry: 1000 is 3e8 and 5000 is
  // 1388. A missing lower bound and unreadable text both become 0.
  const Case cases[] = {
      {"size", "1000~~", 5, "&!s000003e8~~!s7fffffff"},
      {"size", "~~5000", 5, "&!s00000000~~!s00001388"},
      {"size", "~1000", 5, "~!s000003e8"},
      {"SIZE", "1024", 5, "&!s00000400"},
      {"size", "junk", 5, "&!s00000000"},
      {"name", "Readme.TXT", 1, "|!nreadme.TXT"},
      {"excl", "*.tmp", 2, "~!n*.tmp"},
      {"path", "/Docs/a", 0, "&!p/Docs/a"},
      // 1 January 1980 is FAT date 0x0021; 2 March 2001 is (21 << 9 | 3 << 5 | 2).
      {"date", "~~M03/D02/Y2001", 3, "&!d00210000~~!d2a620000"},
      {"creat", "M03/D02/Y2001", 4, "&!c2a620000"},
      {"date", "~M03/D02/Y2001", 3, "~!d2a620000"},
  };
  // A fresh list for each case keeps the entry at index 0, whether it was added or prepended.
  for (const Case& c : cases) {
    FileConstraintList list;
    EXPECT_EQ(list.addCondition(c.keyword, c.value), c.number) << c.keyword << c.value;
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(std::string(list.at(0)), c.entry) << c.keyword << " " << c.value;
  }
  FileConstraintList list;
  // Four characters are compared, so the end of "nam" already differs from the "e" of "name".
  EXPECT_EQ(list.addCondition("nam", "x"), -1);
  EXPECT_EQ(list.addCondition("color", "x"), -1);
  EXPECT_EQ(list.count(), 0);
}

TEST(FileConstraintTest, IntegerWordWithoutHeapText) {
  const struct {
    int32_t n;
    const char* word;
  } cases[] = {{0, "!i00000000"}, {42, "!i0000002a"}, {-1, "!iffffffff"}, {0x7fffffff, "!i7fffffff"}};
  for (const auto& c : cases) {
    // One more than kWordLength, for the NUL.
    char out[IntegerConstraint::kWordLength + 1];
    EXPECT_EQ(IntegerConstraint::wordOf(c.n, out), 10);
    EXPECT_STREQ(out, c.word);
    // Both ways to make the word must agree, also for negative numbers, which appear as their
    // 32-bit two's complement.
    EXPECT_STREQ(IntegerConstraint(c.n).word().text(), c.word);
  }
}

TEST(FileConstraintTest, ConstructorsAndKeyPatterns) {
  EXPECT_STREQ(SizeConstraint(1024u).word().text(), "!s00000400");
  EXPECT_STREQ(IntegerConstraint(-1).word().text(), "!iffffffff");
  // The upper value 0 stands for the open limit here, not for a size of 0.
  EXPECT_STREQ(NumericConstraint("!s", 1024, 0).word().text(), "!s00000400~~!s7fffffff");
  EXPECT_STREQ(ModDateConstraint(dateOf(2001, 3, 2)).word().text(), "!d2a620000");
  EXPECT_STREQ(DateConstraint("!c", dateOf(1980, 1, 1), dateOf(2001, 3, 2)).word().text(), "!c00210000~~!c2a620000");
  SizeConstraint original(7u);
  SizeConstraint copy(original);
  EXPECT_STREQ(copy.word().text(), "!s00000007");
  XString pattern;
  PathConstraint("/docs").getKeyPattern(pattern);
  // The "*" follows the folder directly, so this pattern also fits names such as "/docs2/a.txt"; a
  // closing slash in the condition prevents that.
  EXPECT_STREQ(pattern.text(), "!n/docs*");
  NameConstraint("A.txt").getKeyPattern(pattern);
  EXPECT_STREQ(pattern.text(), "!na.txt");
}

TEST(FileConstraintTest, AttributeWords) {
  lx::DocumentAttributes doc;
  doc.fileName = "/data/Report.doc";
  doc.fileSize = 5000;
  doc.modified = dateOf(2001, 3, 2);
  doc.created = dateOf(1980, 1, 1);
  StringList words;
  // The old word must be gone afterwards: the five words counted below are full name, base name,
  // size and two dates.
  words.add("stale");
  lx::makeFileConstraintWords(doc, words);
  ASSERT_EQ(words.count(), 5);
  EXPECT_STREQ(words.at(0), "!n/data/Report.doc");
  EXPECT_STREQ(words.at(1), "!nreport.doc");
  // The base name starts in lower case like a name condition, while the full name starts with "/"
  // and keeps its capitals.
  EXPECT_STREQ(words.at(2), "!s00001388");
  EXPECT_STREQ(words.at(3), "!d2a620000");
  EXPECT_STREQ(words.at(4), "!c00210000");

  doc.fileName = "plain.txt";  // no folder: one name word
  lx::makeFileConstraintWords(doc, words);
  EXPECT_EQ(words.count(), 4);

  // An item inside a container gets three name words: the container's full name, its base name and
  // the item's own name. With size and two dates that makes six.
  doc.fileName = "/z/Arch.zip>1|inner.txt";
  doc.containerFile = "/z/Arch.zip";
  doc.itemName = "inner.txt";
  lx::makeFileConstraintWords(doc, words);
  ASSERT_EQ(words.count(), 6);
  EXPECT_STREQ(words.at(0), "!n/z/Arch.zip");
  EXPECT_STREQ(words.at(1), "!narch.zip");
  EXPECT_STREQ(words.at(2), "!ninner.txt");
}

// The indexer's attribute words are the words the conditions are made of,
// also for names the word's capacity clips and first characters with case.
TEST(FileConstraintTest, AttributeWordsAreTheConditionsWords) {
  // Here the base name is too long as well, while in longFolder only the full path is and
  // "Short.txt" stays whole.
  const std::string longName = "/deep/" + std::string(600, 'Q') + ".txt";
  const std::string longFolder = "/" + std::string(600, 'f') + "/Short.txt";
  const char* const names[] = {"/data/Report.doc", "Plain.TXT",       "",
                               "/trailing/",       "\xC9t\xE9.txt",   "/x/\xC9t\xE9.txt",
                               longName.c_str(),   longFolder.c_str()};
  for (const char* name : names) {
    lx::DocumentAttributes doc;
    doc.fileName = name;
    doc.fileSize = 0x7fffffffu;
    // This is the last day a DOS date can hold, and 1979 below lies before the first. The test
    // fixes no value for them, only that both sides encode them alike.
    doc.modified = dateOf(2107, 12, 31);
    doc.created = dateOf(1979, 6, 1);
    StringList words;
    lx::makeFileConstraintWords(doc, words);
    // A name ending in "/" has an empty base name, which still gives the bare word "!n".
    const char* base = std::strrchr(name, '/') ? std::strrchr(name, '/') + 1 : name;
    std::vector<std::string> expected = {NameConstraint(name).word().text()};
    // The encoded words are compared, not the names, and equal ones are expected once. "Plain.TXT"
    // has no folder, so it yields a single name word.
    if (NameConstraint(base).word().compare(NameConstraint(name).word()) != 0)
      expected.push_back(NameConstraint(base).word().text());
    expected.push_back(SizeConstraint(doc.fileSize).word().text());
    expected.push_back(ModDateConstraint(doc.modified).word().text());
    expected.push_back(CreateDateConstraint(doc.created).word().text());
    ASSERT_EQ(words.count(), static_cast<int>(expected.size())) << name;
    for (int i = 0; i < words.count(); ++i) EXPECT_EQ(words.at(i), expected[static_cast<size_t>(i)]) << name;
  }
  lx::DocumentAttributes item;
  item.fileName = "/z/A.zip>1|\xC9.txt";
  // This differs from the front part of fileName, so the first two words show that the container's
  // name is taken from this field.
  item.containerFile = longFolder.c_str();
  item.itemName = "\xC9.txt";
  StringList words;
  lx::makeFileConstraintWords(item, words);
  ASSERT_EQ(words.count(), 6);
  EXPECT_STREQ(words.at(0), NameConstraint(longFolder.c_str()).word().text());
  EXPECT_STREQ(words.at(1), NameConstraint("Short.txt").word().text());
  EXPECT_STREQ(words.at(2), NameConstraint("\xC9.txt").word().text());
  // A clipped word fills the capacity except for the NUL.
  EXPECT_EQ(std::strlen(words.at(0)), static_cast<size_t>(XString::kDefaultCapacity - 1));
  // The first character is lowered beyond ASCII too: C9 becomes E9.
  EXPECT_STREQ(words.at(2), "!n\xE9.txt");
}

TEST(FileConstraintTest, WordsOfADocumentRecord) {
  DocInfo doc;
  // No separate container or item is set on the record here, so the three name words must come
  // from splitting this one name.
  doc.FileName.assign("/z/Arch.zip>1|Inner.txt");
  doc.FileSize = 1024;
  doc.modDate = dateOf(2001, 3, 2);
  StringList words;
  makeFileConstraintWords(doc, words);
  ASSERT_EQ(words.count(), 6);
  EXPECT_STREQ(words.at(0), "!n/z/Arch.zip");
  EXPECT_STREQ(words.at(1), "!narch.zip");
  EXPECT_STREQ(words.at(2), "!ninner.txt");
  EXPECT_STREQ(words.at(3), "!s00000400");
  EXPECT_STREQ(words.at(4), "!d2a620000");
  FileConstraintList list;
  list.addCondition("name", "inner.txt");
  EXPECT_EQ(list.matchesDocument(doc), 1);
  // With the item gone from the name, the same condition no longer finds "!ninner.txt".
  doc.FileName.assign("/docs/Plain.txt");
  EXPECT_EQ(list.matchesDocument(doc), 0);
  makeFileConstraintWords(doc, words);
  EXPECT_STREQ(words.at(0), "!n/docs/Plain.txt");
  EXPECT_STREQ(words.at(1), "!nplain.txt");
}

TEST(FileConstraintTest, Evaluation) {
  lx::DocumentAttributes a, b, c, item;
  a.fileName = "/docs/a.txt";
  a.fileSize = 100;
  a.modified = dateOf(2005, 6, 1);
  b.fileName = "/docs/b.txt";
  b.fileSize = 3000;
  b.modified = dateOf(1999, 6, 1);
  c.fileName = "/other/c.doc";
  c.fileSize = 3000;
  c.modified = dateOf(2005, 6, 1);
  item.fileName = "/z/arch.zip>1|inner.txt";
  item.containerFile = "/z/arch.zip";
  item.itemName = "inner.txt";

  // Each name is put in front of what is there, so the list reads c.doc, a.txt, date. For a the
  // steps give 0, then 0 or 1, then 1 and 1, which is 1.
  FileConstraintList names;  // either name, and the date
  names.addCondition("date", "M01/D01/Y2000~~");
  names.addCondition("name", "a.txt");
  names.addCondition("name", "c.doc");
  EXPECT_EQ(names.at(2)[0], '&');  // "|" conditions went to the front
  EXPECT_EQ(lx::matchesDocument(names, a), 1);
  EXPECT_EQ(lx::matchesDocument(names, b), 0);  // name fits, date does not
  EXPECT_EQ(lx::matchesDocument(names, c), 1);

  FileConstraintList path;
  path.addCondition("path", "/docs/");
  EXPECT_EQ(lx::matchesDocument(path, a), 1);
  EXPECT_EQ(lx::matchesDocument(path, b), 1);
  EXPECT_EQ(lx::matchesDocument(path, c), 0);

  FileConstraintList size;
  size.addCondition("size", "1000~~");
  EXPECT_EQ(lx::matchesDocument(size, a), 0);
  EXPECT_EQ(lx::matchesDocument(size, b), 1);
  FileConstraintList notSize;
  // A single "~" negates the exact size, so only a, with its 100 bytes, is refused.
  notSize.addCondition("size", "~100");
  EXPECT_EQ(lx::matchesDocument(notSize, a), 0);
  EXPECT_EQ(lx::matchesDocument(notSize, b), 1);

  FileConstraintList excl;
  excl.addCondition("path", "/docs/");
  // The path gives 1 for a, but "!n*.txt" matches too, so the second step is 1 and not 1, which is
  // 0.
  excl.addCondition("excl", "*.txt");
  EXPECT_EQ(lx::matchesDocument(excl, a), 0);

  // Each pattern meets one of the item's three name words; "arch*" fits the container's base name.
  for (const char* name : {"/z/arch.zip", "arch.zip", "inner.txt", "arch*"}) {
    FileConstraintList zip;
    zip.addCondition("name", name);
    EXPECT_EQ(lx::matchesDocument(zip, item), 1) << name;
  }
  FileConstraintList empty;
  EXPECT_EQ(lx::matchesDocument(empty, a), 0);
}

TEST(FileConstraintTest, Describe) {
  FileConstraintList list;
  list.addCondition("size", "1000~~");
  list.addCondition("name", "a.txt");
  XString out;
  list.describe(out);
  // The name comes first although it was added last, because it is an alternative. Two blanks
  // follow it, one from its own description and one from the list.
  EXPECT_STREQ(out.text(), "xfilter (name \"a.txt\"  size \"1000~~2147483647\" )");

  struct Case {
    const char* keyword;
    const char* value;
    const char* text;
  };
  // The missing lower date shows up filled in as 1 January 1980. Names and folders end in a blank
  // of their own, sizes and dates do not.
  const Case cases[] = {
      {"size", "~1000", "size \"~1000\""},
      {"date", "M03/D02/Y2001", "date \"M03/D02/Y2001\""},
      {"created", "~~M03/D02/Y2001", "created \"M01/D01/Y1980~~M03/D02/Y2001\""},
      {"excl", "x.tmp", "excl \"x.tmp\" "},
      {"path", "/d", "path \"/d\" "},
  };
  for (const Case& c : cases) {
    FileConstraintList one;
    one.addCondition(c.keyword, c.value);
    char op = 0;
    XString word, text;
    ASSERT_TRUE(one.getEntry(0, &op, word));
    describeConstraintWord(text, word.text(), op);
    EXPECT_STREQ(text.text(), c.text) << c.keyword;
  }
  char op;
  XString word;
  // The list has two entries, so index 5 must be refused before op or word is written.
  EXPECT_FALSE(list.getEntry(5, &op, word));
}

}  // namespace
