/*
 * Runs the HTML tokenizer and its entity table over pages held in memory and compares the tokens,
 * text, attributes and recorded source bytes with expected values. Page owns both an input source
 * and the tokenizer reading it; its two collecting helpers drain the token stream to the end, so a
 * second pass needs a rewind first. Tests that look at attributes or entity records step with
 * nextToken() themselves, because the tag and the text belong to the current token and are
 * replaced by later ones. Expected text for UTF-8 pages is built from the same words with
 * lxtest::expectedEngineText, so the two sides differ only in how the page was decoded.
 */
#include "IMPORT/html_tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "IMPORT/html_entity_table.h"
#include "IMPORT/input_source_ex.h"
#include "platform/char_maps.h"
#include "support/code_page_text.h"

namespace {

// findAttribute gives null for a missing attribute, and a std::string must not be built from null.
// With this a missing attribute shows as a failed comparison instead of a crash.
std::string textOr(const char* text) { return text ? text : "(none)"; }

// A page held in memory.
class Page {
 public:
  // The length is passed on its own, so the page is copied byte for byte and needs no terminator.
  // Text and name are set before the tokenizer is made, since its constructor takes the filled
  // record.
  explicit Page(const std::string& text, bool xml = false) {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    // The record wants a plain char pointer, but this is a literal: nothing may write through it.
    source_.record()->name = const_cast<char*>("/pages/page.htm");
    tokenizer_ = std::make_unique<HtmlTokenizer>(source_.record(), xml);
  }
  HtmlTokenizer& tokenizer() { return *tokenizer_; }
  lxhInputSource* source() { return source_.record(); }

  // Every text token joined, tags left out.
  std::string text() {
    // Joining the tokens hides where long text was cut, so callers compare the text as a whole.
    // The guard ends the loop after 100000 tokens: a tokenizer that never reports the end then
    // fails the comparison instead of hanging the run.
    std::string out;
    for (int guard = 0; guard < 100000; ++guard) {
      const int32_t token = tokenizer_->nextToken();
      if (token == kHtmlEndOfDocument) break;
      if (token == 0) out += tokenizer_->text().text();
    }
    return out;
  }
  // The tokens as "T:text" and "<id>" or "</id>".
  std::vector<std::string> tokens() {
    std::vector<std::string> out;
    for (int guard = 0; guard < 100000; ++guard) {
      const int32_t token = tokenizer_->nextToken();
      if (token == kHtmlEndOfDocument) break;
      // Token 0 is text. Other values are tag ids, with -1 for a name the tag table lacks, so an
      // unknown start tag shows as "<-1>".
      if (token == 0)
        out.push_back("T:" + std::string(tokenizer_->text().text()));
      else
        out.push_back((tokenizer_->tag().isEnd ? "</" : "<") + std::to_string(token) + ">");
    }
    return out;
  }

