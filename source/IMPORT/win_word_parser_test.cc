/*
 * Checks the Word importer by building documents byte by byte in memory and reading them back
 * through makeWinWordViewer. pieceArea lays out a piece table; Word97 puts it with its text into a
 * compound file, while the older formats are written as plain streams. WordStream or PlainStream
 * then offers those bytes as an input source, and readWord turns the reading into an Outcome of
 * text, error message and progress for the tests to compare. The last tests open documents through
 * ImportFile as well, where the registered formats decide who takes them.
 */
#include "IMPORT/win_word_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/compound_file.h"
#include "IMPORT/import_file.h"
#include "IMPORT/import_file_exception.h"
#include "IMPORT/input_from_cf.h"
#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "SEARCH/word_buf.h"
#include "platform/char_maps.h"
#include "support/builtin_viewers_once.h"
#include "support/cfb_builder.h"
#include "support/office_builders.h"
#include "support/temp_dir.h"
#include "support/viewer_blocks.h"
#include "support/word_processor_files.h"

namespace {

using lxtest::CfbBuilder;
using lxtest::le16;
using lxtest::le32;

constexpr uint32_t kTextAt = 1024;  // where the builders put the text

void putU16(std::string& s, size_t at, uint16_t v) { std::memcpy(&s[at], le16(v).data(), 2); }
void putU32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], le32(v).data(), 4); }

// 512 bytes of file information with an identifier and flags.
std::string fileInformation(uint16_t id, uint16_t flags) {
  std::string h(512, '\0');
  putU16(h, 0, id);
  // Bits the tests set here: 0x0001 for a template, 0x0004 for text kept in pieces, 0x0100 for
  // encryption and 0x0200 for the choice of table stream.
  putU16(h, 10, flags);
  return h;
}

// A piece-table area: optional property blocks, then the table of
// positions and stored offsets (one position more than offsets).
std::string pieceArea(const std::vector<uint32_t>& positions, const std::vector<uint32_t>& stored, bool shortSize,
                      const std::string& properties = "") {
  // Each position takes 4 bytes and each piece 8, its offset between two 16-bit zeros: three
  // positions and two offsets give 12 + 16 = 28 bytes.
  std::string body;
  for (uint32_t p : positions) body += le32(p);
  for (uint32_t fc : stored) body += le16(0) + le32(fc) + le16(0);
  const uint32_t size = static_cast<uint32_t>(body.size());
  std::string area;
  // A property block is the byte 1, a 16-bit length and its bytes, so "props" puts 8 bytes ahead
  // of the table for the parser to skip.
  if (!properties.empty()) area += '\x01' + le16(static_cast<uint16_t>(properties.size())) + properties;
  area += '\x02';
  // The size counts the body alone, without the marker byte and the size field. Word 1 and 2 areas
  // store it in 16 bits, Word 6 and 97 ones in 32.
  area += shortSize ? le16(static_cast<uint16_t>(size)) : le32(size);
  return area + body;
}

struct Piece {
  std::u16string text;
  bool wide;
};

// A Word 97 document: the "WordDocument" stream with its pieces' text from
// kTextAt on, and the table stream that holds their piece table.
struct Word97 {
  std::string stream;
  std::string table;
  // Starts with 0 and gains one entry per piece, which keeps it one longer than stored, as a piece
  // table needs.
  std::vector<uint32_t> positions{0};
  std::vector<uint32_t> stored;

  explicit Word97(const std::vector<Piece>& pieces, uint16_t flags = 0x0004) {
    stream = fileInformation(0xA5EC, flags);
    stream.resize(kTextAt, '\0');
    uint32_t characters = 0;
    for (const Piece& p : pieces) {
      const uint32_t at = static_cast<uint32_t>(stream.size());
      if (p.wide) {
        stream += lxtest::utf16le(p.text);
        stored.push_back(at);
      } else {
        for (char16_t c : p.text) stream.push_back(static_cast<char>(c));
        // Bit 30 marks 8-bit text, and the byte offset is doubled under it: text at 1024 is stored
        // as 2048 | 0x40000000 = 0x40000800. A wide piece stores its offset unchanged.
        stored.push_back((at * 2) | 0x40000000u);
      }
      // Positions count characters, not bytes: a wide piece of 12 characters moves them on by 12
      // though it fills 24 bytes.
      characters += static_cast<uint32_t>(p.text.size());
      positions.push_back(characters);
    }
    putU32(stream, 76, characters);
    setArea(pieceArea(positions, stored, false, "props"));
  }
  // Replaces the whole table stream and updates its offset and length in the header together, so a
  // test can swap in a damaged area that the parser still finds. The 64 filler bytes make the
  // offset nonzero, so a parser that ignored it would meet 'x' instead of a block marker.
  void setArea(const std::string& area) {
    table = std::string(64, 'x') + area;
    putU32(stream, 418, 64);
    putU32(stream, 422, static_cast<uint32_t>(area.size()));
  }
  // The compound file holding the stream and the table under tableName.
  std::string file(const char* tableName) const {
    CfbBuilder b;
    b.addStream("WordDocument", stream);
    if (tableName) b.addStream(tableName, table);
    b.layout();
    return b.bytes();
  }
};

