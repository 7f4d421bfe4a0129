/*
 * Checks the HTML reader at two levels, with expected output written out in full. The first tests
 * build an HtmlReader over a page held in memory and compare the RTF-like text it produces: a
 * fixed head, the body, then a rule with the META fields. The HtmlFileTest cases write a page to a
 * temporary directory, or take a stored one, and open it through ImportFile, so they see the
 * words, fields, links and type id that come out at that end. Options live in the shared
 * htmlReaderSwitches(), so a test that changes one puts it back before it ends. Reading consumes a
 * reader, so a second pass over the same one needs a restart first.
 */
#include "IMPORT/html_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/text_link.h"
#include "IMPORT/viewer_table.h"
#include "support/builtin_viewers_once.h"
#include "support/code_page_text.h"
#include "support/document_fields.h"
#include "support/temp_dir.h"
#include "support/viewer_blocks.h"

namespace {

// Every expected output starts with this text; Page::body() cuts off exactly its length, so a
// change in the reader's head has to be made here too.
const std::string kHead = "{\\rtf1\\ansi\n{\\LexhoundType HTML}\n\\LexhoundHyper\n";

// A page held in memory, read by an HtmlReader.
class Page {
 public:
  // The record keeps the name as a bare pointer, so the string passed must outlive the Page;
  // string literals do. Text and name are both in place before the reader is made, since its
  // constructor is given the record.
  explicit Page(const std::string& text, const char* name = "/pages/page.htm") {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    source_.record()->name = const_cast<char*>(name);
    reader_ = std::make_unique<HtmlReader>(source_.record());
  }
  HtmlReader& reader() { return *reader_; }
  lxhInputSource* source() { return source_.record(); }
  // Drains the reader to its end. A second call without a restart in between gives an empty
  // string. A small bufferSize forces the same output through many blocks.
  std::string output(uint32_t bufferSize = GenericViewer::kBlockSize) {
    return lxtest::viewerOutput(*reader_, bufferSize);
  }
  // The output after the head, up to the META rule.
  std::string body() {
    // This reads the page to its end, so body() and output() cannot both be used on one Page
    // without a restart.
    std::string out = output();
    EXPECT_EQ(out.compare(0, kHead.size(), kHead), 0) << out;
    out.erase(0, kHead.size());
    // The META part opens with these control words. When they are absent the whole remainder is
    // returned, so a mismatch shows up in the caller's comparison.
    const size_t rule = out.find("\\pard \\margl0");
    return rule == std::string::npos ? out : out.substr(0, rule);
  }

 private:
  // Declared before reader_, so it is destroyed after it and the text outlives the reader that
  // reads it.
  InputSourceEx source_;
  std::unique_ptr<HtmlReader> reader_;
};

// In the expected strings a control word is followed by two blanks where a tag parts two words:
// the first blank only ends the RTF control word, the second is text. So "one<b>two" becomes
// "one\b  two", which keeps "one" and "two" from running together.
TEST(HtmlReaderTest, MarkupOfTheTags) {
  struct Case {
    const char* what;
    const char* page;
    std::string rtf;  // after the head, up to the META rule
  } cases[] = {
      {"a tag between words separates them", "one<b>two</b>three", "one\\b  two\\b0  three\\par "},
      {"italic, underline, escapes", "<i>a{b}</i><u>c\\d</u>", "\\i  a\\{b\\}\\i0 \\ul  c\\\\d\\ul0 \\par "},
      {"paragraphs and breaks", "<p>one<p>two<br>three", "\\par\n\\par\none\\par\n\\par\ntwo\\par\nthree\\par "},
      {"a blank piece is dropped before line breaks", "a<p> <p>b", "a\\par\n\\par\nb\\par "},
      {"headings are fields", "<h1>Top</h1><h3>Sub</h3>",
       "\\b \\qc {\\LexhoundField HtmlH1}\\par\n\\par\nTop{\\LexhoundField }\\b0 \\ql \\b {\\LexhoundField HtmlH3}"
       "\\par\n\\par\nSub\\b0 {\\LexhoundField }\\par "},
      {"list items are indented bullets", "<ul><li>x</ul>",
       "\\par\n\\li1152 \\par\n\\li1152 \\fi-576\\bullet\\tab x\\par "},
      {"table cells end with tabs", "<tr><td>a</td><td>b</td>", "\\par\na \\tab  b \\tab \\par "},
      {"preformatted text keeps its lines", "<pre>a\n b</pre>", "\\htmlpre  a\\par \n b\\htmlpre0 \\par "},
      {"an anchor name is hidden text", "<a name=\"top}x\">t</a>", " {\\v top\\}x}t\\par "},
      {"a definition list", "<dl><dt>T<dd>D<dt>U<dd>E</dl>",
       "\\par\n\\li1152 \\par\n\\li1152 \\par\n\\li1152 \\fi-576\\tab T \\tab D\\par\n\\li1152 \\fi-576\\tab U \\tab E"
       "\\par "},
      {"an empty document", "", "\\par "},
  };
  // Each case gets a Page of its own, so an unclosed tag such as the LI or P of one case cannot
  // affect the next.
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.body(), c.rtf) << c.what;
  }
}

