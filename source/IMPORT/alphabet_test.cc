/*
 * Checks how an Alphabet turns words and request text into their mapped form, and how its tables
 * are set, switched and kept in a file. Each test makes its own objects, changes tables or options
 * through the setters, then looks at the result in the tables themselves or in a mapped word.
 * Where the word matters, mapped() is mostly used, as it also compares two forms of mapWord. The
 * file tests work in a temporary directory, with a file written by another Alphabet or with
 * hand-made text.
 */
#include "IMPORT/alphabet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The word through both forms of mapWord, which must agree.
std::string mapped(const Alphabet& a, const char* word) {
  XString out;
  // Both forms return the length of the mapped word. The room given to the buffer form leaves out
  // the terminator, hence the size less one; a word that maps to more than 63 characters would be
  // cut there and make the two differ.
  const int32_t length = a.mapWord(out, word);
  char buffer[64];
  const int32_t n = a.mapWord(buffer, static_cast<int32_t>(sizeof buffer) - 1, word);
  EXPECT_EQ(n, length) << word;
  EXPECT_EQ(std::string(buffer), out.text()) << word;
  return out.text();
}

// The room counts characters without the terminator: with room 4, bytes 0 to 3 hold the word and
// byte 4 the NUL, so byte 5 is the first that must still have its 'x'.
TEST(AlphabetTest, MapWordIntoABufferKeepsToItsRoom) {
  const Alphabet a;
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(a.mapWord(buffer, 4, "ABCDEFG"), 4);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], 'x');
  // Cut inside a run of blanks: the blanks are trimmed off.
  EXPECT_EQ(a.mapWord(buffer, 4, "ab,,cd"), 2);
  // Commas are blanks by default, so the four places take 'a', 'b' and two blanks, and trimming
  // leaves 2. Had the run become one blank, 'c' would have fitted and the result would be 4.
  EXPECT_STREQ(buffer, "ab");
  // An empty word still writes the terminator, over the "ab" of the call before.
  EXPECT_EQ(a.mapWord(buffer, 4, ""), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(AlphabetTest, MapWordOfALengthReadsNoFurtherThanIt) {
  lxhAlphabet tables;
  tables.setIgnore(static_cast<uint8_t>('\''));  // dropped from words
  Alphabet a;
  a.assignTables(tables);
  char buffer[16];
  // The text is a std::string because one case holds a NUL, at which a C string would end. The
  // length is what mapWord may read, the room what it may write without the terminator.
  struct Case {
    std::string text;
    int32_t length;
    int32_t room;
    const char* expected;
  };
  const Case cases[] = {
      {"ABCdef", 3, 15, "abc"},                 // the rest of the text is not read
      {"it's fine", 4, 15, "its"},              // a dropped character inside
      {"''''X", 4, 15, ""},                     // only dropped characters
      {std::string("ab\0cd", 5), 5, 15, "ab"},  // a NUL ends the word early
      {"ABCDEFGH", 8, 4, "abcd"},               // cut at the room
      {"a'b'c'd'e'f", 11, 3, "abc"},            // dropped ones take no room
      {"ab, ", 4, 15, "ab"},                    // trailing blanks trimmed
  };
  for (const Case& c : cases) {
    // Refilled for each case, so that text left by the one before cannot pass for this one's
    // result.
    std::memset(buffer, 'x', sizeof buffer);
    const int32_t n = a.mapWord(buffer, c.room, c.text.data(), c.length);
    EXPECT_EQ(std::string(buffer), c.expected) << c.text;
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.expected))) << c.text;
  }
}

TEST(AlphabetTest, DefaultClasses) {
  const Alphabet a;
  EXPECT_EQ(uint32_t{a.tag}, lxhAlphabet::kTag);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('a')], lxhAlphabet::kLetter);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('7')], lxhAlphabet::kLetter);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('_')], lxhAlphabet::kLetter);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('@')], lxhAlphabet::kLetter);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('-')], lxhAlphabet::kHyphen);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>(',')], lxhAlphabet::kSpace);
  EXPECT_EQ(a.charClass[0], lxhAlphabet::kIgnore);
  EXPECT_EQ(a.charClass[0xE9], lxhAlphabet::kLetter);  // e acute
  EXPECT_EQ(a.upper[static_cast<uint8_t>('q')], 'Q');
  EXPECT_EQ(a.lower[0xC9], 0xE9);
  EXPECT_EQ(int32_t{a.hyphenOption}, 3);
  // charClass still says kHyphen for '-', while effectiveClass gives what the hyphen option makes
  // of it: 0 under option 3, where the hyphen splits words.
  EXPECT_EQ(a.effectiveClass[static_cast<uint8_t>('-')], 0);
  // Hyphen splits, '_' and '@' join, case folded to lower.
  EXPECT_EQ(mapped(a, "Tea-Time"), "tea time");
  EXPECT_EQ(mapped(a, "A_b@C"), "a_b@c");
  EXPECT_EQ(mapped(a, "word,,  "), "word");
}