 private:
  // Declared before the tokenizer so that it is destroyed after it; the tokenizer reads from this
  // source.
  InputSourceEx source_;
  std::unique_ptr<HtmlTokenizer> tokenizer_;
};

// Covers both directions of the table: name to character, and character back to name. Some names
// only go one way.
TEST(HtmlEntityTableTest, HoldsTheMarkupLatinOneAndTextEntities) {
  const HtmlEntityTable& table = HtmlEntityTable::instance();
  EXPECT_EQ(table.lookup("lt"), '<');
  EXPECT_EQ(table.lookup("quot"), '"');
  // Decodes to an ordinary blank, which is why the blank has no entity name further down.
  EXPECT_EQ(table.lookup("nbsp"), ' ');
  EXPECT_EQ(table.lookup("eacute"), 0xE9);
  EXPECT_EQ(table.lookup("Eacute"), 0xC9);  // names keep their case
  EXPECT_EQ(table.lookup("EACUTE"), -1);
  EXPECT_EQ(table.lookup("hibar"), 175);
  EXPECT_EQ(table.lookup("times"), -1);  // 215 and 247 have none
  const char* text = nullptr;
  // A result of 0 means that the entity stands for a string, handed back through the second
  // argument, and not for a single character.
  EXPECT_EQ(table.lookup("trade", &text), 0);
  EXPECT_STREQ(text, "(tm)");
  EXPECT_STREQ(table.getEntityName('&'), "amp");
  EXPECT_STREQ(table.getEntityName(0xFF), "yuml");
  EXPECT_EQ(table.getEntityName(' '), nullptr);
  EXPECT_EQ(table.getEntityName('a'), nullptr);
  // Every name maps back to its character.
  int named = 0;
  for (int c = 1; c < 256; ++c) {
    const char* name = table.getEntityName(static_cast<uint8_t>(c));
    if (!name) continue;
    ++named;
    EXPECT_EQ(table.lookup(name), c) << name;
  }
  // The four left out cannot map back: nbsp shares its character with the plain blank, and the
  // other three decode to strings such as "(c)".
  EXPECT_EQ(named, HtmlEntityTable::kEntryCount - 4);  // not nbsp, reg, trade, copy
}

TEST(HtmlTokenizerTest, EntitiesDecodeIntoTheText) {
  // The code page conversion gives '?' for a character it lacks. The assertion keeps the quote
  // cases below from passing on a pair of question marks.
  const char rsquo = static_cast<char>(lx::codePointToWindows1252(0x2019));
  ASSERT_NE(rsquo, '?');
  // Decoding happens once: "&amp;amp;" gives "&amp;" and is not decoded again. Numbers that name a
  // control character give '?', except that 0 and 9 give a blank. A reference without digits, or
  // with a letter among them as in "&#12a;", stays as written.
  struct Case {
    const char* page;
    std::string text;
  } cases[] = {
      {"a &lt; b", "a < b"},
      {"&ltb", "<b"},  // no ';', the letter stays
      {"x&nbsp;y", "x y"},
      {"&copy; 2001", "(c) 2001"},
      {"&reg&trade;", "(r)(tm)"},
      {"&#65;", "A"},
      {"&#0;x", " x"},
      {"&#65<b>c", "Ac"},  // the '<' starts a tag
      {"&foo; bar", "&foo; bar"},
      {"AT&T Inc", "AT&T Inc"},
      {"a & b", "a & b"},
      {"&#8217;s and &#x2019;s", std::string(1, rsquo) + "s and " + rsquo + "s"},
      {"&#x41;&#X42;", "AB"},
      {"&#1;&#9;&#127;", "? ?"},         // no control bytes
      {"&#x4E2D;&#99999999999;", "??"},  // nothing in the code page
      {"&#233;t&eacute;", "\xE9t\xE9"},
      {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},
      {"&amp;amp;", "&amp;"},
      {"a&\nb", "a& b"},
  };
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.text(), c.text) << c.page;
  }
}

// The text becomes "A&B &T < xA", with records at positions 1, 7 and 10. The '&' of "&T" is at
// position 4 but has no record, as it was never decoded. A recorded source leaves out the ';' even
// where the page has one.
TEST(HtmlTokenizerTest, RecordsOnlyTheEntitiesThatDecoded) {
  Page page("A&amp;B &T &lt x&#65;");
  // Must be on before the token is read, because records are made while the text is decoded.
  page.tokenizer().setRecordEntities(true);
  ASSERT_EQ(page.tokenizer().nextToken(), 0);
  const std::string text = page.tokenizer().text().text();
  EXPECT_EQ(text, "A&B &T < xA");
  std::vector<HtmlTokenizer::EntityRecord> records;
  page.tokenizer().takeEntityRecords(records);
  ASSERT_EQ(records.size(), 3u);
  const struct {
    const char* source;
    char decoded;
  } expected[] = {{"&amp", '&'}, {"&lt", '<'}, {"&#65", 'A'}};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].source, expected[i].source);
    EXPECT_EQ(records[i].length, 1);
    EXPECT_EQ(text[static_cast<size_t>(records[i].position)], expected[i].decoded) << i;
  }
  // Taking the records hands them over, so a second call for the same token finds none.
  std::vector<HtmlTokenizer::EntityRecord> again;
  page.tokenizer().takeEntityRecords(again);
  EXPECT_TRUE(again.empty());
}