// With the switch off, a title keeps its bold and centred markup but loses the LexhoundField
// groups around its text. The check is an EXPECT, which goes on after a mismatch, so the line that
// restores the switch still runs.
TEST(HtmlReaderTest, HeadingFieldsFollowTheOption) {
  htmlReaderSwitches().indexHeadersAsFields = false;
  Page page("<title>T</title>");
  EXPECT_EQ(page.body(), "\\b \\qc \\par\n\\par\nT\\b0 \\ql \\par ");
  htmlReaderSwitches().indexHeadersAsFields = true;
}

// The TITLE text is spread over lines and holds an entity: the expected name has the entity
// decoded, each run of white space made one blank and the ends trimmed.
TEST(HtmlReaderTest, TitleIsTheDisplayNameOrTheTitle) {
  Page titled("<html><head><title>\n Harbour &amp;\n   Quay </title></head><body>x</body>");
  FileInfo info;
  titled.reader().getFileInfo(&info);
  EXPECT_STREQ(info.displayName, "Harbour & Quay");
  EXPECT_EQ(info.typeId, HtmlReader::kTypeId);
  EXPECT_STREQ(info.typeName, "HTML");
  // The same reader answers differently after this, so the switch is consulted when getFileInfo is
  // called and not when the reader is made. It is restored before the checks below.
  htmlReaderSwitches().useTitleAsName = false;
  FileInfo plain;
  titled.reader().getFileInfo(&plain);
  htmlReaderSwitches().useTitleAsName = true;
  EXPECT_STREQ(plain.title, "Harbour & Quay");
  EXPECT_STREQ(plain.displayName, "/pages/page.htm");
  // Without a TITLE the title is the document's name.
  Page untitled("<p>words");
  EXPECT_EQ(untitled.reader().title(), "/pages/page.htm");
  // The pre-scan leaves the reader at the start.
  EXPECT_NE(titled.body().find("Harbour & Quay"), std::string::npos);
}

// The field name comes from NAME, else from HTTP-EQUIV, else it is "Meta", which also names the
// META attribute of HEAD. A tag with empty content and the LexhoundTypeAlias tag give no field.
TEST(HtmlReaderTest, MetaTagsAreFieldsAfterTheRule) {
  Page page(
      "<head meta=\"top note\"><meta name=keywords content=\"tides, {moon}\">"
      "<meta http-equiv=refresh content=5><meta content=alone><meta name=empty content=\"\">"
      "<meta name=\"LexhoundTypeAlias\" content=\"Database Record\" id=232></head>body");
  const std::string out = page.output();
  const std::string rule = "\\pard \\margl0 \\plain \\li0 \\fi0 \\par\n--------------------------------- ";
  const size_t at = out.find(rule);
  // Fatal, because the substr calls further down count from this position.
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("body"), std::string::npos);
  EXPECT_LT(out.find("body"), at);
  // The label is written in front of the field group and only the value inside it, so a search
  // within the field meets the value and not the label.
  auto field = [](const std::string& name, const std::string& value) {
    return "\\par\\li1152\\fi0 \\b " + name + ": \\b0 {\\LexhoundField " + name + "}" + value + "{\\LexhoundField }";
  };
  // Compares everything after the rule to the last byte, so an additional field for the empty tag
  // or for the alias would fail here. The braces in "tides, {moon}" must come out escaped, or they
  // would open an RTF group.
  EXPECT_EQ(out.substr(at + rule.size()), field("Meta", "top note") + field("keywords", "tides, \\{moon\\}") +
                                              field("refresh", "5") + field("Meta", "alone"));
  // Once written they are not written again.
  TextBlock block;
  char buffer[64];
  block.buffer = buffer;
  block.bufferSize = sizeof buffer;
  // A block of length 0 is how the reader says that nothing is left.
  page.reader().readBlock(&block);
  EXPECT_EQ(block.length, 0u);
}