// Guards the defaults against changes that leak from one object into the next: objects built
// before and after the inner block must be equal, although those inside it had classes, hyphen
// option and case changed.
TEST(AlphabetTest, ChangingOneAlphabetLeavesLaterDefaultsAsTheyWere) {
  const Alphabet before;
  {
    Alphabet changed;
    ASSERT_EQ(changed.setLetter('%', '%', '%', '%'), 0);
    changed.setSpace(static_cast<uint8_t>('x'));
    changed.setHyphenOption(1);
    changed.setUpperCase(true);
    lxhAlphabet plain;
    plain.setIgnore(static_cast<uint8_t>('a'));
    plain.clear();
  }
  const Alphabet after;
  const lxhAlphabet plainAfter;
  EXPECT_EQ(after.charClass[static_cast<uint8_t>('%')], lxhAlphabet::kSpace);
  EXPECT_EQ(after.charClass[static_cast<uint8_t>('x')], lxhAlphabet::kLetter);
  EXPECT_EQ(plainAfter.charClass[static_cast<uint8_t>('a')], lxhAlphabet::kLetter);
  EXPECT_EQ(int32_t{after.hyphenOption}, 3);
  EXPECT_EQ(mapped(after, "Tea-Time"), "tea time");
  EXPECT_EQ(std::memcmp(before.characterMap(), after.characterMap(), 256), 0);
  // The cast narrows the comparison to the lxhAlphabet part. memcmp looks at every byte, so a
  // field or gap that construction left unset could make it fail.
  EXPECT_EQ(std::memcmp(&static_cast<const lxhAlphabet&>(before), &plainAfter, sizeof(lxhAlphabet)), 0);
}

TEST(AlphabetTest, SetLetterRefusesWhiteAndZero) {
  Alphabet a;
  // A refused call returns nonzero and leaves the class alone: '%' is still a blank after two
  // refusals and becomes a letter with the accepted call.
  EXPECT_NE(a.setLetter('%', ' ', '%', '%'), 0);
  EXPECT_NE(a.setLetter('%', '%', '\b', '%'), 0);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('%')], lxhAlphabet::kSpace);
  EXPECT_EQ(a.setLetter('%', '%', '%', '%'), 0);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('%')], lxhAlphabet::kLetter);
}

TEST(AlphabetTest, CaseAndAccentSwitches) {
  Alphabet a;
  // Upper and lower case exclude each other: setting one clears the other's flag, and the
  // character map is up to date as soon as the call returns.
  a.setUpperCase(true);
  EXPECT_EQ(a.flags() & Alphabet::kLowerCase, 0u);
  EXPECT_EQ(a.characterMap()[static_cast<uint8_t>('a')], 'A');
  a.setLowerCase(true);
  EXPECT_EQ(a.flags() & Alphabet::kUpperCase, 0u);
  EXPECT_EQ(a.characterMap()[static_cast<uint8_t>('A')], 'a');
  // This call passes the capital 0xC9 ahead of the small 0xE9; a line in the [Letters] section of
  // a file has them the other way round.
  a.setLetter(0xE9, 0xC9, 0xE9, 'e');
  a.setAccentFolding(true);
  EXPECT_EQ(a.characterMap()[0xE9], 'e');
}

