// The resource step: turns a module's resource source into a C++ file that
// defines the module's ResourceTable (platform/module_resources.h) and
// registers it when the module loads.
//
//   resource_compiler SOURCE OUTPUT
//
// The source is text, one statement a line; '#' begins a comment line and
// blank lines are skipped:
//
//   language N                    the language the texts are in
//   string ID "text"              a text; \" \\ and \n are escapes
//   dialog ID "caption"           a dialog template with its controls:
//     KIND ID "text"              KIND is button, defbutton, label,
//   end                           checkbox, edit, password, multiline,
//                                 frame, radio, droplist, picture,
//                                 progress or page (a property page of
//                                 a sheet, ID its template)
//   palette                       picture characters from here on:
//     C RRGGBBAA                  one character and its colour in hex
//   end
//   icon GROUP                    one picture of icon group GROUP: rows of
//     ROW                         palette characters, all of one length
//   end
//   bitmap ID                     a bitmap, the same way
//     ROW
//   end
//
// Texts are UTF-8.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/unicode_text.h"

namespace {

// Parses a whole source into one Source value, turns that value into C++ text, and touches the
// output path only after both have succeeded. The statement loop in Parser::parse and the readers
// of blocks all pull lines through Parser::next, so they share one stream position and one line
// counter. A broken rule in the source throws Failure, which main prints before it exits with 1.
// generate checks nothing itself: it relies on the parser for unique string ids, known control
// kinds and pictures with at least one row. It writes data arrays first, then the tables that
// point to them, then the table that ties these together.
struct Picture {
  uint32_t id = 0;
  // In pixels, which are bytes of a row; 0 until the first row has been read.
  int32_t width = 0;
  std::vector<std::string> rows;
  // Four bytes a pixel in the order red, green, blue, alpha, row after row from the top, with no
  // padding.
  std::vector<uint8_t> rgba;
};

struct Control {
  int32_t id = 0;
  std::string kind;
  std::u16string text;
};

struct Dialog {
  uint32_t id = 0;
  std::u16string caption;
  std::vector<Control> controls;
};

struct Source {
  uint32_t language = 0;
  // Ordered by id, so the generated string table ascends by id whatever the order in the source;
  // the vectors below keep source order.
  std::map<uint32_t, std::u16string> strings;
  std::vector<Picture> icons;
  std::vector<Picture> bitmaps;
  std::vector<Dialog> dialogs;
};

class Failure {
 public:
  Failure(const std::string& file, int line, const std::string& what)
      : text_(file + ":" + std::to_string(line) + ": " + what) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Carriage returns count as blanks, so a source with CRLF line ends reads the same as one with LF.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

class Parser {
 public:
  Parser(const std::string& file, std::istream& in) : file_(file), in_(in) {}