// An attribute without '=' is not listed: "nowrap" is missing from the TD case, while alt="" is
// kept with an empty value. A closing quote ends a value even when the next name follows directly.
// Backslashes in HREF become slashes, a line end inside a value becomes a blank, and a quote still
// open at the end of the input yields what was read.
TEST(HtmlTokenizerTest, AttributesAreParsedOnDemand) {
  struct Case {
    const char* page;
    int32_t id;
    std::vector<std::pair<std::string, std::string>> attributes;
  } cases[] = {
      {"<A HREF=x.htm>", kHtmlA, {{"HREF", "x.htm"}}},
      {"<a href = 'my page.htm'>", kHtmlA, {{"HREF", "my page.htm"}}},
      {"<img alt=\"a 'quoted' word\" src='b.gif'>", kHtmlImg, {{"ALT", "a 'quoted' word"}, {"SRC", "b.gif"}}},
      {"<td nowrap align=left>", kHtmlTd, {{"ALIGN", "left"}}},
      {"<meta Content=\"Eudora Message\"Id=237>", kHtmlMeta, {{"CONTENT", "Eudora Message"}, {"ID", "237"}}},
      {"<img alt=\"\" src=x.gif>", kHtmlImg, {{"ALT", ""}, {"SRC", "x.gif"}}},
      {"<a\nhref=x.htm\ttarget=_top>", kHtmlA, {{"HREF", "x.htm"}, {"TARGET", "_top"}}},
      {"<a href=dir\\x.htm>", kHtmlA, {{"HREF", "dir/x.htm"}}},
      {"<a title=AT&amp;T name=R&D;x>", kHtmlA, {{"TITLE", "AT&T"}, {"NAME", "R&D;x"}}},
      {"<a title=\"two\nlines\">", kHtmlA, {{"TITLE", "two lines"}}},
      {"<a href=\"a.cgi?x=1&amp;y=2\" title='&lt;me&gt; &c'>",
       kHtmlA,
       {{"HREF", "a.cgi?x=1&y=2"}, {"TITLE", "<me> &c"}}},
      {"<br/>", kHtmlBr, {}},
      {"<FONT face=\"open", kHtmlFont, {{"FACE", "open"}}},
      {"<blink on=1>", kHtmlUnknownTag, {{"ON", "1"}}},
  };
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.tokenizer().nextToken(), c.id) << c.page;
    HtmlTag& tag = page.tokenizer().tag();
    // Asserted, not just expected: the loop below uses the expected count as index into the parsed
    // attributes, and attributeAt takes only indexes below attributeCount().
    ASSERT_EQ(tag.attributeCount(), static_cast<int>(c.attributes.size())) << c.page;
    for (size_t i = 0; i < c.attributes.size(); ++i) {
      std::string name, value;
      tag.attributeAt(static_cast<int>(i), name, value);
      EXPECT_EQ(name, c.attributes[i].first) << c.page;
      EXPECT_EQ(value, c.attributes[i].second) << c.page;
      // Zero means present, the reverse of a boolean.
      EXPECT_EQ(tag.hasAttribute(name.c_str()), 0);
    }
  }
  Page page("<A HREF=x.htm>");
  page.tokenizer().nextToken();
  HtmlTag& tag = page.tokenizer().tag();
  EXPECT_STREQ(tag.name.text(), "A");
  // Parsed names are stored in upper case and compared exactly, so a lower-case query misses even
  // though the attribute is there.
  EXPECT_EQ(tag.hasAttribute("href"), -1);  // callers pass upper case
  DString value;
  EXPECT_EQ(tag.getAttribute("NAME", value), -1);
  EXPECT_EQ(tag.getAttribute("HREF", value), 0);
  EXPECT_STREQ(value.text(), "x.htm");
  DString written;
  tag.writeTag(written);
  EXPECT_STREQ(written.text(), "<A HREF=x.htm>");
}

