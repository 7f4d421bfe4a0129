/*
 * Checks the page writer twice: the first test compares the exact markup, the second writes a page
 * to a temporary file, opens it with ImportFile and compares the type, title, fields and text
 * found there. The second depends on the head that beginDocument writes and on the viewers being
 * registered before the file is opened.
 */
#include "IMPORT/html_maker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "IMPORT/import_file.h"
#include "support/builtin_viewers_once.h"
#include "support/document_fields.h"
#include "support/temp_dir.h"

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

namespace {

// A message written as the mailbox container writes it reads back as a
// message: its type from the head, its title, its text and its META fields.
TEST(HtmlMakerTest, AMessageReadsBackWithItsTypeTitleAndFields) {
  lxtest::registerBuiltInViewersOnce();
  HtmlMaker h;
  h.beginDocument("Tide tables & charts", "Eudora Message", 237);
  h.putMeta("From", "Harbour Master <quay office>");
  h.putMeta("Subject", "Tide tables & charts");
  h.putText("The spring tide comes at noon.");
  // Closing tags have to go in raw, as putText would turn their angle brackets into visible text.
  h.putRaw("</BODY></HTML>");
  lxtest::TempDir dir;
  const std::string path = dir.write("message.htm", std::string(h.text(), static_cast<size_t>(h.length())));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), 237);
  EXPECT_STREQ(f.getTypeName(), "Eudora Message");
  EXPECT_STREQ(f.info().fileInfo.displayName, "Tide tables & charts");
  std::map<std::string, std::string> fields;
  std::string text;
  // Words without a field name are body text; the others are joined with single blanks under their
  // field.
  for (const auto& [word, name] : lxtest::fieldWords(f)) {
    std::string& to = name.empty() ? text : fields[name];
    to += (to.empty() ? "" : " ") + word;
  }
  // The values come back as words, so the brackets and the ampersand are gone.
  EXPECT_EQ(fields["From"], "Harbour Master quay office");
  EXPECT_EQ(fields["Subject"], "Tide tables charts");
  EXPECT_NE(text.find("The spring tide comes at noon"), std::string::npos) << text;
}

}  // namespace
