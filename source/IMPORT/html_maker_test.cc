#include "IMPORT/html_maker.h"

#include <gtest/gtest.h>

#include <string>

TEST(HtmlMakerTest, HeadMetaAndEscapes) {
  HtmlMaker h;
  h.beginDocument("A & B", "Eudora Message", 237);
  h.putMeta("From Name", "<me>");
  h.putText("x<y");
  const std::string t = h.text();
  EXPECT_EQ(t.rfind("<HTML><HEAD><META name=\"LexhoundTypeAlias\" Content=\"Eudora Message\"Id=237><TITLE>", 0), 0u);
  EXPECT_NE(t.find("A &amp; B</TITLE></HEAD><BODY>\n"), std::string::npos);
  EXPECT_NE(t.find("<META name=\"From_Name\" content=\"&lt;me&gt;\">"), std::string::npos);
  EXPECT_NE(t.find("x&lt;y"), std::string::npos);
}
