/*
 * Checks the text field table and the field tracker with short rows and texts whose offsets can be
 * counted by hand. The table tests parse, read, filter and number rows. The tracker tests follow
 * the order of an import: rows go into the table before the tracker is built on it, then newBlock
 * opens a block, scanBlock or beginField puts hits into it, and applyToWords hands the result to
 * the words. Tracker and table share state, since newBlock can remove rows from the table it was
 * given, so some tests look at both afterwards.
 */
#include "INDEX/text_field_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "INDEX/field_name_table.h"
#include "OBJECTS/string_list.h"
#include "SEARCH/word_buf.h"
#include "support/temp_dir.h"

namespace {

TextFieldRow makeRow(const char* name, const char* start, const char* end, uint32_t flags = 0, uint32_t blockLimit = 0,
                     const char* patterns = "") {
  // The row's arrays start zeroed, so copying at most 79 characters into each leaves the last byte
  // as the terminator, even for a text that is too long. id and match stay unset here; they belong
  // to registerNames and add.
  TextFieldRow r;
  std::strncpy(r.name, name, sizeof r.name - 1);
  std::strncpy(r.startMarker, start, sizeof r.startMarker - 1);
  std::strncpy(r.endMarker, end, sizeof r.endMarker - 1);
  std::strncpy(r.filePatterns, patterns, sizeof r.filePatterns - 1);
  r.blockLimit = blockLimit;
  r.setFlags(flags);
  return r;
}

TEST(TextFieldTableTest, ParsesTheQuotingRulesOfFieldsDat) {
  struct Case {
    const char* line;
    bool ok;
    const char* name;
    const char* start;
    const char* end;
    uint32_t limit;
    const char* patterns;
    uint32_t flags;  // 2 + 4 + 8 as read back
  } cases[] = {
      {"Subject, Subject:, $$$, 2, *.txt, 8", true, "Subject", "Subject:", "$$$", 2, "*.txt", 8},
      {"'a,b', 'x', 'y'", true, "a,b", "x", "y", 0, "", 0},
      {"  'it''s',   '[', ']', 0, '*.msg;*.eml', 6", true, "it's", "[", "]", 0, "*.msg;*.eml", 6},
      {"Name,,,", true, "Name", "", "", 0, "", 0},
      {"'', x, y", false, "", "", "", 0, "", 0},
  };
  // The cases cover bare and quoted values, a comma and a doubled quote inside quotes, blanks
  // before values, and missing trailing values, which read as empty or 0. An empty name makes the
  // line no row.
  for (const Case& c : cases) {
    TextFieldRow r;
    EXPECT_EQ(TextFieldTable::parseLine(c.line, r), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_STREQ(r.name, c.name) << c.line;
    EXPECT_STREQ(r.startMarker, c.start) << c.line;
    EXPECT_STREQ(r.endMarker, c.end) << c.line;
    EXPECT_EQ(r.blockLimit, c.limit) << c.line;
    EXPECT_STREQ(r.filePatterns, c.patterns) << c.line;
    // Each of the three fields holds its own bit or 0, so OR-ing them rebuilds the number. Flags 6
    // must read back as 2 and 4 together: that 2 wins is a matter of matching, not of parsing.
    EXPECT_EQ(r.caseInsensitive | r.regularExpression | r.stored, c.flags) << c.line;
  }
  TextFieldRow r;
  const std::string longName(120, 'n');
  // A name of 120 characters is cut to 79, which leaves room for the NUL in the 80-byte array.
  TextFieldTable::parseLine((longName + ", a, b").c_str(), r);
  EXPECT_EQ(std::strlen(r.name), 79u);
}

TEST(TextFieldTableTest, ReadSkipsTheTitleAndBlankLines) {
  lxtest::TempDir dir;
  // The title is in capitals, line ends mix CRLF and LF, and one line holds nothing but blanks.
  // The empty value between the commas of the "From" row is its file patterns, so the flags still
  // land in the sixth place.
  const std::string path = dir.write("FIELDS.DAT",
                                     "LEXHOUND TEXT FIELD TABLE\r\n\r\n"
                                     "From, 'From:', $$$, 1, , 8\r\n"
                                     "   \r\n"
                                     "Note, '[', ']', 0, '*.txt notes\\*', 2\n");
  TextFieldTable t;
  ASSERT_EQ(t.read(path.c_str()), 0);
  ASSERT_EQ(t.count(), 2);
  EXPECT_STREQ(t.row(0).name, "From");
  EXPECT_EQ(t.row(0).stored, 8u);
  EXPECT_STREQ(t.row(1).filePatterns, "*.txt notes\\*");
  // The table still holds two rows here, so this also checks that a failed open leaves no rows of
  // the earlier file behind.
  EXPECT_EQ(t.read(dir.file("none.dat").c_str()), -1);
  EXPECT_EQ(t.count(), 0);
}

TEST(TextFieldTableTest, SelectForFileKeepsMatchingRows) {
  TextFieldTable t;
  t.add(makeRow("All", "a", "b"));
  t.add(makeRow("Txt", "a", "b", 0, 0, "*.txt"));
  t.add(makeRow("Mail", "a", "b", 0, 0, "*.msg;*.EML"));
  t.add(makeRow("InNotes", "a", "b", 0, 0, "/notes/*"));
  TextFieldTable copy;
  copy.copy(t);
  copy.selectForFile("/home/u/Letter.EML");
  ASSERT_EQ(copy.count(), 2);
  EXPECT_STREQ(copy.row(0).name, "All");
  EXPECT_STREQ(copy.row(1).name, "Mail");
  // Selecting removes rows for good, so the full set must be copied again before another file name
  // is tried. "/notes/a.txt" then keeps "All", "Txt" and "InNotes", and the source table still has
  // its four rows.
  copy.copy(t);
  copy.selectForFile("/notes/a.txt");
  EXPECT_EQ(copy.count(), 3);
  EXPECT_EQ(t.count(), 4);
}

TEST(TextFieldTableTest, BlockLimitDropsRowsFromTheNextBlockOn) {
  TextFieldTable t;
  t.add(makeRow("Always", "a", "b", 0, 0));
  t.add(makeRow("Two", "a", "b", 0, 2));
  t.dropRowsBeyond(1);
  // The limit counts its own block: a row with limit 2 is still there for block 2 and goes at
  // block 3.
  t.dropRowsBeyond(2);
  EXPECT_EQ(t.count(), 2);
  t.dropRowsBeyond(3);
  ASSERT_EQ(t.count(), 1);
  EXPECT_STREQ(t.row(0).name, "Always");

  // A kept row stays, and its new index is told.
  TextFieldTable k;
  k.add(makeRow("One", "a", "b", 0, 1));
  k.add(makeRow("Two", "a", "b", 0, 1));
  k.add(makeRow("Kept", "a", "b", 0, 1));
  k.add(makeRow("Always", "a", "b", 0, 0));
  // Rows 0 and 1 go although row 2 has the same limit, so the kept row moves from index 2 to 0. A
  // caller that holds a row index must take over the returned one.
  EXPECT_EQ(k.dropRowsBeyond(2, 2), 0);
  ASSERT_EQ(k.count(), 2);
  EXPECT_STREQ(k.row(0).name, "Kept");
  EXPECT_EQ(k.dropRowsBeyond(2, -1), -1);
  EXPECT_STREQ(k.row(0).name, "Always");
}

TEST(TextFieldTableTest, RegisterNamesGivesIdsAddingUnknownNames) {
  FieldNameTable names;
  const int32_t known = names.add("Author");
  TextFieldTable t;
  // Differs from the known "Author" in case alone, so it must get that name's id and not a new
  // one.
  t.add(makeRow("author", "a", "b"));
  t.add(makeRow("Subject", "s", "t"));
  t.registerNames(names);
  EXPECT_EQ(t.row(0).id, static_cast<uint32_t>(known));
  EXPECT_EQ(static_cast<int32_t>(t.row(1).id), names.getId("subject"));
  EXPECT_GT(t.row(1).id, 0u);
}

// The hits of one block as "id:start-end" texts.
std::string hitsOf(const FieldTracker& tracker) {
  std::string s;
  for (int32_t i = 0; i < tracker.hitCount(); ++i) {
    const FieldHit& h = tracker.hit(i);
    if (!s.empty()) s += " ";
    // An end still equal to kOpen prints as "open", which keeps a field waiting for its end marker
    // apart from one that ended at the block's length.
    s += std::to_string(h.fieldId) + ":" + std::to_string(h.start) + "-" +
         (h.end == FieldHit::kOpen ? std::string("open") : std::to_string(h.end));
  }
  return s;
}

TEST(FieldTrackerTest, MarkersMakeFieldsAndAnOpenFieldIsCarriedIntoTheNextBlock) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Subject", "Subject:", "$$$"));
  t.add(makeRow("Note", "[", "]"));
  FieldTracker tracker(names, t, nullptr);
  // The test makes no registerNames call of its own; the ids are looked up once the tracker has
  // been built on the table.
  const int32_t subject = names.getId("Subject");
  const int32_t note = names.getId("Note");

  const char* block1 = "Subject: hello [x] [y]";
  tracker.newBlock(1);
  tracker.scanBlock(block1, static_cast<int32_t>(std::strlen(block1)));
  // Only the first "[" starts a field; "$$$" runs to the block's end.
  EXPECT_EQ(hitsOf(tracker), std::to_string(subject) + ":0-22 " + std::to_string(note) + ":15-17");

  const char* block2 = "text [open note";
  tracker.newBlock(2);
  // Both fields of block 1 have ended, the "$$$" one at the block's length 22, so nothing is
  // carried over.
  EXPECT_EQ(tracker.hitCount(), 0);
  tracker.scanBlock(block2, static_cast<int32_t>(std::strlen(block2)));
  EXPECT_EQ(hitsOf(tracker), std::to_string(note) + ":5-open");

  const char* block3 = "still in it] after";
  tracker.newBlock(3);
  EXPECT_EQ(tracker.currentHit(), 0);
  EXPECT_EQ(hitsOf(tracker), std::to_string(note) + ":0-open");
  tracker.scanBlock(block3, static_cast<int32_t>(std::strlen(block3)));
  // The "]" stands at offset 11. A field's end is the offset where its end marker starts.
  EXPECT_EQ(hitsOf(tracker), std::to_string(note) + ":0-11");
}

TEST(FieldTrackerTest, AFieldCarriedPastDroppedRowsKeepsItsOwnRow) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Early", "[x]", "[/x]", 0, 1));  // blocks 1 only
  t.add(makeRow("Note", "<", ">"));
  t.add(makeRow("Other", "{", "}"));
  FieldTracker tracker(names, t, nullptr);
  const std::string note = std::to_string(names.getId("Note"));
  const std::string other = std::to_string(names.getId("Other"));
  tracker.newBlock(1);
  const char* block1 = "aa <open note";
  tracker.scanBlock(block1, static_cast<int32_t>(std::strlen(block1)));
  ASSERT_EQ(hitsOf(tracker), note + ":3-open");
  // "Early" goes from block 2 on; the open note still ends at its own marker.
  tracker.newBlock(2);
  EXPECT_EQ(t.count(), 2);
  const char* block2 = "still > after {x}";
  tracker.scanBlock(block2, static_cast<int32_t>(std::strlen(block2)));
  // Dropping "Early" moves "Note" from row 1 to row 0, and the open hit's row index must move with
  // it. With the old index 1 the hit would wait for the "}" of "Other" and end at 16 instead of 6.
  EXPECT_EQ(hitsOf(tracker), note + ":0-6 " + other + ":14-16");
}

