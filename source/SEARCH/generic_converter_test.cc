/*
 * Drives the text, RTF, HTML and word-list converters with hand-built lines full of control codes
 * and compares the exact bytes that come out. A line from makeLine goes through a converter made
 * by makeConverter, and the result lands in a callback's string, a memory buffer or a file,
 * whichever the OutputSpec names. convert() holds the usual order of calls: beginText with the hit
 * count, normalizeIndent and convertLine for the lines, then endText and terminateOutput. Tests
 * that run a converter look at its output after terminateOutput or its destruction and do not rely
 * on bytes arriving earlier.
 */
#include "SEARCH/generic_converter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/html_entity_table.h"
#include "IMPORT/html_maker.h"
#include "IMPORT/rtf_maker.h"
#include "IMPORT/text_format.h"
#include "support/temp_dir.h"

namespace {

// Copies the bytes without a closing NUL, so length alone marks the end of the text. The text must
// fit the line's own room and an int16_t, as neither is checked here; control codes count towards
// the length like other bytes.
TextLine makeLine(const std::string& text, uint32_t type, int16_t indent = 0) {
  TextLine line;
  std::memcpy(line.text, text.data(), text.size());
  line.length = static_cast<int16_t>(text.size());
  line.lineType = type;
  line.indent = indent;
  return line;
}

int32_t collect(void* data, const char* bytes, int32_t n) {
  // The data pointer has to be the std::string given as pOutputData. Appending by count keeps a
  // NUL byte, should one arrive.
  static_cast<std::string*>(data)->append(bytes, static_cast<size_t>(n));
  return n;
}

// Runs the lines through a converter of the type and answers what the
// callback received. The hit count is that of the lines' hit codes.
std::string convert(int32_t type, const std::vector<TextLine>& lines, const char* before = nullptr,
                    const char* after = nullptr, bool frame = false) {
  int32_t hits = 0;
  for (const TextLine& line : lines)
    hits += static_cast<int32_t>(std::count(line.text, line.text + line.length, '\x01'));
  // A hit has a code on either side, so four codes make (4 + 1) / 2 = 2 hits. Rounding up lets a
  // lone code, as in the escaped-code case, count as one hit.
  hits = (hits + 1) / 2;
  std::string out;
  OutputSpec spec;
  spec.outputFormat = type;
  spec.pOutputFn = collect;
  spec.pOutputData = &out;
  spec.beforeHit = before;
  spec.afterHit = after;
  {
    auto converter = makeConverter(spec, hits);
    EXPECT_TRUE(converter && converter->ready());
    if (frame) converter->putHeader();
    converter->beginText(hits);
    // The line is taken by value, so what normalizeIndent changes in it reaches convertLine but
    // not the caller's table.
    for (TextLine line : lines) {
      converter->normalizeIndent(line);
      converter->convertLine(line);
    }
    converter->endText();
    if (frame) converter->putFooter();
    converter->terminateOutput();
  }
  return out;
}

constexpr int32_t kText = GenericConverter::kTypeText;
constexpr int32_t kRtf = GenericConverter::kTypeRtf;
constexpr int32_t kHtml = GenericConverter::kTypeHtml;
constexpr int32_t kWords = GenericConverter::kTypeWordList;
constexpr uint32_t kWrapped = TextLine::kWrapped, kEnd = TextLine::kParagraphEnd;

}  // namespace

