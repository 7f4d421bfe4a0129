/*
 * Feeds XML to XmlReader and compares what comes out with exact expected text. The first tests
 * hold the XML in memory and read the reader's own stream, whole or block by block, and once more
 * after a restart. Recognition is tested apart, from a name and some content to a score. The last
 * two tests open files on disk through ImportFile and compare the words with the fields they stand
 * in.
 */
#include "IMPORT/xml_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/text_block.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "support/builtin_viewers_once.h"
#include "support/code_page_text.h"
#include "support/document_fields.h"
#include "support/temp_dir.h"
#include "support/viewer_blocks.h"

namespace {

const std::string kHead = "{\\rtf1\\ansi\n{\\LexhoundType XML}\n";

class XmlDocument {
 public:
  // The text is copied without a closing zero into the buffer setMemoryText gives. The reader is
  // made last, over a record that already has its text and name.
  explicit XmlDocument(const std::string& text) {
    std::memcpy(source_.setMemoryText(static_cast<uint32_t>(text.size())), text.data(), text.size());
    source_.record()->name = const_cast<char*>("/notes/note.xml");
    reader_ = std::make_unique<XmlReader>(source_.record());
  }
  XmlReader& reader() { return *reader_; }
  std::vector<std::string> blocks(uint32_t bufferSize = GenericViewer::kBlockSize) {
    return lxtest::viewerBlocks(*reader_, bufferSize);
  }
  std::string output(uint32_t bufferSize = GenericViewer::kBlockSize) {
    return lxtest::viewerOutput(*reader_, bufferSize);
  }