TEST(FieldTrackerTest, ARowPastItsLimitEndsItsOpenFieldButStartsNoOther) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Other", "{", "}"));
  t.add(makeRow("Early", "[x]", "[/x]", 0, 1));
  FieldTracker tracker(names, t, nullptr);
  const std::string early = std::to_string(names.getId("Early"));
  tracker.newBlock(1);
  const char* block1 = "[x] early text";
  tracker.scanBlock(block1, static_cast<int32_t>(std::strlen(block1)));
  ASSERT_EQ(hitsOf(tracker), early + ":0-open");
  tracker.newBlock(2);
  const char* block2 = "more [/x] then [x] again";
  tracker.scanBlock(block2, static_cast<int32_t>(std::strlen(block2)));
  // The row outlives its limit because its field is open, so "[/x]" at 5 ends the field. The "[x]"
  // at 15 starts nothing, since limit 1 is below block 2.
  EXPECT_EQ(hitsOf(tracker), early + ":0-5");
  tracker.newBlock(3);  // nothing carried: the row goes now
  ASSERT_EQ(t.count(), 1);
  EXPECT_STREQ(t.row(0).name, "Other");
}

TEST(FieldTrackerTest, MatchRoutinesFollowTheFlags) {
  struct Case {
    uint32_t flags;
    const char* start;
    const char* text;
    int32_t found;  // start offset, -1 none
  } cases[] = {
      {0, "TO:", "cc: x to: y TO: z", 12},
      {2, "TO:", "cc: x to: y TO: z", 6},
      {4, "t[aeiou]:", "cc: x to: y", 6},
      {6, "t[aeiou]:", "cc: t[aeiou]: to:", 4},  // 2 wins over 4: plain text without case
      {0, "zz", "no marker", -1},
  };
  for (const Case& c : cases) {
    FieldNameTable names;
    TextFieldTable t;
    t.add(makeRow("F", c.start, "$$$", c.flags));
    FieldTracker tracker(names, t, nullptr);
    tracker.newBlock(1);
    tracker.scanBlock(c.text, static_cast<int32_t>(std::strlen(c.text)));
    if (c.found < 0) {
      EXPECT_EQ(tracker.hitCount(), 0) << c.text;
    } else {
      ASSERT_EQ(tracker.hitCount(), 1) << c.text;
      EXPECT_EQ(tracker.hit(0).start, c.found) << c.text;
    }
  }
}

