// Turns the text source of the resource library (Pennon.txt) into the C
// tables of libPennon.so. Usage: pennon_gen SOURCE OUTPUT. Any fault of the
// source stops the build with its line number.
//
// A template reaches the program as lines "KIND<TAB>ID<TAB>LABEL", the first
// being "dialog<TAB>ID<TAB>CAPTION".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::set<std::string> kKinds = {"edit",  "password", "multiline", "label",   "frame",    "button",
                                      "check", "radio",    "droplist",  "picture", "progress", "page"};

struct Entry {
  long id;
  std::string text;  // UTF-8, escapes resolved
};

[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
  std::cerr << source << ":" << line << ": " << what << "\n";
  std::exit(1);
}

// Resolves \n \t \\ and \xHH.
bool unescape(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out->push_back(in[i]);
      continue;
    }
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case 'n':
        out->push_back('\n');
        break;
      case 't':
        out->push_back('\t');
        break;
      case '\\':
        out->push_back('\\');
        break;
      case 'x': {
        std::string hex = in.substr(i + 1, 2);
        if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          return false;
        out->push_back(static_cast<char>(std::stoi(hex, nullptr, 16)));
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// A C literal of UTF-16 text (u"..."), every byte outside printable ASCII
// written as an escape so the literal survives any editor.
std::string literal(const std::string& utf8) {
  std::string out = "u\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  return out + "\"";
}

// Splits "WORD REST": the first word and what follows its one blank.
void cut(const std::string& line, std::string* word, std::string* rest) {
  size_t sp = line.find(' ');
  *word = line.substr(0, sp);
  *rest = sp == std::string::npos ? "" : line.substr(sp + 1);
}

bool parseId(const std::string& text, long* id) {
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return false;
  *id = std::stol(text);
  return *id >= -1 && *id <= 0xFFFF;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pennon_gen SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source);
  if (!in) fail(source, 0, "cannot be read");

  std::vector<Entry> texts, templates;
  std::set<long> textIds, templateIds;
  std::string line;
  int number = 0;
  bool inTemplate = false;
  std::set<long> controlIds;  // of the open template
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    std::string body = line.substr(start), word, rest;
    cut(body, &word, &rest);
    if (inTemplate) {
      if (word == "end") {
        inTemplate = false;
        continue;
      }
      if (!kKinds.count(word)) fail(source, number, "unknown control kind " + word);
      std::string idText, label, plain;
      cut(rest, &idText, &label);
      long id;
      if (!parseId(idText, &id)) fail(source, number, "bad control id");
      if (id != -1 && !controlIds.insert(id).second) fail(source, number, "control id used twice");
      if (!unescape(label, &plain)) fail(source, number, "bad escape");
      if (plain.find_first_of("\t\n") != std::string::npos)
        fail(source, number, "label holds a tab or line break");
      templates.back().text += word + "\t" + idText + "\t" + plain + "\n";
      continue;
    }
    std::string idText, wording, plain;
    cut(rest, &idText, &wording);
    long id;
    if (!parseId(idText, &id) || id < 0) fail(source, number, "bad id");
    if (!unescape(wording, &plain)) fail(source, number, "bad escape");
    if (word == "text") {
      if (!textIds.insert(id).second) fail(source, number, "text id used twice");
      texts.push_back({id, plain});
    } else if (word == "dialog") {
      if (!templateIds.insert(id).second) fail(source, number, "template id used twice");
      if (plain.find_first_of("\t\n") != std::string::npos)
        fail(source, number, "caption holds a tab or line break");
      templates.push_back({id, "dialog\t" + idText + "\t" + plain + "\n"});
      controlIds.clear();
      inTemplate = true;
    } else {
      fail(source, number, "expected text, dialog or end");
    }
  }
  if (inTemplate) fail(source, number, "template without end");

  std::ostringstream c;
  c << "/* Made by pennon_gen from " << source.substr(source.rfind('/') + 1) << "; do not edit. */\n";
  c << "static const struct PennonEntry kTexts[] = {\n";
  for (const Entry& e : texts) c << "    {" << e.id << ", " << literal(e.text) << "},\n";
  c << "};\nstatic const struct PennonEntry kTemplates[] = {\n";
  for (const Entry& e : templates) c << "    {" << e.id << ", " << literal(e.text) << "},\n";
  c << "};\n";
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << c.str();
  if (!out) fail(argv[2], 0, "cannot be written");
  return 0;
}