// A '>' inside a comment does not end it, and "--->" closes one as "-->" does. STYLE has no id of
// its own, hence -1, yet its body is skipped. A script closed with "/>" or a lone end tag skips
// nothing, so the "b" after it is text. A tag or comment cut off by the end of the input still
// comes out as a token.
TEST(HtmlTokenizerTest, TagsCommentsScriptsAndStyles) {
  struct Case {
    const char* page;
    std::vector<std::string> tokens;
  } cases[] = {
      {"one<b>two</B>", {"T:one", "<2>", "T:two", "</2>"}},
      {"a<!-- x > y -->b", {"T:a", "<7>", "T:b"}},
      {"a<!--x>y--->b", {"T:a", "<7>", "T:b"}},
      {"a<SCRIPT>var s = '<b>x</b>';</script>b", {"T:a", "<33>", "T:b"}},
      {"a<script src=x.js></SCRIPT>b", {"T:a", "<33>", "T:b"}},
      {"a<Style>p { color: red }</STYLE>b", {"T:a", "<-1>", "T:b"}},
      {"a<script src=x.js/>b", {"T:a", "<33>", "T:b"}},
      {"a</script>b", {"T:a", "</33>", "T:b"}},
      {"a<p", {"T:a", "<30>"}},
      {"a<!-- never closed", {"T:a", "<7>"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.tokens(), c.tokens) << c.page;
  }
  // The comment's whole body is its raw text, so it can be written back.
  std::string body(3000, 'c');
  // At 3000 characters the body is longer than the 2048-byte input buffer, so it has to be
  // gathered over more than one read.
  Page comment("<!-- " + body + " > -->after");
  ASSERT_EQ(comment.tokenizer().nextToken(), kHtmlComment);
  DString written;
  comment.tokenizer().tag().writeTag(written);
  EXPECT_EQ(std::string(written.text()), "<!-- " + body + " > -->");
  EXPECT_EQ(comment.tokenizer().tag().attributeCount(), 0);
  // A script's body, its end tag included, is kept for the caller.
  Page script("<script>" + body + "</Script>after");
  ASSERT_EQ(script.tokenizer().nextToken(), kHtmlScript);
  // The end tag keeps the case it was written in, although it is matched without regard to case.
  EXPECT_EQ(std::string(script.tokenizer().skippedBody().text()), body + "</Script>");
  ASSERT_EQ(script.tokenizer().nextToken(), 0);
  EXPECT_STREQ(script.tokenizer().text().text(), "after");
}

TEST(HtmlTokenizerTest, LineEndsCollapseOutsidePreOnly) {
  Page page("two\r\n   lines<pre>kept\nas\n  is</pre>one\n\nline");
  EXPECT_EQ(page.text(), "two lineskept\nas\n  isone line");
  Page empty("");
  EXPECT_EQ(empty.tokenizer().nextToken(), kHtmlEndOfDocument);
  // An empty input counts as fully read: 1000 per mille, with no bytes to divide by.
  EXPECT_EQ(empty.tokenizer().getProgress(), 1000);
}

TEST(HtmlTokenizerTest, LongTextComesInTokensOf447AndTakeTextTakesWhatFits) {
  std::string words;
  while (words.size() < 2000) words += "harbour ";
  // The loop stops at exactly 2000 characters, 250 words of 8. That makes four full tokens of 447,
  // together 1788, and a last one of 212.
  Page page(words);
  std::string joined;
  std::vector<int32_t> lengths;
  for (int32_t token; (token = page.tokenizer().nextToken()) != kHtmlEndOfDocument;) {
    ASSERT_EQ(token, 0);
    EXPECT_LE(page.tokenizer().text().length(), HtmlTokenizer::kTextSize - HtmlTokenizer::kTextReserve);
    lengths.push_back(page.tokenizer().text().length());
    joined += page.tokenizer().text().text();
    EXPECT_LE(page.tokenizer().getProgress(), 1000);
  }
  EXPECT_EQ(joined, words);
  // Each token but the last is full.
  ASSERT_GE(lengths.size(), 2u);
  // Written as i + 1 < size() to leave out the last token without subtracting from an unsigned
  // size.
  for (size_t i = 0; i + 1 < lengths.size(); ++i)
    EXPECT_EQ(lengths[i], HtmlTokenizer::kTextSize - HtmlTokenizer::kTextReserve) << i;
  EXPECT_EQ(page.tokenizer().getProgress(), 1000);
  // A rewind starts again.
  page.tokenizer().rewind();
  ASSERT_EQ(page.tokenizer().nextToken(), 0);
  // Room for 11 means ten characters and the terminator. "harbour ha" is taken and the token goes
  // on with "rbour ".
  XString small(11);
  page.tokenizer().takeText(small);
  EXPECT_STREQ(small.text(), "harbour ha");
  EXPECT_EQ(std::string(page.tokenizer().text().text()).substr(0, 6), "rbour ");
}

TEST(HtmlTokenizerTest, DumpsTagsWithTheirAttributesAndTexts) {
  Page page("<P align=center nowrap>Hi &amp; bye</p><img src=\"a.gif\" alt=\"\">");
  std::ostringstream out;
  page.tokenizer().dumpTokens(out);
  // A tag is followed by a line end but a text is not, so "</P(30)>" follows "bye" on the same
  // line. The attribute without '=' is missing, and the one with an empty value shows its name
  // alone.
  EXPECT_EQ(out.str(), "<P(30) ALIGN = \"center\">\nHi & bye</P(30)>\n<IMG(24) SRC = \"a.gif\" ALT>\n");
}

// Which pages are read as UTF-8: the same words, written in UTF-8, come out
// as their Windows-1252 letters; a page whose charset says otherwise keeps
// its bytes.
TEST(HtmlTokenizerTest, APageIsReadAsTheCharsetItDeclaresElseAsItIsJudged) {
  const std::string u = "Café crème Über “smart” €";
  const std::string engine = lxtest::expectedEngineText(u);
  // The words hold four blanks. A character missing from the code page would come out as one more.
  ASSERT_EQ(std::count(engine.begin(), engine.end(), ' '), 4);  // every character is in the code page
  const std::string bom = "\xEF\xBB\xBF";
  // Windows-1252 bytes read as UTF-8: here each is a sequence broken off, a word break.
  std::string broken = engine;
  for (char& c : broken)
    if (static_cast<uint8_t>(c) >= 0x80) c = ' ';
  // Where both appear, the byte-order mark wins over the declared charset. An XML declaration
  // marks the page as XML even when the xml argument is false. XML declaring no encoding is UTF-8
  // without being judged, which is why its Windows-1252 letters turn into blanks in the last case
  // but stay letters on the HTML page before it.
  struct Case {
    const char* what;
    std::string page;
    bool xml;
    std::string text;
    bool utf8;
  } cases[] = {
      {"byte-order mark", bom + "<p>" + u, false, engine, true},
      {"byte-order mark over a declaration", bom + "<meta charset=windows-1252><p>" + u, false, engine, true},
      {"meta charset", "<meta charset=\"UTF-8\"><p>" + u, false, engine, true},
      {"content type", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"/><p>" + u, false, engine,
       true},
      {"xml encoding", "<?xml version=\"1.0\" encoding='utf-8'?><a>" + u + "</a>", false, engine, true},
      {"xml declaration without encoding", "<?xml version=\"1.0\"?><a>" + u + "</a>", false, engine, true},
      {"xml without a declaration", "<a>" + u + "</a>", true, engine, true},
      {"undeclared, judged", "<p>" + u, false, engine, true},
      // UTF-8 bytes are valid Windows-1252 too: a declared charset keeps them.
      {"declared windows-1252", "<meta charset=windows-1252><p>" + u, false, u, false},
      {"declared iso-8859-1", "<meta http-equiv=content-type content=\"text/html;charset=ISO-8859-1\"><p>" + u, false,
       u, false},
      {"xml declaring windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>" + u + "</a>", true, u,
       false},
      {"undeclared, not UTF-8", "<p>" + engine, false, engine, false},
      {"undeclared xml, not UTF-8 either", "<a>" + engine + "</a>", true, broken, true},
  };
  for (const Case& c : cases) {
    Page page(c.page, c.xml);
    const std::string text = page.text();
    EXPECT_EQ(text, c.text) << c.what;
    // Asked only after the text was drained, since an undeclared page stays undecided until its
    // first byte of 128 or above.
    EXPECT_EQ(page.tokenizer().utf8(), c.utf8) << c.what;
    // The same after a rewind.
    page.tokenizer().rewind();
    EXPECT_EQ(page.text(), text) << c.what;
  }
}

TEST(HtmlTokenizerTest, AUtf8PageGivesBreaksForWhatTheCodePageLacks) {
  const std::string e = lxtest::expectedEngineText("é");
  // Each character the code page lacks, and each sequence broken off, gives one blank: the two
  // bytes "\xE2\x82" at the end give one, the overlong "\xC0\xAF" gives two. A byte-order mark
  // inside the text gives nothing. Some literals are split before the "b" because it would
  // otherwise be read as a further hex digit of the escape.
  struct Case {
    const char* what;
    std::string page;
    std::string text;
  } cases[] = {
      {"not in the code page", "<meta charset=utf-8>aω😀b", "a  b"},
      {"cut by a tag", "<meta charset=utf-8>a\xC3<b>b", "a b"},
      {"cut by the end", "<meta charset=utf-8>a\xE2\x82", "a "},
      {"cut by another lead byte", "<meta charset=utf-8>a\xC3\xC3\xA9", "a " + e},
      {"a stray continuation byte",
       "<meta charset=utf-8>a\x80"
       "b",
       "a b"},
      {"an overlong form",
       "<meta charset=utf-8>a\xC0\xAF"
       "b",
       "a  b"},
      {"entities stay Windows-1252", "<meta charset=utf-8>&eacute;&#233;&#x20AC;é", lxtest::expectedEngineText("éé€é")},
      {"a byte-order mark inside",
       "<meta charset=utf-8>a\xEF\xBB\xBF"
       "b",
       "ab"},
  };
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.text(), c.text) << c.what;
  }
  // Long text is cut after whole characters.
  Page cut("<meta charset=utf-8><p>" + std::string(446, 'a') + "éé");
  // The limit counts decoded characters, not bytes: 446 letters and one two-byte "é" make 447, and
  // the second "é" starts the next token.
  EXPECT_EQ(cut.tokens(), (std::vector<std::string>{"<27>", "<30>", "T:" + std::string(446, 'a') + e, "T:" + e}));
}