// The 3000 bold words give more output than one block holds. Reading it again in blocks of 100
// bytes puts block ends at many places in the markup, and the joined text must still be identical.
TEST(HtmlReaderTest, SmallBlocksAndARestartGiveTheSameOutput) {
  std::string text = "<title>Tides</title><meta name=a content=b>";
  for (int i = 0; i < 3000; ++i) text += "<b>word" + std::to_string(i) + "</b> ";
  Page page(text);
  const std::string whole = page.output();
  // Keeps the test meaningful: if everything fitted in one block, no state would have to be
  // carried from block to block.
  EXPECT_GT(whole.size(), GenericViewer::kBlockSize);
  EXPECT_EQ(page.output(), "");
  // A default TextPosition stands for the beginning of the document.
  TextPosition start;
  page.reader().restart(&start);
  EXPECT_EQ(page.output(100), whole);
}

// Viewers are made with a record that may not outlive the call (a container
// item's, on its opener's stack): the reader must not read it later, as it
// does when the first byte above 127 of an undeclared page, past what the
// prescan read, is judged.
TEST(HtmlReaderTest, TheRecordItWasMadeWithMayGoAway) {
  // Plain ASCII fills twice the length of the prescan, so the bytes above 127 added below are
  // first met during the normal reading.
  std::string text = "<p>";
  while (text.size() < 2 * HtmlReader::kPrescanBytes) text += "plain" + std::to_string(text.size()) + " ";
  // Mixes single bytes that are not valid UTF-8 (E9 before a blank) with valid pairs (C3 A9), so
  // the encoding has to be judged from the source itself.
  text += "caf\xE9 na\xEFve r\xC3\xA9sum\xC3\xA9";
  InputSourceEx source;
  std::memcpy(source.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
  source.record()->name = const_cast<char*>("/pages/late.htm");
  // The reference output comes from a reader whose record stays valid; the temporary reader lives
  // until the end of this statement.
  const std::string expected = lxtest::viewerOutput(*std::make_unique<HtmlReader>(source.record()), 100);
  // Without this, two equally empty outputs would pass the comparison at the end.
  ASSERT_NE(expected.find("caf"), std::string::npos);

  lxhInputSource passing;
  passing.copy(*source.record());
  // Only the record passing is spoiled below; source still owns the text, so a reader that kept
  // its own copy of the record can go on reading.
  HtmlReader reader(&passing);
  std::memset(static_cast<void*>(&passing), 0xAB, sizeof passing);  // the caller's record gone
  EXPECT_EQ(lxtest::viewerOutput(reader, 100), expected);
}

// The name decides first: the last extension counts, in either case, whatever the content. So
// "page.html.txt" and a directory called "a.htm" score 0. Otherwise the content must begin, after
// white space, with an html DOCTYPE or an HTML tag; "words <html>" has text in front and scores 0.
TEST(HtmlReaderTest, RecognisesByNameAndByContent) {
  struct Case {
    const char* name;
    const char* content;
    uint16_t score;
  } cases[] = {
      {"/a/page.htm", "plain words", 100},
      {"/a/PAGE.HTML", "", 100},
      {"/a/page.html.txt", "plain words", 0},
      {"/a.htm/page", "plain words", 0},
      {"/a/page", " \r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", 100},
      {"/a/page", "<!doctype\thtml>", 100},
      {"/a/page", "<html><body>x", 100},
      {"/a/page", "<x-html>", 100},
      {"/a/page", "<!DOCTYPE svg>", 0},
      {"/a/page", "<?xml version=\"1.0\"?><note/>", 0},
      {"/a/page", "words <html>", 0},
      {"/a/page", "", 0},
  };
  for (const Case& c : cases) {
    InputSourceEx source;
    const size_t n = std::strlen(c.content);
    std::memcpy(source.setMemoryText(static_cast<uint32_t>(n)), c.content, n);
    source.record()->name = const_cast<char*>(c.name);
    EXPECT_EQ(HtmlReader::recognize(source.record()), c.score) << c.name << " " << c.content;
  }
}

// The number in parentheses is the tag's id as the tokenizer returns it. The expected text shows
// the tokens first and then the complete output with its head, so the page is read twice, from its
// start each time.
TEST(HtmlReaderTest, DumpWritesTheTokensThenTheOutput) {
  lxtest::TempDir dir;
  const std::string path = dir.write("dump.htm", "<b>bold</b>");
  std::ostringstream out;
  EXPECT_EQ(HtmlReader::dumpFile(path.c_str(), out), 0);
  EXPECT_EQ(out.str(), "<B(2)>\nbold</B(2)>\n" + kHead + "\\b  bold\\b0 \\par ");
  std::ostringstream missing;
  // A file that cannot be opened gives -1, with the message on the same stream the dump would have
  // used.
  EXPECT_EQ(HtmlReader::dumpFile(dir.file("none.htm").c_str(), missing), -1);
  EXPECT_EQ(missing.str(), "Unable to open file\n");
}

// For tests that open real files through ImportFile, which needs the built-in viewers registered.
// GoogleTest makes a new fixture for each test, so each has its own temporary directory and file
// names may be reused.
class HtmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override { lxtest::registerBuiltInViewersOnce(); }
  // Collects text lines until readBlock returns -1. Each string is built from pointer and length,
  // so it does not depend on a closing NUL.
  static std::vector<std::string> lines(ImportFile& f) {
    std::vector<std::string> out;
    TextLine line;
    while (f.readBlock(&line) != -1) out.emplace_back(line.text, static_cast<size_t>(line.length));
    return out;
  }
  lxtest::TempDir dir_;
};

