/*
 * Runs small pages held in memory through HtmlHighlighter and compares the whole output with the
 * expected text. The helper highlight does one conversion with the given hits and marks, and
 * returns the output with the counts the tests check. HitNavigator and HtmlWordCounter are also
 * tried alone. The last fixture compares two numberings: it reads a page with WordReader, then
 * marks each word by its number alone and checks that the marked text is that word.
 */
#include "IMPORT/html_highlighter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/word_reader.h"
#include "support/builtin_viewers_once.h"
#include "support/temp_dir.h"

namespace {

struct Marks {
  // The default marks hold no tag, so inside a link they are written without closing it, and they
  // are easy to find in the output.
  const char* before = "[[";
  const char* after = "]]";
  const char* header = "";
  const char* footer = "";
  const char* headText = "";
  const char* base = "";
};

// One conversion of a page in memory.
struct Conversion {
  std::string output;
  int32_t unplaced = 0;
  // The navigator's count after the run, so dropped hits are already taken off.
  int32_t hitCount = 0;
};

Conversion highlight(const std::string& page, std::vector<int32_t> hits, const Marks& marks = Marks(),
                     int32_t flags = 0, const char* note = "", bool numbered = false) {
  // The source, record, job and alphabet are declared before the highlighter, which keeps a
  // reference to the job, so they are destroyed after it.
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(page.size())), page.data(), page.size());
  source.record()->name = const_cast<char*>("/pages/page.htm");
  OutputSpec spec;
  spec.beforeHit = marks.before;
  spec.afterHit = marks.after;
  spec.header = marks.header;
  spec.footer = marks.footer;
  spec.headText = marks.headText;
  spec.baseAddress = marks.base;
  lxhFileConvertJob job;
  job.output = &spec;
  job.flags = flags;
  std::ostringstream out;
  Alphabet alphabet;
  HtmlHighlighter highlighter(out, job, alphabet);
  highlighter.openInputSource(source.record());
  // The table holds the hits in descending order.
  std::sort(hits.rbegin(), hits.rend());
  highlighter.setHits(hits.data(), static_cast<int32_t>(hits.size()));
  highlighter.setUnplacedHitsNote(note);
  if (numbered)
    highlighter.runWithWordNumbers();
  else
    highlighter.run();
  return {out.str(), highlighter.unplacedHits(), highlighter.navigator().hitCount()};
}

TEST(HitNavigatorTest, NamesTheHitsAround) {
  // The first hit has "0" as its previous name, a name no hit carries. The next name of the last
  // hit leads back to "1", so a single hit is its own next one.
  struct Case {
    int32_t count;
    std::vector<std::string> current, previous, next;
  } cases[] = {
      {1, {"1"}, {"0"}, {"1"}},
      {2, {"1", "_last"}, {"0", "1"}, {"_last", "1"}},
      {3, {"1", "2", "_last"}, {"0", "1", "2"}, {"2", "_last", "1"}},
  };
  for (const Case& c : cases) {
    HitNavigator nav;
    nav.setHitCount(c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      nav.nextHit();
      EXPECT_EQ(nav.currentName(), c.current[static_cast<size_t>(i)]) << c.count << " " << i;
      EXPECT_EQ(nav.previousName(), c.previous[static_cast<size_t>(i)]) << c.count << " " << i;
      EXPECT_EQ(nav.nextName(), c.next[static_cast<size_t>(i)]) << c.count << " " << i;
      // %%ThisHit%% stands at both ends to show that more than the first occurrence is replaced.
      std::string text = "<a name=%%ThisHit%%><a href=#%%PrevHit%%>p</a><a href=#%%NextHit%%>n</a>%%ThisHit%%";
      nav.replaceMarkers(text);
      const std::string cur = c.current[static_cast<size_t>(i)];
      EXPECT_EQ(text, "<a name=" + cur + "><a href=#" + c.previous[static_cast<size_t>(i)] + ">p</a><a href=#" +
                          c.next[static_cast<size_t>(i)] + ">n</a>" + cur);
    }
    // Past the last hit the names stay.
    nav.nextHit();
    nav.nextHit();
    // The index stops one past the last hit. For a single hit that gives "2", since "_last" needs
    // at least two.
    EXPECT_EQ(nav.currentName(), c.count >= 2 ? std::string("_last") : std::string("2"));
  }
}