TEST(HtmlTokenizerTest, AUtf8PagesNamesAndValuesAreEngineTextButFileNamesStayBytes) {
  Page p(
      "<meta charset=utf-8><fête lieu=\"Café\"><a href=\"café.htm\" title=résumé>"
      "<img src='été.png' alt=\"été\">");
  ASSERT_EQ(p.tokenizer().nextToken(), kHtmlMeta);
  EXPECT_EQ(p.tokenizer().nextToken(), kHtmlUnknownTag);
  // The tokenizer has one tag object and fills it again for each tag, so this reference must be
  // read before the next nextToken().
  HtmlTag& element = p.tokenizer().tag();
  // Upper-casing the name leaves the accented letter in lower case.
  EXPECT_EQ(std::string(element.name.text()), "F" + lxtest::expectedEngineText("ê") + "TE");
  EXPECT_EQ(textOr(element.findAttribute("LIEU")), lxtest::expectedEngineText("Café"));
  ASSERT_EQ(p.tokenizer().nextToken(), kHtmlA);
  // A file name keeps its UTF-8 bytes, while the title beside it is converted.
  EXPECT_EQ(textOr(p.tokenizer().tag().findAttribute("HREF")), "café.htm");
  EXPECT_EQ(textOr(p.tokenizer().tag().findAttribute("TITLE")), lxtest::expectedEngineText("résumé"));
  ASSERT_EQ(p.tokenizer().nextToken(), kHtmlImg);
  EXPECT_EQ(textOr(p.tokenizer().tag().findAttribute("SRC")), "été.png");
  EXPECT_EQ(textOr(p.tokenizer().tag().findAttribute("ALT")), lxtest::expectedEngineText("été"));
  // The tag as written.
  DString written;
  p.tokenizer().tag().writeTag(written);
  EXPECT_EQ(std::string(written.text()), "<img src='été.png' alt=\"été\">");
  // A page declaring windows-1252 keeps its bytes in values too.
  Page bytes("<meta charset=windows-1252><img alt=\"é\">");
  bytes.tokenizer().nextToken();
  ASSERT_EQ(bytes.tokenizer().nextToken(), kHtmlImg);
  EXPECT_EQ(textOr(bytes.tokenizer().tag().findAttribute("ALT")), "é");
}