// The expected strings show the codes at work: \x01 toggles a hit, \x07 and \x0f turn bold on and
// off, \x0e and \x10 italics, \x08 and \x11 underline, \x03 encloses hidden text, and \x04 makes
// the next code plain data.
TEST(Converters, ControlCodesByOutputType) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<TextLine> lines;
    const char* before;
    const char* after;
    std::string expected;
  };
  // Some literals are split after a code because a hex escape takes in as many hex digits as
  // follow: "\x07b" would be one character, not a code and a letter. In the indent case the
  // smallest indent is 4, since the empty line's 0 is not counted, so 4, 8 and 6 come out as 0, 4
  // and 2 blanks. In the RTF case with a hit open at the line end, bold is closed before the
  // trailing blank and the next line starts without a hit, so its lone code opens an empty bold
  // pair.
  const std::vector<Case> cases = {
      {"plain text without marks", kText, {makeLine("a \x01hit\x01 b", kEnd)}, nullptr, nullptr, "a hit b\n"},
      {"plain text with marks", kText, {makeLine("a \x01hit\x01 b", kEnd)}, "[", "]", "a [hit] b\n"},
      {"plain text drops attributes",
       kText,
       {makeLine("\x07"
                 "b\x0f \x0ei\x10 \x08u\x11",
                 kEnd)},
       nullptr,
       nullptr,
       "b i u\n"},
      {"rtf hit in bold by default",
       kRtf,
       {makeLine("a \x01hit\x01 b", kEnd)},
       nullptr,
       nullptr,
       "a \\b hit\\b0  b\\par\n"},
      {"rtf no second bold inside bold",
       kRtf,
       {makeLine("\x07"
                 "a \x01hit\x01\x0f",
                 kEnd)},
       nullptr,
       nullptr,
       "\\b a hit\\b0 \\par\n"},
      {"rtf marks win over bold", kRtf, {makeLine("\x01hit\x01", kEnd)}, "{\\ul ", "}", "{\\ul hit}\\par\n"},
      {"rtf attributes and escapes",
       kRtf,
       {makeLine("\x0ei\x10\x08u\x11{x}\\", kEnd)},
       nullptr,
       nullptr,
       "\\i i\\i0 \\ul u\\ul0 \\{x\\}\\\\\\par\n"},
      {"rtf hit open at line end",
       kRtf,
       {makeLine("x \x01hit ", kWrapped), makeLine("y\x01", kEnd)},
       nullptr,
       nullptr,
       "x \\b hit\\b0  \ny\\b \\b0 \\par\n"},
      {"html marks with anchors",
       kHtml,
       {makeLine("\x01one\x01 \x01two\x01", kEnd)},
       "<a name=\"%%ThisHit%%\" href=\"#%%NextHit%%\">",
       "</a>",
       "<pre>\n<a name=\"1\" href=\"#_last\">one</a> <a name=\"_last\" href=\"#1\">two</a>\n</pre>\n"},
      {"html bold hit without marks",
       kHtml,
       {makeLine("\x01hit\x01", kEnd)},
       nullptr,
       nullptr,
       "<pre>\n<B>hit</B>\n</pre>\n"},
      {"hidden text and escaped codes",
       kText,
       {makeLine("a\x03secret\x03"
                 "b\x04\x01"
                 "c",
                 kEnd)},
       nullptr,
       nullptr,
       "ab\x01"
       "c\n"},
      {"indents relative to the smallest",
       kText,
       {makeLine("one", kEnd, 4), makeLine("two", kEnd, 8), makeLine("", kEnd, 0), makeLine("three", kEnd, 6)},
       nullptr,
       nullptr,
       "one\n    two\n\n  three\n"},
      {"word list: each word starts a line, marks and punctuation left out",
       kWords,
       {makeLine("  one, \x01two\x01 (3)", kEnd, 4), makeLine("wrapped ", kWrapped), makeLine("x\x07y\x0f end.", kEnd)},
       "[",
       "]",
       "\none\ntwo\n3\nwrapped\nxy\nend\n"},
      {"word list: line and paragraph ends end a word",
       kWords,
       {makeLine("ab", kWrapped), makeLine("cd", kEnd), makeLine("ef", kEnd)},
       nullptr,
       nullptr,
       "\nab\ncd\nef\n"},
      {"a wrapped line's follower has no indent",
       kText,
       {makeLine("first ", kWrapped, 2), makeLine("next", kEnd, 6)},
       nullptr,
       nullptr,
       "first next\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.type, c.lines, c.before, c.after), c.expected) << c.what;
}

TEST(Converters, PageBreakWritesNothingElse) {
  // The line carries text on purpose: the expected strings hold the break alone, without the word
  // and without a line end of the text's own.
  const TextLine page = makeLine("ignored", TextLine::kPageBreak);
  EXPECT_EQ(convert(kText, {page}), "\f");
  EXPECT_EQ(convert(kRtf, {page}), "\\page ");
  EXPECT_EQ(convert(kHtml, {page}), "<pre>\n<BR><HR><BR></pre>\n");
}

TEST(Converters, HtmlEscapesMarkupAndHighBytes) {
  // The three high bytes take different ways: 0xE9 must have a name in the entity table, 0x80 is
  // expected to pass unchanged, and 0x9F becomes an entity.
  const std::string text = "a<b & \"c\" \xe9\x80\x9f;";
  const HtmlEntityTable& entities = HtmlEntityTable::instance();
  const char* eacute = entities.getEntityName(0xE9);
  ASSERT_NE(eacute, nullptr);
  std::string expected = std::string("a&lt;b &amp; &quot;c&quot; &") + eacute + ";\x80";
  // The name comes from the table when it has one; otherwise the byte is written as a decimal
  // reference, 0x9F being 159.
  expected += entities.getEntityName(0x9F) ? std::string("&") + entities.getEntityName(0x9F) + ";" : "&#159;";
  expected += ";";
  std::string out;
  HtmlConverter::appendEscaped(text.data(), static_cast<int32_t>(text.size()), out);
  EXPECT_EQ(out, expected);
  // The markup characters come out as the HTML maker writes them.
  HtmlMaker maker;
  maker.putText("<a & \"b\">");
  // appendEscaped adds to what the string already holds, so the first result has to go before the
  // second comparison.
  out.clear();
  HtmlConverter::appendEscaped("<a & \"b\">", 9, out);
  EXPECT_EQ(out, maker.text());
}

TEST(Converters, RtfTextAndHeaderAreTheMakersOwn) {
  const std::string text = "text {braces} back\\slash";
  RtfMaker maker;
  maker.beginDocument();
  const std::string header = maker.text();
  // Without this the maker's text would still begin with the document header, and the body could
  // not be compared on its own.
  maker.clear();
  maker.putEscapedText(text.c_str());
  const std::string body = std::string(maker.text()) + "\\par\n";
  std::string out;
  OutputSpec spec;
  spec.outputFormat = kRtf;
  spec.pOutputFn = collect;
  spec.pOutputData = &out;
  spec.header = "{\\fonttbl}";
  // The footer's blanks must not appear, yet the expected output still ends with the brace that
  // closes the RTF document.
  spec.footer = "   ";  // blank: nothing
  {
    auto converter = makeConverter(spec, 0);
    converter->putHeader();
    converter->beginText(0);
    converter->convertLine(makeLine(text, kEnd));
    converter->endText();
    converter->putFooter();
  }
  EXPECT_EQ(out, header + "{\\fonttbl}" + body + "}");
}

// The expected order is the head text, then the BASE tag, then the body tag. A header that brings
// its own BODY tag, here in capitals, gets no second one, while a header without the tag, or none
// at all, has a plain body tag put before it. The footer text goes ahead of the closing tags.
TEST(Converters, HtmlHeadHasBaseHeadTextAndOneBody) {
  struct Case {
    const char* header;
    std::string expectedHead;
  };
  const Case cases[] = {
      {"<BODY bgcolor=white><h1>T</h1>",
       "<html><head><meta x><BASE HREF=\"http://h/d/\"><BODY bgcolor=white><h1>T</h1>"},
      {"<h1>T</h1>", "<html><head><meta x><BASE HREF=\"http://h/d/\"><body><h1>T</h1>"},
      {nullptr, "<html><head><meta x><BASE HREF=\"http://h/d/\"><body>"},
  };
  for (const Case& c : cases) {
    std::string out;
    OutputSpec spec;
    spec.outputFormat = kHtml;
    spec.pOutputFn = collect;
    spec.pOutputData = &out;
    spec.headText = "<meta x>";
    spec.baseAddress = "http://h/d/";
    spec.header = c.header;
    spec.footer = "<hr>";
    {
      auto converter = makeConverter(spec, 0);
      converter->putHeader();
      converter->putFooter();
    }
    EXPECT_EQ(out, c.expectedHead + "<hr></body></html>\n") << (c.header ? c.header : "(none)");
  }
}

// The line gives "abc def" and a line feed, 8 bytes, and the NUL makes 9. With 16 bytes of room
// the last 7 stay untouched; with 4 there is room for "abc" and the NUL; with 1 for the NUL alone.
// A length of 0 still counts as ready but must receive nothing, not even the NUL.
TEST(Converters, MemoryBufferGetsExactBytesAndItsNul) {
  const std::string text = "abc def";
  struct Case {
    int32_t length;
    std::string expected;  // the buffer's first length bytes afterwards
  };
  const Case cases[] = {
      {16, text + "\n" + std::string(1, '\0') + std::string(16 - 9, 'Z')},
      {4, std::string("abc") + '\0'},
      {1, std::string(1, '\0')},
      {0, ""},
  };
  for (const Case& c : cases) {
    // The vector is longer than any length the spec is told, so the filler after that length shows
    // whether a write went too far.
    std::vector<char> buffer(20, 'Z');
    OutputSpec spec;
    spec.outputBuffer = buffer.data();
    spec.outputBufferLen = c.length;
    auto converter = makeConverter(spec, 0);
    ASSERT_TRUE(converter->ready());
    EXPECT_TRUE(converter->toBuffer());
    converter->convertLine(makeLine(text, kEnd));
    // The buffer is examined while the converter still exists, so this call has to have put the
    // last bytes and the NUL in place.
    converter->terminateOutput();
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.length)), c.expected) << c.length;
    EXPECT_EQ(std::string(buffer.data() + c.length, buffer.size() - static_cast<size_t>(c.length)),
              std::string(buffer.size() - static_cast<size_t>(c.length), 'Z'))
        << "nothing past the buffer, length " << c.length;
  }
}