TEST(HtmlWordCounterTest, CountsWordsByTheAlphabet) {
  Alphabet alphabet;
  HtmlWordCounter counter(alphabet);
  EXPECT_EQ(counter.countWords("two words "), 2);
  // The space that ended the call before lets "and" start a new word, and the tab separates as a
  // space does. "more" stays open for the next call.
  EXPECT_EQ(counter.countWords("  and\tmore"), 2);
  EXPECT_EQ(counter.wordCount(), 4);
  EXPECT_EQ(counter.countWords("still"), 0);  // the word goes on
  counter.endWord();
  EXPECT_EQ(counter.countWords("new"), 1);
  EXPECT_TRUE(counter.isSpace(' '));
  EXPECT_FALSE(counter.isSpace('a'));
  // Hyphens join words only in hyphen mode 2.
  for (int32_t mode : {0, 1, 2, 3}) {
    Alphabet a;
    a.setHyphenOption(mode);
    HtmlWordCounter c(a);
    // In mode 1 the hyphen is neither letter nor space, so it leaves the word open and one word is
    // counted, as in mode 2. Modes 0 and 3 treat it as a space and count two.
    c.countWords("sea-wall");
    EXPECT_EQ(c.wordCount(), mode == 2 || mode == 1 ? 1 : 2) << mode;
  }
}

TEST(HtmlHighlighterTest, MarksTheHitsAndCopiesTheRest) {
  // The mark on "two" closes before the space, and the one on "three" at the end tag, so both stay
  // within their own element.
  const Conversion c = highlight("<p>One two <b>three</b> four", {2, 3});
  EXPECT_EQ(c.output, "<p>One [[two]] <b>[[three]]</b> four");
  EXPECT_EQ(c.unplaced, 0);
}

TEST(HtmlHighlighterTest, EntitiesAreCopiedAsWrittenAndCountedAsText) {
  // "&amp" gets its ';', AT&T stays as written, "&eacute;" starts a word
  // and "&nbsp;" ends one.
  const Conversion c = highlight("&amp co &eacute;t&eacute; x&nbsp;y AT&T Inc", {1, 2, 3});
  EXPECT_EQ(c.output, "&amp; [[co]] [[&eacute;t&eacute;]] [[x]]&nbsp;y AT&T Inc");
}

// The page's bytes are copied as they are, its mark included; its words are
// those of the code page's letters.
TEST(HtmlHighlighterTest, AUtf8PageKeepsItsBytes) {
  const std::string page =
      "\xEF\xBB\xBF<meta charset=utf-8><p title=\"été\">Café crème ω brûlée <img alt=\"Façade\"> quai";
  // The omega is no letter of the code page and gets no number. So "brûlée" is 3, the word in the
  // ALT text 4 and "quai" 5.
  const Conversion c = highlight(page, {1, 2, 3, 5});
  EXPECT_EQ(
      c.output,
      "\xEF\xBB\xBF<meta charset=utf-8><p title=\"été\">[[Café]] [[crème]] ω [[brûlée]] <img alt=\"Façade\"> [[quai]]");
  EXPECT_EQ(c.unplaced, 0);
  // Bytes that are no UTF-8, in a page that says so, are words of the code page.
  const std::string bytes = "<meta charset=windows-1252><p>gar\xE7on Über";
  EXPECT_EQ(highlight(bytes, {1, 2}).output, "<meta charset=windows-1252><p>[[gar\xE7on]] [[Über]]");
}