TEST(FieldTrackerTest, ImporterFieldsAndAHitAtZeroReplacingTheCarriedOne) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Head", "H", "$$$"));
  FieldTracker tracker(names, t, nullptr);
  tracker.newBlock(1);
  tracker.beginField("Chapter", 4);
  const int32_t chapter = names.getId("chapter");
  EXPECT_GT(chapter, 0);
  EXPECT_EQ(tracker.currentHit(), 0);
  tracker.beginField("Aside", 2);
  // "Aside" starts before "Chapter" and is inserted ahead of it, so index 0 now means the new hit
  // and "Chapter" has moved to 1. The endField below must close "Aside" and leave "Chapter" open.
  EXPECT_EQ(tracker.currentHit(), 0);  // ordered by start
  tracker.endField(3);
  EXPECT_EQ(tracker.hit(0).end, 3);
  EXPECT_EQ(tracker.hit(1).end, FieldHit::kOpen);
  EXPECT_EQ(tracker.hit(1).row, -1);

  // The open "Chapter" goes on into block 2, where "Head" at 0 replaces it.
  tracker.newBlock(2);
  ASSERT_EQ(tracker.hitCount(), 1);
  EXPECT_EQ(tracker.hit(0).fieldId, chapter);
  // "H" matches at offset 0, where the carried hit also starts, so one hit is left and not two.
  // Its "$$$" end is the block's length, 5.
  tracker.scanBlock("Hello", 5);
  ASSERT_EQ(tracker.hitCount(), 1);
  EXPECT_EQ(tracker.hit(0).fieldId, names.getId("Head"));
  EXPECT_EQ(tracker.hit(0).end, 5);
}