// The default alphabet folds the accents of Windows-1252 letters, so that an
// accent-insensitive index finds "cafe" in "Caf\xE9"; ligatures and letters
// without a plain base stay.
TEST(AlphabetTest, DefaultAlphabetFoldsAccents) {
  Alphabet a;
  XString out(64);
  // Some literals are split after an escape because the next letter is a hex digit, which the
  // escape would otherwise take in: "\x9Ea" would be read as one number.
  const struct {
    const char* word;
    const char* folded;  // lower case, accents folded
    const char* kept;    // lower case only
  } cases[] = {
      {"Caf\xE9", "cafe", "caf\xE9"},
      {"NA\xCFVE", "naive", "na\xEFve"},
      {"\xC5ngstr\xF6m", "angstrom", "\xE5ngstr\xF6m"},
      {"\x8A"
       "a\x9E"
       "a",
       "saza",
       "\x9A"
       "a\x9E"
       "a"},
      {"Stra\xDF"
       "e \xC6sir \x8Cuvre",
       "stra\xDF"
       "e \xE6sir \x9Cuvre",
       "stra\xDF"
       "e \xE6sir \x9Cuvre"},
  };
  for (const auto& c : cases) {
    a.setAccentFolding(true);
    a.mapWord(out, c.word);
    EXPECT_STREQ(out.text(), c.folded) << c.word;
    a.setAccentFolding(false);
    a.mapWord(out, c.word);
    EXPECT_STREQ(out.text(), c.kept) << c.word;
  }
}

TEST(AlphabetTest, MapFlagsAtOnceAsTheSwitchesLeaveThem) {
  // Every start and every end of the switches an index's alphabet takes.
  for (int start = 0; start < 6; ++start) {
    for (int fold = 0; fold < 2; ++fold) {
      for (int lower = 0; lower < 2; ++lower) {
        Alphabet a;
        a.setSpace('x');  // a table the map has not seen yet
        a.setAccentFolding(start & 1);
        if (start >= 2) a.setUpperCase(start < 4);
        if (start >= 4) a.setLowerCase(true);
        Alphabet b = a;
        a.setAccentFolding(fold);
        a.setUpperCase(false);
        a.setLowerCase(lower);
        // setMapFlags replaces the whole set, so a flag left out is cleared: from start 3 with
        // fold 0 and lower 0, both objects must end without folding and without either case.
        b.setMapFlags((fold ? Alphabet::kFoldAccents : 0) | (lower ? Alphabet::kLowerCase : 0));
        EXPECT_EQ(a.flags(), b.flags()) << start << fold << lower;
        EXPECT_EQ(0, std::memcmp(a.characterMap(), b.characterMap(), 256)) << start << fold << lower;
      }
    }
  }
}

TEST(AlphabetTest, HyphenOptions) {
  struct Case {
    int32_t option;
    uint8_t mode;
    const char* word;
  };
  // Options and modes are numbered differently: 0 and 3 both split with mode 0, while 2 and 4 both
  // keep the hyphen here but as modes 2 and 3.
  const Case cases[] = {
      {0, 0, "tea time"}, {1, 1, "teatime"}, {2, 2, "tea-time"}, {3, 0, "tea time"}, {4, 3, "tea-time"}};
  for (const Case& c : cases) {
    Alphabet a;
    a.setHyphenOption(c.option);
    EXPECT_EQ(a.hyphenMode(), c.mode) << c.option;
    EXPECT_EQ(mapped(a, "tea-time"), c.word) << c.option;
  }
}

TEST(AlphabetTest, FileRoundTripWithEscapes) {
  lxtest::TempDir dir;
  Alphabet a;
  // The backslash, tab and carriage return make the writer use its two-digit escapes. '%' and 'x'
  // leave their default classes, blank and letter, so b can learn the new ones only from the file.
  a.setHyphen('\\');
  a.setIgnore('\t');
  a.setIgnore('\r');
  a.setLetter('%', '%', '%', '%');
  a.setSpace('x');
  a.setHyphenOption(2);
  const std::string path = dir.file("ALPHA.DAT");
  ASSERT_EQ(a.writeFile(path.c_str()), 0);
  const std::string text = lxtest::readFile(path);
  // With position 0, rfind tests for a prefix: it matches at the start or not at all.
  EXPECT_EQ(text.rfind("Lexhound Alphabet File\n\n[Letters] // Original letter", 0), 0u);
  EXPECT_NE(text.find(" a a A a\n"), std::string::npos);
  EXPECT_NE(text.find("[Hyphens]\n -\\5c\n"), std::string::npos);
  EXPECT_NE(text.find("\\09"), std::string::npos);
  EXPECT_NE(text.find("[End]\nHyphenOption = 2\n"), std::string::npos);

  Alphabet b;
  ASSERT_EQ(b.readFile(path.c_str()), 0);
  // Zero has its own check below. Case and accent forms are compared for letters, the class whose
  // file lines list them.
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(b.charClass[c], a.charClass[c]) << c;
    if (a.charClass[c] == lxhAlphabet::kLetter) {
      EXPECT_EQ(b.upper[c], a.upper[c]) << c;
      EXPECT_EQ(b.lower[c], a.lower[c]) << c;
      EXPECT_EQ(b.unaccented[c], a.unaccented[c]) << c;
    }
  }
  EXPECT_EQ(int32_t{b.hyphenOption}, 2);
  EXPECT_EQ(b.charClass[0], lxhAlphabet::kIgnore);
  EXPECT_STREQ(b.fileName().text(), path.c_str());
}

