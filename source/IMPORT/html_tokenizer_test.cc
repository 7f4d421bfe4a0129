#include "IMPORT/html_tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "IMPORT/html_entity_table.h"
#include "IMPORT/input_source_ex.h"
#include "platform/char_maps.h"

namespace {

// A page held in memory.
class Page {
 public:
  explicit Page(const std::string& text) {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    source_.record()->name = const_cast<char*>("/pages/page.htm");
    tokenizer_ = std::make_unique<HtmlTokenizer>(source_.record());
  }
  HtmlTokenizer& tokenizer() { return *tokenizer_; }
  lxhInputSource* source() { return source_.record(); }

  // Every text token joined, tags left out.
  std::string text() {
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
      if (token == 0)
        out.push_back("T:" + std::string(tokenizer_->text().text()));
      else
        out.push_back((tokenizer_->tag().isEnd ? "</" : "<") + std::to_string(token) + ">");
    }
    return out;
  }

 private:
  InputSourceEx source_;
  std::unique_ptr<HtmlTokenizer> tokenizer_;
};

TEST(HtmlEntityTableTest, HoldsTheMarkupLatinOneAndTextEntities) {
  const HtmlEntityTable& table = HtmlEntityTable::instance();
  EXPECT_EQ(table.lookup("lt"), '<');
  EXPECT_EQ(table.lookup("quot"), '"');
  EXPECT_EQ(table.lookup("nbsp"), ' ');
  EXPECT_EQ(table.lookup("eacute"), 0xE9);
  EXPECT_EQ(table.lookup("Eacute"), 0xC9);  // names keep their case
  EXPECT_EQ(table.lookup("EACUTE"), -1);
  EXPECT_EQ(table.lookup("hibar"), 175);
  EXPECT_EQ(table.lookup("times"), -1);  // 215 and 247 have none
  const char* text = nullptr;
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
  EXPECT_EQ(named, HtmlEntityTable::kEntryCount - 4);  // not nbsp, reg, trade, copy
}

TEST(HtmlTokenizerTest, EntitiesDecodeIntoTheText) {
  const char rsquo = static_cast<char>(lx::codePointToWindows1252(0x2019));
  ASSERT_NE(rsquo, '?');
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
      {"&#1;&#9;&#127;", "? ?"},          // no control bytes
      {"&#x4E2D;&#99999999999;", "??"},   // nothing in the code page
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

TEST(HtmlTokenizerTest, RecordsOnlyTheEntitiesThatDecoded) {
  Page page("A&amp;B &T &lt x&#65;");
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
  std::vector<HtmlTokenizer::EntityRecord> again;
  page.tokenizer().takeEntityRecords(again);
  EXPECT_TRUE(again.empty());
}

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
      {"<a href=\"a.cgi?x=1&amp;y=2\" title='&lt;me&gt; &c'>", kHtmlA, {{"HREF", "a.cgi?x=1&y=2"}, {"TITLE", "<me> &c"}}},
      {"<br/>", kHtmlBr, {}},
      {"<FONT face=\"open", kHtmlFont, {{"FACE", "open"}}},
      {"<blink on=1>", kHtmlUnknownTag, {{"ON", "1"}}},
  };
  for (const Case& c : cases) {
    Page page(c.page);
    EXPECT_EQ(page.tokenizer().nextToken(), c.id) << c.page;
    HtmlTag& tag = page.tokenizer().tag();
    ASSERT_EQ(tag.attributeCount(), static_cast<int>(c.attributes.size())) << c.page;
    for (size_t i = 0; i < c.attributes.size(); ++i) {
      std::string name, value;
      tag.attributeAt(static_cast<int>(i), name, value);
      EXPECT_EQ(name, c.attributes[i].first) << c.page;
      EXPECT_EQ(value, c.attributes[i].second) << c.page;
      EXPECT_EQ(tag.hasAttribute(name.c_str()), 0);
    }
  }
  Page page("<A HREF=x.htm>");
  page.tokenizer().nextToken();
  HtmlTag& tag = page.tokenizer().tag();
  EXPECT_STREQ(tag.name.text(), "A");
  EXPECT_EQ(tag.hasAttribute("href"), -1);  // callers pass upper case
  DString value;
  EXPECT_EQ(tag.getAttribute("NAME", value), -1);
  EXPECT_EQ(tag.getAttribute("HREF", value), 0);
  EXPECT_STREQ(value.text(), "x.htm");
  DString written;
  tag.writeTag(written);
  EXPECT_STREQ(written.text(), "<A HREF=x.htm>");
}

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
  Page comment("<!-- " + body + " > -->after");
  ASSERT_EQ(comment.tokenizer().nextToken(), kHtmlComment);
  DString written;
  comment.tokenizer().tag().writeTag(written);
  EXPECT_EQ(std::string(written.text()), "<!-- " + body + " > -->");
  EXPECT_EQ(comment.tokenizer().tag().attributeCount(), 0);
  // A script's body, its end tag included, is kept for the caller.
  Page script("<script>" + body + "</Script>after");
  ASSERT_EQ(script.tokenizer().nextToken(), kHtmlScript);
  EXPECT_EQ(std::string(script.tokenizer().skippedBody().text()), body + "</Script>");
  ASSERT_EQ(script.tokenizer().nextToken(), 0);
  EXPECT_STREQ(script.tokenizer().text().text(), "after");
}

TEST(HtmlTokenizerTest, LineEndsCollapseOutsidePreOnly) {
  Page page("two\r\n   lines<pre>kept\nas\n  is</pre>one\n\nline");
  EXPECT_EQ(page.text(), "two lineskept\nas\n  isone line");
  Page empty("");
  EXPECT_EQ(empty.tokenizer().nextToken(), kHtmlEndOfDocument);
  EXPECT_EQ(empty.tokenizer().getProgress(), 1000);
}

TEST(HtmlTokenizerTest, LongTextComesInTokensOf447AndTakeTextTakesWhatFits) {
  std::string words;
  while (words.size() < 2000) words += "harbour ";
  Page page(words);
  std::string joined;
  for (int32_t token; (token = page.tokenizer().nextToken()) != kHtmlEndOfDocument;) {
    ASSERT_EQ(token, 0);
    EXPECT_LE(page.tokenizer().text().length(), HtmlTokenizer::kTextSize - HtmlTokenizer::kTextReserve);
    joined += page.tokenizer().text().text();
    EXPECT_LE(page.tokenizer().getProgress(), 1000);
  }
  EXPECT_EQ(joined, words);
  EXPECT_EQ(page.tokenizer().getProgress(), 1000);
  // A rewind starts again.
  page.tokenizer().rewind();
  ASSERT_EQ(page.tokenizer().nextToken(), 0);
  XString small(11);
  page.tokenizer().takeText(small);
  EXPECT_STREQ(small.text(), "harbour ha");
  EXPECT_EQ(std::string(page.tokenizer().text().text()).substr(0, 6), "rbour ");
}

TEST(HtmlTokenizerTest, DumpsTagsWithTheirAttributesAndTexts) {
  Page page("<P align=center nowrap>Hi &amp; bye</p><img src=\"a.gif\" alt=\"\">");
  std::ostringstream out;
  page.tokenizer().dumpTokens(out);
  EXPECT_EQ(out.str(), "<P(30) ALIGN = \"center\">\nHi & bye</P(30)>\n<IMG(24) SRC = \"a.gif\" ALT>\n");
}

}  // namespace