TEST(Converters, FileOutputReplacesTheFileAndABufferWinsOverIt) {
  lxtest::TempDir dir;
  // The old contents are longer than the new line, so a file that was overwritten but not cut
  // short would show their tail.
  const std::string path = dir.write("out.txt", "old contents that are longer");
  OutputSpec spec;
  spec.outputFile = path.c_str();
  {
    auto converter = makeConverter(spec, 0);
    ASSERT_TRUE(converter->ready());
    converter->convertLine(makeLine("new", kEnd));
  }
  // Reading waits until the block has destroyed the converter, as terminateOutput is not called
  // here.
  EXPECT_EQ(lxtest::readFile(path), "new\n");

  char buffer[8] = {};
  // The spec still names the file, so both outputs are set now; the file must keep "new" from the
  // first run while the buffer gets "mem".
  spec.outputBuffer = buffer;
  spec.outputBufferLen = sizeof buffer;
  {
    auto converter = makeConverter(spec, 0);
    converter->convertLine(makeLine("mem", kEnd));
    converter->terminateOutput();
  }
  EXPECT_STREQ(buffer, "mem\n");
  EXPECT_EQ(lxtest::readFile(path), "new\n");
}

// The 300 lines add up to 2290 bytes. The size of the pieces handed to the callback is left open;
// what counts is that, joined in order of arrival, they equal the input.
TEST(Converters, CallbackReceivesBytesInOrder) {
  std::string out;
  OutputSpec spec;
  spec.pOutputFn = collect;
  spec.pOutputData = &out;
  std::string expected;
  {
    auto converter = makeConverter(spec, 0);
    for (int i = 0; i < 300; ++i) {
      const std::string word = "line" + std::to_string(i);
      converter->convertLine(makeLine(word, kEnd));
      expected += word + "\n";
    }
  }
  EXPECT_EQ(out, expected);
}