// With recording on, UTF-8 characters are recorded too, marked by the character flag, so decoded
// text can be traced back to the bytes of the page. The mark at the very start is no text and has
// no record.
TEST(HtmlTokenizerTest, RecordsTheBytesOfEachUtf8Character) {
  const std::string mark = "\xEF\xBB\xBF";
  Page page(mark + "<p>café ω&amp;" + mark + "x\xC3");
  page.tokenizer().setRecordEntities(true);
  // Known before any token has been read.
  EXPECT_TRUE(page.tokenizer().byteOrderMark());
  ASSERT_EQ(page.tokenizer().nextToken(), kHtmlP);
  ASSERT_EQ(page.tokenizer().nextToken(), 0);
  const std::string text = page.tokenizer().text().text();
  EXPECT_EQ(text, lxtest::expectedEngineText("café ω&") + "x ");
  std::vector<HtmlTokenizer::EntityRecord> records;
  page.tokenizer().takeEntityRecords(records);
  // The text is "café", a blank, a blank for the omega, "&", "x" and a last blank. The inner mark
  // adds no text, so its record has length 0 and shares position 7 with the "x". The lone 0xC3 is
  // cut off by the end and still gives a blank with its own record at 8.
  const struct {
    int32_t position;
    std::string source;
    int32_t length;
    bool character;
  } expected[] = {
      {3, "é", 1, true}, {5, "ω", 1, true}, {6, "&amp", 1, false}, {7, mark, 0, true}, {8, "\xC3", 1, true}};
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].position, expected[i].position) << i;
    EXPECT_EQ(records[i].source, expected[i].source) << i;
    EXPECT_EQ(records[i].length, expected[i].length) << i;
    EXPECT_EQ(records[i].character, expected[i].character) << i;
  }
  Page plain("<p>caf\xE9");
  EXPECT_FALSE(plain.tokenizer().byteOrderMark());
}

}  // namespace