TEST(HtmlHighlighterTest, ImageTextsCountAndScriptsAreCopiedWhole) {
  // The tag inside the string must not be taken for markup, and the filler makes the body more
  // than 2000 bytes long.
  std::string script = "\nvar s = '<b>not text</b>';\n";
  while (script.size() < 2048) script += "// filler line of the script body\n";
  const std::string page = "<p>one <img src=a.gif alt=\"two words\"> four <img src=b.gif> six<script>" + script +
                           "</script> seven<style>p { x: y }</style> eight";
  // "one" is 1, the ALT text 2 and 3, "four" 4, the image without ALT 5 and "six" 6. Script and
  // style add nothing, so "seven" is 7 and "eight" 8.
  const Conversion c = highlight(page, {4, 6, 7, 8});
  const std::string expected = "<p>one <img src=a.gif alt=\"two words\"> [[four]] <img src=b.gif> [[six]]<script>" +
                               script + "</script>\r\n [[seven]]<style>p { x: y }</style>\r\n [[eight]]";
  EXPECT_EQ(c.output, expected);
}

TEST(HtmlHighlighterTest, AMarkInsideALinkOpensTheLinkAgain) {
  Marks marks;
  // Both marks hold a link tag, so inside the page's link each of them closes it and opens it
  // again.
  marks.before = "<a name=\"%%ThisHit%%\"><b>";
  marks.after = "</b></a>";
  const Conversion c = highlight("<a href=\"x.htm\">one two</a> three", {2, 3}, marks);
  // The "</A>" in capitals is the highlighter's, the small one the page's. After the second mark
  // the reopened link is empty, as the page's own end tag follows at once. "three" lies outside,
  // so its marks go out plain.
  EXPECT_EQ(c.output,
            "<a href=\"x.htm\">one </A><a name=\"1\"><b><a href=\"x.htm\">two</A></b></a><a href=\"x.htm\"></a> "
            "<a name=\"_last\"><b>three</b></a>");
}

TEST(HtmlHighlighterTest, HitsInTheTitleOrPastTheEndGetEmptyMarks) {
  const char* page = "<title>Tide</title><p>one two";
  // "Tide" is word 1, "one" 2 and "two" 3. Hit 1 cannot be marked in the title, so it waits and
  // gets its empty mark just before "one".
  const Conversion inTitle = highlight(page, {1, 3}, Marks(), 0, "<p>%d hits not shown");
  EXPECT_EQ(inTitle.output, "<title>Tide</title><p>[[]]one [[two]]<p>1 hits not shown");
  EXPECT_EQ(inTitle.unplaced, 1);
  // The page has 3 words, so hits 9 and 12 are settled after the copy and their empty marks stand
  // at the end. They still count as hits.
  const Conversion past = highlight(page, {2, 9, 12}, Marks(), 0, "<p>%d hits not shown");
  EXPECT_EQ(past.output, "<title>Tide</title><p>[[one]] two[[]][[]]<p>2 hits not shown");
  EXPECT_EQ(past.hitCount, 3);
  // With the flag the two hits leave no marks and lower the count from 3 to 1, while unplaced
  // still reports 2.
  const Conversion dropped = highlight(page, {2, 9, 12}, Marks(), HtmlHighlighter::kDropUnplacedHits);
  EXPECT_EQ(dropped.output, "<title>Tide</title><p>[[one]] two");
  EXPECT_EQ(dropped.unplaced, 2);
  EXPECT_EQ(dropped.hitCount, 1);
}