// The page has two anchors and two images but gives three links: the image within the second
// anchor supplies that link's visible text instead of making a link of its own.
TEST_F(HtmlFileTest, LinksAndImagesAreHypertext) {
  const std::string path =
      dir_.write("page.html",
                 "See <a href=\"dir\\notes.htm#part two\">the part</a> and <img src=\"pic\\a.gif\"> and "
                 "<a href=\"#top\"><img src=b.gif alt=\"Map\"></a> end");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), HtmlReader::kTypeId);
  const std::vector<std::string> text = lines(f);
  ASSERT_EQ(text.size(), 1u);
  const std::string& line = text[0];
  // Visible link texts between \x02, hidden targets between \x03.
  std::vector<std::string> hidden, links;
  // Markers come in pairs, so the search goes on after the closing one; otherwise that one would
  // be taken as the opening of the next pair.
  for (size_t at = 0; (at = line.find('\x03', at)) != std::string::npos;) {
    const size_t close = line.find('\x03', at + 1);
    ASSERT_NE(close, std::string::npos);
    hidden.push_back(line.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  for (size_t at = 0; (at = line.find('\x02', at)) != std::string::npos;) {
    const size_t close = line.find('\x02', at + 1);
    ASSERT_NE(close, std::string::npos);
    links.push_back(line.substr(at + 1, close - at - 1));
    at = close + 1;
  }
  // Both counts are fatal checks, since the elements are indexed below.
  ASSERT_EQ(hidden.size(), 3u) << line;
  ASSERT_EQ(links.size(), 3u) << line;
  EXPECT_NE(links[0].find("the part"), std::string::npos);
  // An image without ALT text is shown as "[Image]"; the one with ALT shows "Map".
  EXPECT_EQ(links[1], "[Image]");
  EXPECT_NE(links[2].find("Map"), std::string::npos);
  TextLink link;
  // "dir\notes.htm#part two" parts at the '#': the file name, its backslash now a slash, and the
  // text to find there. The "#top" target further down has no file part, so its file name is
  // empty.
  link.parse(hidden[0].c_str());
  EXPECT_STREQ(link.fileName.text(), "dir/notes.htm");
  EXPECT_TRUE(link.hasCMark());
  ASSERT_TRUE(link.hasLinkText());
  EXPECT_STREQ(link.linkText.text(), "part two");
  EXPECT_EQ(hidden[1], "pic/a.gif");
  link.parse(hidden[2].c_str());
  EXPECT_TRUE(link.fileName.isEmpty());
  EXPECT_FALSE(link.hasCMark());
  EXPECT_STREQ(link.linkText.text(), "top");
  EXPECT_EQ(line.substr(line.size() - 3), "end");
}

// Braces and backslashes in anchor names, image attributes and META tags must come out as
// characters, never as groups. If the anchor's name were taken as markup, a field named "x" would
// open and the words after it would land in it or vanish.
TEST_F(HtmlFileTest, PageTextNeverWritesMarkup) {
  const std::string path =
      dir_.write("forged.htm",
                 "<a href=\"x{y.htm\">one</a> two <a name=\"}{\\LexhoundField x}{\">three</a> four "
                 "<img src=\"}{\\LexhoundField y}{\" alt=\"}{\\LexhoundField z}{\"> five"
                 "<meta name=\"}{\\LexhoundField w}{\" content=\"}{\\LexhoundField v}{six\">");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  std::vector<std::string> visible;
  std::vector<std::string> fieldNames;
  for (const auto& [word, field] : lxtest::fieldWords(f)) {
    visible.push_back(word);
    if (!field.empty()) fieldNames.push_back(field);
  }
  // Every word after the link is there; no field but the META tag's own.
  for (const char* word : {"one", "two", "three", "four", "five", "six"})
    EXPECT_NE(std::find(visible.begin(), visible.end(), word), visible.end()) << word;
  // The META tag's NAME is itself "}{\LexhoundField w}{", so its genuine field name contains
  // "LexhoundField". A field made from the page's text would be called x, y, z or v and fail this
  // check.
  for (const std::string& name : fieldNames) EXPECT_NE(name.find("LexhoundField"), std::string::npos) << name;
  EXPECT_EQ(std::count(visible.begin(), visible.end(), "six"), 1);
}

// The alias is taken only when its ID is that of a known type: 232 and 237 are accepted, while
// 9999 and -5 leave the page as HTML. Tag and attribute names match in any case, and "Id" may
// follow the closing quote directly.
TEST_F(HtmlFileTest, TheTypeAliasMustNameAKnownType) {
  struct Case {
    const char* head;
    uint16_t typeId;
    const char* typeName;
  } cases[] = {
      {"<meta name=\"lexhoundtypealias\" content=\"Database Record\" id=232>", 232, "Database Record"},
      {"<META NAME=\"LexhoundTypeAlias\" Content=\"Eudora Message\"Id=237>", 237, "Eudora Message"},
      {"<meta name=\"LexhoundTypeAlias\" content=\"Anything\" id=9999>", HtmlReader::kTypeId, "HTML"},
      {"<meta name=\"LexhoundTypeAlias\" content=\"Binary\" id=-5>", HtmlReader::kTypeId, "HTML"},
      {"<meta name=\"Other\" content=\"Database Record\" id=232>", HtmlReader::kTypeId, "HTML"},
  };
  for (const Case& c : cases) {
    // The same file is rewritten for each case; the ImportFile of the round before has gone out of
    // scope by then.
    const std::string path = dir_.write("alias.htm", std::string("<head>") + c.head + "</head>words");
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
    EXPECT_EQ(f.getTypeId(), c.typeId) << c.head;
    EXPECT_STREQ(f.getTypeName(), c.typeName) << c.head;
  }
  // Past the first 32000 bytes the alias is not looked for.
  const std::string late = dir_.write(
      "late.htm", std::string(40000, ' ') + "<meta name=LexhoundTypeAlias content=\"Database Record\" id=232>x");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(late.c_str()), 0);
  EXPECT_EQ(f.getTypeId(), HtmlReader::kTypeId);
}