TEST(AlphabetTest, SectionsOnlyAddAndHyphenFallback) {
  lxtest::TempDir dir;
  const std::string path =
      dir.write("A.DAT", "LEXHOUND ALPHABET FILE\r\nskipped\r\n[Ignore]\r\n x\\00\\zz\r\n\r\n[End]\r\n");
  Alphabet a;
  ASSERT_EQ(a.readFile(path.c_str(), 1), 0);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('x')], lxhAlphabet::kIgnore);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>(',')], lxhAlphabet::kSpace);  // default kept
  EXPECT_EQ(int32_t{a.hyphenOption}, 1);                                   // no HyphenOption line: the engine option
  EXPECT_EQ(mapped(a, "axb"), "ab");

  Alphabet missing;
  // A read that fails still takes over the given hyphen option and the file's name.
  EXPECT_EQ(missing.readFile(dir.file("none.dat").c_str(), 4), -1);
  EXPECT_EQ(int32_t{missing.hyphenOption}, 4);
  EXPECT_STREQ(missing.fileName().text(), dir.file("none.dat").c_str());

  const std::string bad = dir.write("B.DAT", "not an alphabet\n");
  EXPECT_EQ(missing.readFile(bad.c_str()), -1);
}

TEST(AlphabetTest, FileLinesAcrossBuffersKeepTheirLimits) {
  lxtest::TempDir dir;
  std::string text = "Lexhound Alphabet File\r\n\r\n[Letters]\n";
  for (int i = 0; i < 70; ++i) text += " \xe9 \xe9 \xc9 e\r\n";  // past the first buffers
  text += "[Spaces]\n " + std::string(1030, 'y') + "z\n";        // the line's room ends before z
  text += std::string(" q") + '\0' + "w\n";                      // a zero byte ends a line
  text += "\n[End]\nHyphenOption = 2";                           // no line feed at the end
  const std::string path = dir.write("LINES.DAT", text);
  Alphabet a;
  ASSERT_EQ(a.readFile(path.c_str()), 0);
  EXPECT_EQ(a.charClass[0xe9], lxhAlphabet::kLetter);
  EXPECT_EQ(a.upper[0xe9], 0xc9);
  EXPECT_EQ(a.unaccented[0xe9], 'e');
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('y')], lxhAlphabet::kSpace);
  // What a line holds beyond its room is dropped, so 'z' keeps its default class although it
  // stands in the [Spaces] section.
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('z')], lxhAlphabet::kLetter);
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('q')], lxhAlphabet::kSpace);
  // The zero byte makes "w" a line of its own, and a line's first character is not taken as
  // listed.
  EXPECT_EQ(a.charClass[static_cast<uint8_t>('w')], lxhAlphabet::kLetter);  // first of its line
  EXPECT_EQ(int32_t{a.hyphenOption}, 2);
}

TEST(AlphabetTest, MapRequestKeepsQuotesAndSpecials) {
  const Alphabet a;
  XString out;
  // Quoted words pass unchanged, while outside the quotes letters are lowered and the hyphen of
  // "Tea-Time" splits. The hyphen of ":-5" and the '*' stay.
  a.mapRequestText(out, "\"Tea-Time\" AND Tea-Time:-5 app*");
  EXPECT_STREQ(out.text(), "\"Tea-Time\" and tea time:-5 app*");
}

}  // namespace