// The "WordDocument" stream of a compound file in memory, as the compound
// document import hands it to the registry.
class WordStream {
 public:
  explicit WordStream(const std::string& bytes) {
    std::memcpy(memory_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    memory_.setName("memo.doc");
    file_ = std::make_unique<CompoundFile>(new InputFromISource(memory_.record()), true);
    stream_.openStream(file_.get(), file_->findStream("WordDocument"));
  }
  lxhInputSource* source() { return &stream_.source(); }

 private:
  // The order matters: members are destroyed in reverse, so stream_ goes before the compound file
  // it was opened on, and that before the memory it reads from.
  InputSourceEx memory_;
  std::unique_ptr<CompoundFile> file_;
  CfStreamSource stream_;
};

// A stream that is a document of its own (Word 1.x to 6.x files).
class PlainStream {
 public:
  explicit PlainStream(const std::string& bytes) {
    std::memcpy(memory_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    memory_.setName("memo.doc");
  }
  lxhInputSource* source() { return memory_.record(); }

 private:
  InputSourceEx memory_;
};

struct Outcome {
  std::string text;
  std::string error = "<none>";  // the exception's message
  bool viewer = false;
  std::vector<uint32_t> progress;
};

Outcome readWord(lxhInputSource* source) {
  Outcome out;
  try {
    std::unique_ptr<GenericViewer> viewer(static_cast<GenericViewer*>(makeWinWordViewer(source)));
    // Set before reading starts: an exception from makeWinWordViewer leaves it false, one from the
    // reading that follows leaves it true.
    out.viewer = viewer != nullptr;
    if (viewer) {
      const lxtest::ViewerBlocks blocks = lxtest::readViewerBlocks(*viewer);
      out.text = blocks.text;
      out.progress = blocks.progress;
    }
  } catch (const ImportFileException& e) {
    out.error = e.message();
  }
  return out;
}

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Windows-1252 text of UTF-16 text, through the engine's one mapping.
std::string windows1252(const std::u16string& s) {
  const std::string raw = lxtest::utf16le(s);
  std::string out(s.size(), '\0');
  out.resize(lx::utf16leToWindows1252(reinterpret_cast<const uint8_t*>(raw.data()), s.size(), out.data()));
  return out;
}

TEST(WinWordParser, TheTableStreamIsChosenByFlag0200) {
  for (uint16_t flags : {uint16_t{0x0004}, uint16_t{0x0204}}) {
    Word97 doc({{u"harbour pilots board here", false}}, flags);
    const char* right = (flags & 0x0200) ? "1Table" : "0Table";
    const char* wrong = (flags & 0x0200) ? "0Table" : "1Table";
    WordStream good(doc.file(right));
    const Outcome got = readWord(good.source());
    EXPECT_EQ(got.text, "harbour pilots board here") << right << " " << got.error;
    WordStream other(doc.file(wrong));
    EXPECT_EQ(readWord(other.source()).error, "WinWord file is damaged") << right;
  }
}

TEST(WinWordParser, EightAndSixteenBitPiecesMapToWindows1252) {
  // An en dash, curly quotes, an accented letter, and Greek, which the code
  // page lacks: never the code units' low bytes (0x13 would open a field).
  const std::u16string dash = u"pier \u2013 quay ", quotes = u"\u201Cslow\u201D caf\u00E9 ",
                       greek = u"\u03B1\u03B2 end";
  Word97 doc({{u"plain start ", false}, {dash, true}, {quotes, true}, {u"middle ", false}, {greek, true}});
  WordStream in(doc.file("0Table"));
  const Outcome got = readWord(in.source());
  const std::string expected =
      "plain start " + windows1252(dash) + windows1252(quotes) + "middle " + windows1252(greek);
  EXPECT_EQ(got.text, expected) << got.error;
  // expected comes from the engine's own mapping, so a wrong mapping would not show above; these
  // literal bytes pin it down: 0x96 for the en dash, 0x93 and 0x94 for the quotes, and one '?' for
  // each Greek letter.
  EXPECT_NE(got.text.find("\x96 quay"), std::string::npos);
  EXPECT_NE(got.text.find("\x93slow\x94"), std::string::npos);
  EXPECT_NE(got.text.find("?? end"), std::string::npos);
  ASSERT_FALSE(got.progress.empty());
  EXPECT_EQ(got.progress.back(), 1000u);
}

TEST(WinWordParser, DamagedPieceTablesAreReported) {
  // Unspoilt, the first piece fills bytes 1024 to 1035 and the second 24 bytes from 1036, so the
  // stream ends at 1060 and the positions are 0, 12 and 24.
  const std::vector<Piece> two = {{u"first piece ", false}, {u"second piece", true}};
  struct Case {
    const char* what;
    void (*spoil)(Word97&);
    const char* table;  // the table stream's name, or null for none
  } cases[] = {
      {"positions not rising",
       [](Word97& d) {
         d.positions[1] = d.positions[2];
         d.setArea(pieceArea(d.positions, d.stored, false));
       },
       "0Table"},
      {"an offset below 128",
       [](Word97& d) {
         d.stored[0] = 127;
         d.setArea(pieceArea(d.positions, d.stored, false));
       },
       "0Table"},
      {"over 20000 pieces",
       [](Word97& d) {
         std::vector<uint32_t> positions, stored;
         // One piece over the limit needs kMaxPieces + 2 positions. They rise by one and every
         // offset names the valid byte at kTextAt, so neither order nor range is at fault, just
         // the count.
         for (uint32_t i = 0; i <= WinWordFile::kMaxPieces + 1; ++i) positions.push_back(i);
         stored.assign(WinWordFile::kMaxPieces + 1, (kTextAt * 2) | 0x40000000u);
         d.setArea(pieceArea(positions, stored, false));
       },
       "0Table"},
      {"no table stream", [](Word97&) {}, nullptr},
      {"a piece past the stream",
       [](Word97& d) {
         d.stored[1] = static_cast<uint32_t>(d.stream.size()) - 4;  // 16-bit: 24 bytes from 4 before the end
         d.setArea(pieceArea(d.positions, d.stored, false));
       },
       "0Table"},
      {"neither a property block nor the table", [](Word97& d) { d.setArea("\x07rest"); }, "0Table"},
      {"the area ends before the table",
       [](Word97& d) {
         // A 2-byte property block with nothing after it. The length is given because the literal
         // holds a NUL, and the literal is split because \x00ab would read as one hex escape.
         d.setArea(
             std::string("\x01\x02\x00"
                         "ab",
                         5));
       },
       "0Table"},
  };
  for (const Case& c : cases) {
    Word97 doc(two);
    c.spoil(doc);
    WordStream in(doc.file(c.table));
    const Outcome got = readWord(in.source());
    EXPECT_EQ(got.error, "WinWord file is damaged") << c.what;
    // No viewer either: the damage has to be found while the viewer is made, before any text is
    // handed out.
    EXPECT_FALSE(got.viewer) << c.what;
  }
  // The same piece table unspoilt reads.
  WordStream fine(Word97(two).file("0Table"));
  EXPECT_EQ(readWord(fine.source()).text, "first piece second piece");
}

TEST(WinWordParser, EncryptedFilesAreReportedAndTemplatesRefused) {
  Word97 encrypted({{u"secret", false}}, 0x0104);
  WordStream a(encrypted.file("0Table"));
  EXPECT_EQ(readWord(a.source()).error, "WinWord file is encrypted");
  Word97 templ({{u"letterhead", false}}, 0x0005);
  WordStream b(templ.file("0Table"));
  const Outcome got = readWord(b.source());
  // A template is refused with a null viewer and no exception, which leaves the document to other
  // formats.
  EXPECT_FALSE(got.viewer);
  EXPECT_EQ(got.error, "<none>");
  // Damage wins over encryption.
  Word97 both({{u"x", false}}, 0x0104);
  WordStream c(both.file(nullptr));
  EXPECT_EQ(readWord(c.source()).error, "WinWord file is damaged");
}

TEST(WinWordParser, ControlCharactersAndFields) {
  // In the first case the cell mark 0x07 becomes a blank, 0x0D, 0x0B and 0x0E become line feeds,
  // 0x1E becomes '-', and 0x1F and a line feed of the text vanish. In the others 0x13 opens a
  // field, 0x14 ends its code and starts its result, and 0x15 closes it.
  struct Case {
    const char* what;
    std::u16string text;
    std::string expected;
  } cases[] = {
      {"cells, paragraphs, breaks and hyphens", u"a\u0007b\rc\u000Bd\u000Ee\u001Ef\u001Fg\nh", "a b\nc\nd\ne-fgh"},
      {"a hyperlink field gives its result and a blank",
       u"at \u0013 HYPERLINK \"https://example.org\" \u0014the tide office\u0015every day",
       "at the tide office every day"},
      {"the result is trimmed of blanks", u"[\u0013 REF x \u0014  two words \r\u0015]", "[two words ]"},
      {"a field without a separator gives nothing", u"before \u0013 PAGE \u0015after", "before after"},
      {"a nested field inside the code", u"x \u0013 IF \u0013 PAGE \u0014 3 \u0015 \u0014 yes \u0015 y", "x 3  y"},
      {"a field running to the end gives nothing", u"tail \u0013 HYPERLINK \u0014 lost", "tail "},
  };
  // The nested case comes out as "x ", the inner result "3 " and " y": the inner field's result is
  // kept and the outer "yes" is not.
  for (const Case& c : cases) {
    WordStream in(Word97({{c.text, false}}).file("0Table"));
    EXPECT_EQ(readWord(in.source()).text, c.expected) << c.what;
  }
  // A field of more than 256 characters comes out as it was collected, and
  // reading goes on after it.
  const std::u16string code(300, u'k');
  WordStream in(Word97({{u"s\u0013" + code + u"\u0014r\u0015 t", false}}).file("0Table"));
  const std::string got = readWord(in.source()).text;
  // The field is given up at the first character over the limit, so at least kMaxField + 1 of the
  // 300 come out as text.
  const std::string collected = std::string(WinWordParser::kMaxField + 1, 'k');
  EXPECT_EQ(got.substr(0, 1 + collected.size()), "s" + collected);
  EXPECT_EQ(got.substr(got.size() - 2), " t");
  EXPECT_NE(got.find('r'), std::string::npos);
}

TEST(WinWordParser, LongTextComesInBlocksAndRestarts) {
  std::u16string text;
  for (int i = 0; i < 9000; ++i) text += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
  // The cut after 20000 characters falls two letters into a word (20000 = 3333 * 6 + 2), so that
  // word has to be joined from 8-bit and 16-bit text.
  Word97 doc({{text.substr(0, 20000), false}, {text.substr(20000), true}});
  WordStream in(doc.file("0Table"));
  std::unique_ptr<GenericViewer> viewer(static_cast<GenericViewer*>(makeWinWordViewer(in.source())));
  ASSERT_TRUE(viewer);
  const lxtest::ViewerBlocks blocks = lxtest::readViewerBlocks(*viewer);
  EXPECT_GT(blocks.blocks.size(), 1u);
  EXPECT_EQ(blocks.text, narrow(text));
  for (size_t i = 1; i < blocks.progress.size(); ++i) EXPECT_GE(blocks.progress[i], blocks.progress[i - 1]);
  TextPosition start;
  viewer->restart(&start);
  EXPECT_EQ(lxtest::viewerOutput(*viewer), narrow(text));
}

// Word 1.x, 2.x and 6.x files are streams of their own: simple ones keep
// their text between two offsets, complex ones in the main stream's pieces.
TEST(WinWordParser, OlderVersionsSimpleAndComplex) {
  const std::string text = "Quay rules\rno mooring at the ferry ramp";
  auto simple = [&](uint16_t id, uint32_t first) {
    std::string s = lxtest::simpleWordFile(text, id);
    putU32(s, 24, first);
    return s;
  };
  const std::string expected = "Quay rules\nno mooring at the ferry ramp";
  for (uint16_t id : {uint16_t{0xA59B}, uint16_t{0xA5DB}, uint16_t{0xA5DC}}) {
    PlainStream in(simple(id, kTextAt));
    EXPECT_EQ(readWord(in.source()).text, expected) << std::hex << id;
  }
  // A simple Word 6 file whose text would start below 128, or end past the
  // file, or start after its end.
  for (uint32_t first : {100u, 2000u}) {
    // The 39 characters run from 1024 to 1063, so 100 lies in the header and 2000 after the end.
    PlainStream bad(simple(0xA5DC, first));
    EXPECT_EQ(readWord(bad.source()).error, "WinWord file is damaged") << first;
  }
  std::string pastEnd = simple(0xA5DC, kTextAt);
  putU32(pastEnd, 28, 99999);
  PlainStream far(pastEnd);
  EXPECT_EQ(readWord(far.source()).error, "WinWord file is damaged");

  // Complex: two pieces, the second before the first in the file.
  struct Version {
    uint16_t id;
    uint32_t offsetAt, lengthAt;
    bool shortSize;
  } versions[] = {{0xA59B, 274, 278, true}, {0xA5DB, 286, 290, true}, {0xA5DC, 352, 356, false}};
  for (const Version& v : versions) {
    std::string s = fileInformation(v.id, 0x0004);
    s.resize(kTextAt, '\0');
    s += "second half";
    s += "first half, ";
    // The table puts the piece at 1024 + 11 first, so reading in file order would give the halves
    // swapped. These offsets are plain byte positions of 8-bit text, neither doubled nor marked as
    // in Word 97.
    const std::string area = pieceArea({0, 12, 23}, {kTextAt + 11, kTextAt}, v.shortSize);
    // The area goes at the stream's present end, so the offset has to be stored before it is
    // appended.
    putU32(s, v.offsetAt, static_cast<uint32_t>(s.size()));
    if (v.shortSize)
      putU16(s, v.lengthAt, static_cast<uint16_t>(area.size()));
    else
      putU32(s, v.lengthAt, static_cast<uint32_t>(area.size()));
    s += area;
    PlainStream in(s);
    EXPECT_EQ(readWord(in.source()).text, "first half, second half") << std::hex << v.id;
  }
}

// Words of text: runs of ASCII letters and digits.
std::vector<std::string> asciiWords(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  // The added blank ends a word that runs up to the end of the text.
  for (char ch : text + " ") {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80 && std::isalnum(c)) {
      w.push_back(static_cast<char>(std::tolower(c)));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

std::vector<std::string> documentWords(ImportFile& f) {
  std::vector<std::string> out;
  WordBuf buf;
  for (;;) {
    buf.clear();
    if (f.getWords(&buf, nullptr) < 1) break;
    for (uint32_t i = 0; i < buf.count(); ++i) {
      std::string w = buf.getEntry(static_cast<int32_t>(i)).text;
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(w);
    }
  }
  return out;
}

TEST(WinWordParser, CompoundFilesAreReadThroughTheRegistry) {
  lxtest::registerBuiltInViewersOnce();
  lxtest::TempDir dir;
  Word97 doc({{u"Berth \u2013 north ", true}, {u"arrivals logged", false}}, 0x0204);
  const std::string path = dir.write("berth.doc", doc.file("1Table"));
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), 228);
  const std::vector<std::string> words = documentWords(f);
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 4),
            (std::vector<std::string>{"berth", "north", "arrivals", "logged"}));
}