TEST_F(HtmlFileTest, HeadingsAndMetaTagsAreFields) {
  const std::string path = dir_.write("fields.htm",
                                      "<title>Harbour</title><meta name=keywords content=\"tide tables\">"
                                      "<h1>Quay</h1><p>body words<h4>Small print</h4>last");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0);
  EXPECT_STREQ(f.info().fileInfo.displayName, "Harbour");
  // A META tag gives its name as an ordinary word and its content as words in the field of that
  // name, after all words of the body, though the tag stands before them in the page.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Harbour", "HtmlTitle"}, {"Quay", "HtmlH1"}, {"body", ""},     {"words", ""},        {"Small", "HtmlH4"},
      {"print", "HtmlH4"},      {"last", ""},       {"keywords", ""}, {"tide", "keywords"}, {"tables", "keywords"}};
  EXPECT_EQ(lxtest::fieldWords(f), expected);
}

// Uses html2text's reading of the same page as an independent word list, so text that is lost,
// doubled or joined by the reader shows up as a difference.
TEST_F(HtmlFileTest, ThePageLibreOfficeMadeGivesTheWordsOfHtml2text) {
  ImportFile f(nullptr);
  const std::string path = lxtest::dataPath("html/harbour.html");
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), HtmlReader::kTypeId);
  EXPECT_STREQ(f.info().fileInfo.displayName, "Harbour Almanac");
  std::vector<std::pair<std::string, std::string>> words = lxtest::fieldWords(f);
  // The title comes first, as a field; the META tags come after the body.
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], (std::pair<std::string, std::string>{"Harbour", "HtmlTitle"}));
  EXPECT_EQ(words[1], (std::pair<std::string, std::string>{"Almanac", "HtmlTitle"}));
  std::vector<std::string> body;
  size_t i = 2;
  // The first word "content" is taken as the start of the META fields, so the body of the stored
  // page must not hold that word itself.
  for (; i < words.size() && words[i].first != "content"; ++i) body.push_back(words[i].first);
  // html2text's words, split as the engine splits them.
  std::vector<std::string> expected;
  std::string word;
  // The blank added at the end closes the last word, which is otherwise stored only when a
  // separator follows it.
  for (char c : lxtest::readFile(lxtest::dataPath("html/harbour.html2text.txt")) + " ") {
    // The cast matters: isalnum is undefined for negative values, which a signed char gives for
    // bytes above 127.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      expected.push_back(word);
      word.clear();
    }
  }
  EXPECT_EQ(body, expected);
  // Headings are fields; the style block gives no words.
  for (const auto& [w, field] : words) {
    if (w == "Lighthouse" || w == "Keeping") {
      EXPECT_EQ(field, "HtmlH1") << w;
    }
    if (w == "Moorings") {
      EXPECT_EQ(field, "HtmlH2") << w;
    }
    EXPECT_NE(w, "margin");
  }
  // Continues from where the body loop stopped, so "tides" is looked for among the META fields
  // alone.
  std::vector<std::pair<std::string, std::string>> metas(words.begin() + static_cast<long>(i), words.end());
  EXPECT_NE(std::find(metas.begin(), metas.end(), std::pair<std::string, std::string>{"tides", "keywords"}),
            metas.end());
}