 private:
  // Declared before reader_ and so destroyed after it: the reader is built over this source's
  // record.
  InputSourceEx source_;
  std::unique_ptr<XmlReader> reader_;
};

// The name appears twice, as a bold label in front of the field and as the name of the field
// itself. Both arguments go in as given, so a case with braces or backslashes passes them already
// escaped.
std::string field(const std::string& name, const std::string& text) {
  return "\\par\\li1152\\fi0 \\b " + name + ": \\b0 {\\LexhoundField " + name + "}" + text +
         "{\\LexhoundField }\\par \n";
}

// Element names come out in capitals while a META name keeps its case, a run of white space
// becomes one space, and the outer note element gets no label of its own.
TEST(XmlReaderTest, EveryElementsTextIsAFieldOfItsName) {
  struct Case {
    const char* what;
    const char* xml;
    std::string rtf;  // after the head
  } cases[] = {
      {"one element", "<title>Harbour</title>", field("TITLE", "Harbour") + "\\par \n"},
      {"nested elements", "<?xml version=\"1.0\"?>\n<note>\n  <to>Quay</to> after <from>Pier</from>\n</note>",
       " " + field("TO", "Quay") + " after " + field("FROM", "Pier") + " \\par \n"},
      {"comments and declarations give nothing", "<!DOCTYPE note><!-- <x>hidden</x> --><x>shown</x>",
       field("X", "shown") + "\\par \n"},
      {"escaped names and text", "<a{b>c}\\d</a{b>", field("A\\{B", "c\\}\\\\d") + "\\par \n"},
      {"a META tag", "<meta name=author content=\"Ann {B}\">", field("author", "Ann \\{B\\}") + "\\par \n"},
      {"a META tag inside a field", "<to>Quay<meta name=author content=Ann>",
       field("TO", "Quay") + field("author", "Ann") + "\\par \n"},
      {"bold and breaks", "<p>x<b>y</b><br>z", "\\par \\par x\\b y\\b0 \\par z\\par \n"},
      {"an empty document", "", "\\par \n"},
  };
  for (const Case& c : cases) {
    XmlDocument doc(c.xml);
    EXPECT_EQ(doc.output(), kHead + c.rtf) << c.what;
  }
  // An empty document: a first block of the head alone, then the end.
  XmlDocument empty("");
  // With a buffer of exactly the head's length the head fills the first block, so the closing
  // paragraph has to come in a second one.
  EXPECT_EQ(empty.blocks(static_cast<uint32_t>(kHead.size())), (std::vector<std::string>{kHead, "\\par \n"}));
}

TEST(XmlReaderTest, RestartReadsTheSameAgain) {
  std::string xml = "<log>";
  for (int i = 0; i < 2000; ++i) xml += "<entry>tide " + std::to_string(i) + "</entry>";
  xml += "</log>";
  XmlDocument doc(xml);
  const std::string whole = doc.output();
  // Makes sure the log spans more than one block, or the restart would have little to go back
  // over.
  EXPECT_GT(whole.size(), GenericViewer::kBlockSize);
  TextPosition start;
  doc.reader().restart(&start);
  // Blocks of 333 bytes cut the stream at other places than the first pass did; the joined text
  // must not change.
  EXPECT_EQ(doc.output(333), whole);
}

// The extension alone is not enough: note.xml holding the plain word note scores 0. Without the
// extension an XML declaration gives 99, and a lone note element 0.
TEST(XmlReaderTest, Recognises) {
  struct Case {
    const char* name;
    const char* content;
    uint16_t score;
  } cases[] = {
      {"/a/note.xml", "<note/>", 100},
      {"/a/NOTE.XML", "  \n<note/>", 100},
      {"/a/note.xml", "note", 0},
      {"/a/note", "<?xml version=\"1.0\"?>", 99},
      {"/a/note", "<data><xml>", 100},
      {"/a/note", "<note/>", 0},
      {"/a/note", "", 0},
  };
  for (const Case& c : cases) {
    InputSourceEx source;
    const size_t n = std::strlen(c.content);
    std::memcpy(source.setMemoryText(static_cast<uint32_t>(n)), c.content, n);
    source.record()->name = const_cast<char*>(c.name);
    EXPECT_EQ(XmlReader::recognize(source.record()), c.score) << c.name << " " << c.content;
  }
}

TEST(XmlReaderTest, AFileIsType234WithFieldsOfNestedElements) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  const std::string path =
      dir.write("ship.xml",
                "<?xml version=\"1.0\"?><ship><name>Albatross</name> built <yard>Tyne <city>Newcastle</city> "
                "docks</yard></ship>");
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), XmlReader::kTypeId);
  EXPECT_STREQ(f.getTypeName(), "XML");
  // CITY ends the field of YARD, and its own end does not open YARD again: "docks" still stands
  // inside the yard element but comes out with no field.
  const std::vector<std::pair<std::string, std::string>> got = lxtest::fieldWords(f);
  // Each element's name is written before its text, outside the field.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"NAME", ""},     {"Albatross", "NAME"}, {"built", ""},         {"YARD", ""},
      {"Tyne", "YARD"}, {"CITY", ""},          {"Newcastle", "CITY"}, {"docks", ""}};
  EXPECT_EQ(got, expected);
}

// XML is UTF-8 unless it declares otherwise: element names and texts come
// in the code page.
TEST(XmlReaderTest, AUtf8FileGivesItsLettersInTheCodePage) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  using lxtest::expectedEngineText;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"declared",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fiche><plat>Crêpe brûlée</plat><lieu>Café</lieu></fiche>"},
      {"undeclared", "<fiche><plat>Crêpe brûlée</plat><lieu>Café</lieu></fiche>"},
  };
  // The accented words must come out alike with and without the declaration. The plat element
  // holds two words, so PLAT is listed twice as a field.
  for (const Case& c : cases) {
    const std::string path = dir.write("fiche.xml", c.text);
    ImportFile f(nullptr);
    ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
    const std::vector<std::pair<std::string, std::string>> expected = {{"PLAT", ""},
                                                                       {expectedEngineText("Crêpe"), "PLAT"},
                                                                       {expectedEngineText("brûlée"), "PLAT"},
                                                                       {"LIEU", ""},
                                                                       {expectedEngineText("Café"), "LIEU"}};
    EXPECT_EQ(lxtest::fieldWords(f), expected) << c.what;
  }
}

}  // namespace