TEST(WinWordParser, ATemplateIsLeftToTheNextFormat) {
  lxtest::registerBuiltInViewersOnce();
  const std::string s = lxtest::simpleWordFile("template words", 0xA5DC, 0x0001);
  PlainStream in(s);
  EXPECT_FALSE(readWord(in.source()).viewer);
  ImportFile f(nullptr);
  // The same source is opened again after the refusal, so the parser must leave it usable for the
  // format that takes it next.
  ASSERT_EQ(f.openInputSource(in.source()), 0) << f.errorText().text();
  EXPECT_NE(f.getTypeId(), 217);
  EXPECT_NE(f.getTypeId(), 216);
}

TEST(WinWordParser, LibreOfficeDocumentGivesTheWordsAntiwordGives) {
  lxtest::registerBuiltInViewersOnce();
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(lxtest::dataPath("office/pilotage.doc").c_str()), 0) << f.errorText().text();
  EXPECT_EQ(f.getTypeId(), 228);
  const std::vector<std::string> expected =
      asciiWords(lxtest::readFile(lxtest::dataPath("office/pilotage.antiword.txt")));
  const std::vector<std::string> got = documentWords(f);
  // Without this an empty reference would pass, since std::search finds an empty run at once.
  ASSERT_GT(expected.size(), 40u);
  // The document's words in one run, among the words of its other streams.
  const auto at = std::search(got.begin(), got.end(), expected.begin(), expected.end());
  EXPECT_NE(at, got.end()) << ::testing::PrintToString(got);
}

}  // namespace