// The UTF-8 page gives its letters in the code page: the title, headings,
// text and META keywords, and the words html2text reads in it.
TEST_F(HtmlFileTest, TheUtf8PageLibreOfficeMadeGivesItsAccentedWords) {
  ImportFile f(nullptr);
  const std::string path = lxtest::dataPath("html/cafe.html");
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  using lxtest::expectedEngineText;
  EXPECT_EQ(std::string(f.info().fileInfo.displayName), expectedEngineText("Café du Port"));
  const std::vector<std::pair<std::string, std::string>> words = lxtest::fieldWords(f);
  const std::vector<std::pair<std::string, std::string>> title = {
      {expectedEngineText("Café"), "HtmlTitle"}, {"du", "HtmlTitle"}, {"Port", "HtmlTitle"}};
  ASSERT_GE(words.size(), title.size());
  // The size check above is fatal, so taking the first three elements stays within the vector.
  EXPECT_EQ(std::vector(words.begin(), words.begin() + 3), title);
  std::vector<std::string> body;
  size_t i = title.size();
  for (; i < words.size() && words[i].first != "content"; ++i) body.push_back(words[i].first);
  // html2text's words in the code page, split at what the alphabet takes for
  // no letter; html2text joins a link's words with '_'.
  std::string seen = expectedEngineText(lxtest::readFile(lxtest::dataPath("html/cafe.html2text.txt")));
  std::replace(seen.begin(), seen.end(), '_', ' ');
  Alphabet alphabet;
  std::vector<std::string> expected;
  std::string word;
  for (char c : seen + " ") {
    // Split by the engine's own letter classes, because isalnum in the default locale does not
    // count accented letters. The cast keeps the index from going negative for bytes above 127.
    if (alphabet.charClass[static_cast<uint8_t>(c)] == lxhAlphabet::kLetter) {
      word += c;
    } else if (!word.empty()) {
      expected.push_back(word);
      word.clear();
    }
  }
  EXPECT_EQ(body, expected);
  // Matches word and field together, so a word found in the wrong field does not count.
  const auto has = [&](const std::string& w, const std::string& field) {
    return std::find(words.begin(), words.end(), std::pair{expectedEngineText(w), field}) != words.end();
  };
  EXPECT_TRUE(has("été", "HtmlH1"));
  EXPECT_TRUE(has("crème", "keywords"));
  EXPECT_TRUE(has("réduite", ""));
}