  Source parse() {
    Source out;
    // Lives for the whole parse: a later palette adds to it or replaces single characters.
    // Pictures are turned into colours as they are read, so such a change does not reach earlier
    // ones.
    std::map<char, uint32_t> palette;
    std::string line;
    while (next(&line)) {
      std::istringstream words(line);
      std::string keyword;
      words >> keyword;
      if (keyword == "language") {
        out.language = number(words);
      } else if (keyword == "string") {
        uint32_t id = number(words);
        if (out.strings.count(id)) fail("string " + std::to_string(id) + " given twice");
        out.strings[id] = quoted(words);
      } else if (keyword == "dialog") {
        out.dialogs.push_back(dialog(words));
      } else if (keyword == "palette") {
        readPalette(&palette);
      } else if (keyword == "icon" || keyword == "bitmap") {
        Picture p = picture(number(words), palette);
        (keyword == "icon" ? out.icons : out.bitmaps).push_back(std::move(p));
      } else {
        fail("unknown statement \"" + keyword + "\"");
      }
      rest(words);
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) { throw Failure(file_, lineNo_, what); }

  // Gives the next meaningful line, trimmed, or false at the end of the input, leaving *line as it
  // was. Block readers depend on that: after their loop, line equals "end" only if the block was
  // really closed. Comments and blank lines are skipped inside blocks too.
  bool next(std::string* line) {
    std::string raw;
    while (std::getline(in_, raw)) {
      ++lineNo_;
      std::string t = trim(raw);
      if (t.empty() || t[0] == '#') continue;
      *line = t;
      return true;
    }
    return false;
  }

  // Takes digits only, so signs and hex are refused. The limit of nine digits keeps the value at
  // 999999999 or less, which std::stoul cannot overflow on and which also fits the int32_t of a
  // control id.
  uint32_t number(std::istringstream& words) {
    std::string w;
    if (!(words >> w) || w.find_first_not_of("0123456789") != std::string::npos || w.size() > 9)
      fail("a number is wanted");
    return static_cast<uint32_t>(std::stoul(w));
  }

  // Works byte by byte on the raw stream because >> would split the text at spaces. It stops just
  // after the closing quote, so rest can check what follows.
  std::u16string quoted(std::istringstream& words) {
    words >> std::ws;
    if (words.get() != '"') fail("a text in double quotes is wanted");
    std::string text;
    for (;;) {
      // Held as an int so that EOF stays distinct from every byte value, including 0xFF in a text.
      int c = words.get();
      if (c == EOF) fail("the text has no closing quote");
      if (c == '"') break;
      if (c == '\\') {
        int e = words.get();
        if (e == 'n')
          c = '\n';
        else if (e == '"' || e == '\\')
          c = e;
        else
          fail("unknown escape in a text");
      }
      text += static_cast<char>(c);
    }
    return lx::utf8ToUtf16(text);
  }

  // Passes quietly when the stream is already exhausted, so calling it twice on one line does no
  // harm.
  void rest(std::istringstream& words) {
    std::string extra;
    if (words >> extra) fail("unexpected \"" + extra + "\" at the end of the line");
  }

  Dialog dialog(std::istringstream& words) {
    Dialog d;
    d.id = number(words);
    d.caption = quoted(words);
    // Checked before the body is read, while the line counter still points at the dialog line.
    rest(words);
    // generate puts the kind between quotes without escaping it, which works because only these
    // plain words get through.
    static const std::set<std::string> kinds = {"button",   "defbutton", "label", "checkbox", "edit",
                                                "password", "multiline", "frame", "radio",    "droplist",
                                                "picture",  "progress",  "page"};
    std::string line;
    while (next(&line) && line != "end") {
      std::istringstream w(line);
      Control c;
      w >> c.kind;
      if (!kinds.count(c.kind)) fail("unknown control kind \"" + c.kind + "\"");
      c.id = static_cast<int32_t>(number(w));
      c.text = quoted(w);
      rest(w);
      d.controls.push_back(std::move(c));
    }
    if (line != "end") fail("the dialog has no end");
    return d;
  }

  void readPalette(std::map<char, uint32_t>* palette) {
    std::string line;
    while (next(&line) && line != "end") {
      std::istringstream w(line);
      std::string symbol, colour;
      // The symbol is a single byte: a blank is skipped by >>, and a character outside ASCII has
      // two or more bytes in UTF-8 and is refused.
      w >> symbol >> colour;
      if (symbol.size() != 1 || colour.size() != 8 ||
          colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail("a palette line is one character and eight hex digits");
      (*palette)[symbol[0]] = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
      rest(w);
    }
    if (line != "end") fail("the palette has no end");
  }

  Picture picture(uint32_t id, const std::map<char, uint32_t>& palette) {
    Picture p;
    p.id = id;
    std::string line;
    while (next(&line) && line != "end") {
      // Lines from next are never empty, so a width of 0 can only mean that this is the first row.
      if (p.width && static_cast<int32_t>(line.size()) != p.width) fail("every row of a picture has the same length");
      p.width = static_cast<int32_t>(line.size());
      for (char c : line) {
        auto it = palette.find(c);
        if (it == palette.end()) fail(std::string("character '") + c + "' is not in the palette");
        // Splits the colour from its top byte down: 11223344 gives 0x11, 0x22, 0x33, 0x44, that is
        // red 17, green 34, blue 51, alpha 68.
        for (int shift = 24; shift >= 0; shift -= 8) p.rgba.push_back(static_cast<uint8_t>(it->second >> shift));
      }
      p.rows.push_back(line);
    }
    if (line != "end") fail("the picture has no end");
    // An empty picture would make generate write an array without elements, which C++ does not
    // allow.
    if (p.rows.empty()) fail("a picture has rows");
    return p;
  }

  std::string file_;
  // Borrowed; the stream must outlive the parser.
  std::istream& in_;
  // Counts skipped lines as well, so messages give the line an editor shows.
  int lineNo_ = 0;
};

// Writes UTF-16 units as numbers, which needs no escaping, and ends them with a 0: "Hi" becomes
// {72, 105, 0} and an empty text {0}.
std::string units(const std::u16string& text) {
  std::string out = "{";
  for (char16_t c : text) out += std::to_string(static_cast<unsigned>(c)) + ", ";
  return out + "0}";
}

std::string bytes(const std::vector<uint8_t>& data) {
  std::string out = "{";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 16 == 0) out += "\n    ";
    out += std::to_string(data[i]) + ",";
  }
  return out + "\n}";
}

// Names arrays by position, not by id: kIcon0, kIcon1. pictureTable in generate builds the same
// names, so the two must change together.
void writePictures(std::ostream& out, const std::vector<Picture>& pictures, const char* prefix) {
  for (size_t i = 0; i < pictures.size(); ++i)
    out << "const uint8_t k" << prefix << i << "[] = " << bytes(pictures[i].rgba) << ";\n";
}

std::string generate(const std::string& sourceName, const Source& s) {
  std::ostringstream out;
  out << "// Made by the resource step from " << sourceName << "; edit that file instead.\n"
      << "#include \"platform/module_resources.h\"\n\nnamespace {\n\n";
  for (const auto& [id, text] : s.strings) out << "const char16_t kString" << id << "[] = " << units(text) << ";\n";
  writePictures(out, s.icons, "Icon");
  writePictures(out, s.bitmaps, "Bitmap");
  for (const Dialog& d : s.dialogs) {
    out << "const char16_t kDialog" << d.id << "Caption[] = " << units(d.caption) << ";\n";
    for (size_t i = 0; i < d.controls.size(); ++i)
      out << "const char16_t kDialog" << d.id << "Text" << i << "[] = " << units(d.controls[i].text) << ";\n";
    // With no controls no array is written; the dialog table below then holds nullptr and 0 for
    // this dialog.
    if (d.controls.empty()) continue;
    out << "const lx::ResourceControl kDialog" << d.id << "Controls[] = {\n";
    for (size_t i = 0; i < d.controls.size(); ++i)
      out << "    {" << d.controls[i].id << ", \"" << d.controls[i].kind << "\", kDialog" << d.id << "Text" << i
          << "},\n";
    out << "};\n";
  }
  out << "\n";
  if (!s.strings.empty()) {
    out << "const lx::ResourceString kStrings[] = {\n";
    for (const auto& [id, text] : s.strings) out << "    {" << id << ", kString" << id << "},\n";
    out << "};\n";
  }
  // Writes one row per picture: id, then width, height and pixel array. The first icon, with id 7
  // and 16 rows of 16 characters, gives {7, {16, 16, kIcon0}}. The height is the number of rows.
  auto pictureTable = [&](const std::vector<Picture>& pictures, const char* type, const char* prefix) {
    if (pictures.empty()) return;
    out << "const lx::" << type << " k" << prefix << "s[] = {\n";
    for (size_t i = 0; i < pictures.size(); ++i)
      out << "    {" << pictures[i].id << ", {" << pictures[i].width << ", " << pictures[i].rows.size() << ", k"
          << prefix << i << "}},\n";
    out << "};\n";
  };
  pictureTable(s.icons, "ResourceIcon", "Icon");
  pictureTable(s.bitmaps, "ResourceBitmap", "Bitmap");
  if (!s.dialogs.empty()) {
    out << "const lx::ResourceDialog kDialogs[] = {\n";
    for (const Dialog& d : s.dialogs)
      out << "    {" << d.id << ", kDialog" << d.id << "Caption, "
          << (d.controls.empty() ? std::string("nullptr") : "kDialog" + std::to_string(d.id) + "Controls") << ", "
          << d.controls.size() << "},\n";
    out << "};\n";
  }
  // A table left out above because it would be empty must not be named here, so its pointer and
  // count become nullptr, 0.
  auto ref = [](bool some, const char* name, size_t count) {
    return some ? std::string(name) + ", " + std::to_string(count) : std::string("nullptr, 0");
  };
  // The initialiser of kRegistered makes the registering call when the module's statics are set
  // up; nothing else in the generated file refers to it, hence maybe_unused.
  out << "\nconst lx::ResourceTable kTable = {\n    " << s.language << ",\n    "
      << ref(!s.strings.empty(), "kStrings", s.strings.size()) << ",\n    "
      << ref(!s.icons.empty(), "kIcons", s.icons.size()) << ",\n    "
      << ref(!s.bitmaps.empty(), "kBitmaps", s.bitmaps.size()) << ",\n    "
      << ref(!s.dialogs.empty(), "kDialogs", s.dialogs.size()) << ",\n};\n\n"
      << "[[maybe_unused]] const bool kRegistered = lx::registerModuleResources(&kTable);\n\n"
      << "}  // namespace\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: resource_compiler SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string name = argv[1];
  // Keeps only the file name, so the generated text does not depend on the directory. Without a
  // slash, npos + 1 wraps to 0 and the whole name stays.
  name = name.substr(name.find_last_of('/') + 1);
  try {
    std::string text = generate(name, Parser(argv[1], in).parse());
    // Written beside the output and renamed over it at the end, so a failed write leaves an
    // earlier output as it was.
    std::string temp = std::string(argv[2]) + ".tmp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered data, such as a full disk, before the rename.
    if (!(out << text) || !out.flush()) {
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
    out.close();
    if (std::rename(temp.c_str(), argv[2]) != 0) {
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
  } catch (const Failure& f) {
    std::cerr << f.text() << "\n";
    return 1;
  }
  return 0;
}