TEST(HtmlHighlighterTest, AnchorsForOneTwoAndThreeHits) {
  Marks marks;
  marks.before = "<a name=%%ThisHit%% href=#%%NextHit%%>";
  marks.after = "</a>";
  // A single hit links to itself. With more, the last one links back to the first.
  struct Case {
    std::vector<int32_t> hits;
    const char* output;
  } cases[] = {
      {{1}, "<a name=1 href=#1>a</a> b c"},
      {{1, 2}, "<a name=1 href=#_last>a</a> <a name=_last href=#1>b</a> c"},
      {{1, 2, 3}, "<a name=1 href=#2>a</a> <a name=2 href=#_last>b</a> <a name=_last href=#1>c</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(highlight("a b c", c.hits, marks).output, c.output);
}

TEST(HtmlHighlighterTest, HeadTextBaseHeaderAndFooterAreWrittenOnce) {
  Marks marks;
  marks.header = "[H]";
  marks.footer = "[F]";
  marks.headText = "[T]";
  marks.base = "http://quay/";
  const char* page = "<html><head><title>t</title></head><body>w</body></html>";
  // Head text and base go in right after the HEAD tag. BODY would write them too, but finds them
  // done and adds the header alone. The footer stands before the HTML end tag.
  EXPECT_EQ(highlight(page, {}, marks).output,
            "<html><head>[T]<BASE HREF=\"http://quay/\"><title>t</title></head><body>[H]w</body>[F]</html>");
  // A page with a base of its own keeps it; one without HTML end gets the footer last.
  EXPECT_EQ(highlight("<base href=x><body>w", {}, marks).output, "<base href=x><body>[T][H]w[F]");
}

TEST(HtmlHighlighterTest, WordNumbersRun) {
  // The number shown is the count before the text: 0 at the start, and 2 once "one two" has gone
  // by. Hits are marked in this mode too.
  EXPECT_EQ(highlight("one two<b>three</b>", {2}, Marks(), 0, "", true).output, "[0]one [[two]]<b>[2]three</b>");
}

TEST(HtmlHighlighterTest, AFileThatCannotBeOpenedIsReported) {
  lxhErrorHandler errors{20, 4096};
  OutputSpec spec;
  lxhFileConvertJob job;
  job.output = &spec;
  job.errorHandler = &errors;
  std::ostringstream out;
  Alphabet alphabet;
  HtmlHighlighter highlighter(out, job, alphabet);
  EXPECT_EQ(highlighter.openFile("/nonexistent/page.htm"), -1);
  ASSERT_EQ(errors.count, 1);
  EXPECT_EQ(errors.codes[0], HtmlHighlighter::kUnableToOpenMessage);
  // After the failed open there is no page to copy, and the output record has no footer, so the
  // stream stays empty.
  highlighter.run();
  EXPECT_EQ(out.str(), "");
}

TEST(HtmlHighlighterTest, AStopEndsTheCopyAtTheNextToken) {
  OutputSpec spec;
  lxhFileConvertJob job;
  job.output = &spec;
  std::ostringstream out;
  Alphabet alphabet;
  int tokens = 0;
  // The check is asked after a token has been written. The first token is the P tag and the second
  // the text "one", so the copy ends behind that text.
  HtmlHighlighter highlighter(out, job, alphabet, [&tokens] { return ++tokens >= 2; });
  const std::string page = "<p>one<p>two<p>three";
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(page.size())), page.data(), page.size());
  highlighter.openInputSource(source.record());
  highlighter.run();
  EXPECT_EQ(out.str(), "<p>one");
}

// The letters of a text, mapped as the index maps them.
std::string letters(const Alphabet& alphabet, const std::string& text) {
  // Keeps just the letters, so punctuation or a hyphen that one side has and the other lacks does
  // not spoil the comparison.
  std::string out;
  for (char c : text)
    if (alphabet.charClass[static_cast<uint8_t>(c)] == lxhAlphabet::kLetter) out += c;
  XString mapped(256);
  alphabet.mapWord(mapped, out.c_str());
  return mapped.text();
}