// A page declaring windows-1252 keeps its bytes, valid UTF-8 or not.
TEST_F(HtmlFileTest, APageDeclaringWindows1252KeepsItsBytes) {
  // The bytes E7 and EE are letters by themselves in windows-1252. The two UTF-8 bytes of the "Ü"
  // must stay two bytes as well, because the declared charset outranks what the bytes look like.
  const std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
      "<title>Gar\xE7on</title></head><body>ma\xEEtre Über</body></html>";
  const std::string path = dir_.write("bytes.htm", page);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_STREQ(f.info().fileInfo.displayName, "Gar\xE7on");
  const std::vector<std::pair<std::string, std::string>> words = lxtest::fieldWords(f);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Gar\xE7on", "HtmlTitle"}, {"ma\xEEtre", ""}, {"Über", ""}};
  ASSERT_GE(words.size(), expected.size());
  EXPECT_EQ(std::vector(words.begin(), words.begin() + 3), expected);
}

// A page whose source answers reads past failAt with an error.
struct FailingSource {
  std::string text;
  int32_t failAt;
  int32_t at = 0;
  // Accepts any position; a position at or past failAt shows its effect at the next read.
  static int32_t seek(void* data, int32_t position) {
    static_cast<FailingSource*>(data)->at = position;
    return 0;
  }
  static int32_t read(void* data, void* buffer, int32_t count) {
    auto* self = static_cast<FailingSource*>(data);
    if (self->at >= self->failAt) return -1;
    // Stops short at failAt, so the bytes in front of it are delivered first and only the next
    // read fails. With failAt 5 a read of 4096 gives 5 bytes, then -1.
    const int32_t n = std::min({count, self->failAt - self->at, static_cast<int32_t>(self->text.size()) - self->at});
    std::memcpy(buffer, self->text.data() + self->at, static_cast<size_t>(n));
    self->at += n;
    return n;
  }
};

TEST_F(HtmlFileTest, ASourceThatFailsToReadIsReportedNotReadAsEmpty) {
  std::string text = "<title>Tides</title>";
  while (text.size() < 100000) text += "<p>harbour words ";
  // 5 breaks off inside the opening TITLE tag; 60000 breaks off among the words of a text of at
  // least 100000 bytes.
  for (int32_t failAt : {5, 60000}) {
    FailingSource page{text, failAt};
    lxhInputSource source;
    source.name = "/pages/failing.htm";
    // The full length is declared, so the failure cannot pass for the normal end of a shorter
    // document.
    source.size = static_cast<uint32_t>(text.size());
    source.data = &page;
    source.seek = &FailingSource::seek;
    source.read = &FailingSource::read;
    ImportFile f(nullptr);
    TextLine line;
    bool thrown = false;
    try {
      // The first blocks are read while the document is opened.
      ASSERT_EQ(f.openInputSource(&source), 0) << f.errorText().text();
      // The counter ends the loop even if the reader neither finishes nor throws, so the test
      // would fail instead of hanging.
      for (int guard = 0; guard < 100000 && f.readBlock(&line) != -1; ++guard) {
      }
    } catch (const ImportFileException& e) {
      thrown = true;
      EXPECT_STREQ(e.fileName(), "/pages/failing.htm");
    }
    EXPECT_TRUE(thrown) << failAt;
  }
}

}  // namespace