TEST(Converters, WithoutUsableOutputNotReadyAndNothingWritten) {
  lxtest::TempDir dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Working inside the empty folder makes a file created under a relative name show up in the
  // listing below.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  OutputSpec none;
  auto converter = makeConverter(none, 0);
  EXPECT_FALSE(converter->ready());
  converter->putHeader();
  converter->convertLine(makeLine("text", kEnd));
  // Destroying the converter first means that a write delayed until then would be noticed as well.
  converter.reset();
  EXPECT_TRUE(lxtest::filesIn(dir.path()).empty());

  OutputSpec badFile;
  // The parent folders do not exist, and the listing further down checks that they are not filled
  // in the attempt.
  const std::string name = dir.file("missing/folder/out.txt");
  badFile.outputFile = name.c_str();
  EXPECT_FALSE(makeConverter(badFile, 0)->ready());
  OutputSpec negative;
  char buffer[4];
  negative.outputBuffer = buffer;
  // A negative length makes the buffer unusable, unlike a length of 0, which the buffer test
  // expects to be ready.
  negative.outputBufferLen = -1;
  EXPECT_FALSE(makeConverter(negative, 0)->ready());
  EXPECT_TRUE(lxtest::filesIn(dir.path()).empty());
  // The working directory belongs to the whole process, so it must be put back before other tests
  // run.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(Converters, LongTextKeepsWhatFitsBetweenCodes) {
  TextLine line;
  line.lineType = kEnd;
  line.indent = 5000;  // blanks beyond the pending text's room
  std::string out;
  OutputSpec spec;
  spec.pOutputFn = collect;
  spec.pOutputData = &out;
  {
    auto converter = makeConverter(spec, 0);
    converter->convertLine(line);
  }
  // The blanks beyond kPendingSize - 1 are dropped rather than written later, and the line end
  // still follows those that fit.
  EXPECT_EQ(out, std::string(GenericConverter::kPendingSize - 1, ' ') + "\n");
}