// A page's text as the tokenizer reads it, entities decoded.
std::string decoded(const std::string& html) {
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(html.size())), html.data(), html.size());
  HtmlTokenizer tokenizer(source.record());
  std::string out;
  // Text tokens are 0. Tags are read past, and what remains is the decoded text, which is needed
  // because marked words keep the page's spelling, as in "caf&eacute;".
  for (int32_t token; (token = tokenizer.nextToken()) != kHtmlEndOfDocument;)
    if (token == 0) out += tokenizer.text().text();
  return out;
}

// The highlighter's numbers are the indexer's: every word the word reader
// reads of a page, hit alone, is the word marked.
class HighlightNumbersTest : public ::testing::Test {
 protected:
  void SetUp() override { lxtest::registerBuiltInViewersOnce(); }
  void expectSameNumbers(const std::string& path) {
    ImportFile file(nullptr);
    // A failed ASSERT leaves this helper alone, not the test that called it.
    ASSERT_EQ(file.open(path.c_str()), 0) << file.errorText().text();
    const std::string page = lxtest::readFile(path);
    Alphabet alphabet;
    WordReader reader(&file, nullptr, &alphabet);
    int checked = 0;
    bool inBody = true;
    while (WordBuf* words = reader.readWords()) {
      // Once inBody is false, the outer loop still reads to the end but compares nothing more.
      for (uint32_t i = 0; i < words->count() && inBody; ++i) {
        const WordBufEntry& e = words->getEntry(static_cast<int32_t>(i));
        const std::string word(e.text, static_cast<size_t>(e.length));
        // The META fields come after the page's own words.
        if (word == "content" || word == "keywords") {
          inBody = false;
          break;
        }
        // Converts the whole page anew for one word, so the first "[[" in the output belongs to
        // that hit. The page itself must not contain the brackets.
        const Conversion c = highlight(page, {static_cast<int32_t>(e.wordNumber)});
        const size_t open = c.output.find("[[");
        ASSERT_NE(open, std::string::npos) << word;
        const size_t close = c.output.find("]]", open);
        const std::string marked = c.output.substr(open + 2, close - open - 2);
        if (c.unplaced == 0) {
          EXPECT_EQ(letters(alphabet, decoded(marked)), letters(alphabet, word)) << e.wordNumber << " " << marked;
          ++checked;
        } else {
          // A title word: settled at the first word after the title.
          EXPECT_EQ(marked, "") << word;
          EXPECT_NE(page.find("<title>"), std::string::npos);
        }
      }
    }
    // Guards against a test that passes because no words were read or compared.
    EXPECT_GT(checked, 20);
  }
  lxtest::TempDir dir_;
};

TEST_F(HighlightNumbersTest, OnThePageLibreOfficeMade) { expectSameNumbers(lxtest::dataPath("html/harbour.html")); }

TEST_F(HighlightNumbersTest, OnTheUtf8PageLibreOfficeMade) { expectSameNumbers(lxtest::dataPath("html/cafe.html")); }

TEST_F(HighlightNumbersTest, OnAPageWithLinksImagesEntitiesAndScripts) {
  // Gathers what could upset the numbering: title words, a script with markup in it, a link,
  // images with and without ALT, a list and table without end tags, a hyphen, entities by name and
  // number, and a comment holding tags. The two numeric references name the same character, once
  // in decimal and once in hex.
  expectSameNumbers(
      dir_.write("page.htm",
                 "<html><head><title>Quay notes</title><script>var a = '<p>no';</script></head><body>"
                 "<h1>Tides &amp; currents</h1><p>The <a href=\"tides.htm#spring\">spring tide</a> came "
                 "<img src=\"moon.gif\" alt=\"full moon\"> and <img src=x.gif> then&nbsp;neap.<ul><li>one<li>two</ul>"
                 "<table><tr><td>caf&eacute;<td>quay-side</table><pre>pre\nformatted   text</pre>"
                 "AT&T and &copy; 2001 and &#8217;quoted&#x2019; <!-- a <b>comment</b> --> last words here at the end"
                 "</body></html>"));
}

}  // namespace