TEST(FieldTrackerTest, StoredRowsAndCallerPatternsMarkNamesStored) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Kept", "k", "$$$", 8));
  t.add(makeRow("Plain", "p", "$$$", 0));
  t.add(makeRow("Author", "a", "$$$", 0));
  // The written NUL and the literal's own terminator make the double NUL that ends the pattern
  // list. "auth*" must match "Author" without regard to case, while "Kept" is stored through its
  // flag 8.
  FieldTracker tracker(names, t, "auth*\0");
  EXPECT_TRUE(names.isStored(static_cast<uint32_t>(names.getId("Kept"))));
  EXPECT_FALSE(names.isStored(static_cast<uint32_t>(names.getId("Plain"))));
  EXPECT_TRUE(names.isStored(static_cast<uint32_t>(names.getId("Author"))));
}

TEST(FieldTrackerTest, ApplyToWordsGivesFieldIdsAndCollectsStoredText) {
  FieldNameTable names;
  TextFieldTable t;
  t.add(makeRow("Subject", "Subject:", "\n", 8));
  t.add(makeRow("Note", "[", "$$$"));
  FieldTracker tracker(names, t, nullptr);
  const char* text = "Hi Subject: big news\nbody [tail end";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  // The words and where they start.
  const char* words[] = {"Hi", "Subject", "big", "news", "body", "tail", "end"};
  // Offsets must ascend, because applyToWords walks words and hits forward in one pass. "Subject"
  // spans 3 to 20, the newline, so "body" at 21 is outside; "Note" runs from 26 to the block's
  // length 35 and takes the last two words.
  const int32_t offsets[] = {0, 3, 12, 16, 21, 27, 32};
  WordBuf buf;
  for (uint32_t i = 0; i < 7; ++i) buf.add(words[i], static_cast<int32_t>(std::strlen(words[i])), i + 1, 0);
  tracker.newBlock(1);
  tracker.scanBlock(text, length);
  tracker.applyToWords(text, length, offsets, buf);
  const int32_t subject = names.getId("Subject");
  const int32_t note = names.getId("Note");
  const int32_t expected[] = {0, subject, subject, subject, 0, note, note};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(buf.getEntry(i).fieldId, expected[i]) << words[i];
  EXPECT_NE(buf.hasFieldWords(), 0u);

  StringList stored;
  names.getStoredValues(stored);
  // One stored field gives two entries, its name and its text. The text includes the start marker
  // but stops before the end marker, here the newline, and "Note" adds nothing because it lacks
  // flag 8.
  ASSERT_EQ(stored.count(), 2);
  EXPECT_STREQ(stored.at(0), "Subject");
  EXPECT_STREQ(stored.at(1), "Subject: big news");
}

}  // namespace
