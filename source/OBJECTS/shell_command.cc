/*
 * Runs one line of script and reports failure as a constant text. The line is trimmed and split at
 * its first '>' into a command part and an output name; the command part then yields a word and up
 * to two arguments, and a switch on the word does the work. File work goes to helpers, with
 * compareFiles serving comp as well as direct callers.
 */
#include "OBJECTS/shell_command.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "OBJECTS/file_copy.h"
#include "OBJECTS/os_util.h"
#include "OBJECTS/xstring.h"

namespace {

constexpr const char* kUnknown = "Unknown command";
constexpr const char* kNoAccess = "Unable to access file";
constexpr const char* kNoWrite = "Unable to write file";
constexpr const char* kNotSupported = "Command not supported";
constexpr int kMaxWord = 511;

// The order must match kCommandWords, since an index into that table is cast to a Command. kNone
// stays last because it is also the number of words to search.
enum Command { kTouch, kDel, kCopy, kEcho, kComp, kSet, kExitWindows, kNone };
const char* const kCommandWords[] = {"touch", "del", "copy", "echo", "comp", "set", "exitwindows"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The word at p (cut at kMaxWord characters); p moves past it.
std::string takeWord(const char*& p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  const char* start = p;
  while (p < end && !isSpace(*p)) ++p;
  std::string w(start, static_cast<size_t>(p - start));
  if (w.size() > kMaxWord) w.resize(kMaxWord);
  return w;
}

// Lowers the letters of a but not those of b, so b must be in lower case already, as the entries
// of kCommandWords are.
bool equalNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(s[b])) ++b;
  while (e > b && isSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Binary mode keeps a line feed as one byte on every platform.
std::ios::openmode outputMode(bool append) { return std::ios::binary | (append ? std::ios::app : std::ios::trunc); }

// One line of at most 512 characters without its trailing white space.
bool readLine(std::ifstream& in, std::string& line) {
  // A last line without a line feed still counts as a line, so "three" at the end of one file
  // equals "three\n" in another.
  if (!std::getline(in, line)) return false;
  // The whole line has been consumed by now, so the next call starts at the next line and not at
  // the cut-off rest.
  if (line.size() > 512) line.resize(512);
  while (!line.empty() && isSpace(line.back())) line.pop_back();
  return true;
}

}  // namespace

void compareFiles(const char* first, const char* second, const char* output, bool append) {
  std::ofstream out(output ? output : "", outputMode(append));
  if (!out) return;
  std::ifstream a(first ? first : ""), b(second ? second : "");
  // Both files are checked before returning, so two missing files give two messages.
  if (!a) out << "Unable to open " << (first ? first : "") << "\n";
  if (!b) out << "Unable to open " << (second ? second : "") << "\n";
  if (!a || !b) return;
  std::string la, lb;
  for (;;) {
    bool ha = readLine(a, la);
    bool hb = readLine(b, lb);
    if (!ha && !hb) {
      out << "Files are identical\n";
      return;
    }
    // Reading from a stream already at its end can leave the string untouched, so the previous
    // line is cleared before it is compared or reported.
    if (!ha) la.clear();
    if (!hb) lb.clear();
    // The flags are compared as well as the texts: when one file ends and the other goes on with a
    // blank line, both texts are empty but the files still differ.
    if (ha != hb || la != lb) {
      out << "Files differ\n";
      out << first << "#1: " << la << "\n";
      out << second << "#1: " << lb << "\n";
      return;
    }
  }
}

const char* runShellCommand(const char* commandLine) {
  // Null is treated as an empty line and ends as an unknown command. The pointers p and end point
  // into this string, so it must not change afterwards.
  std::string line = trimmed(commandLine ? commandLine : "");
  const char* p = line.c_str();
  const char* end = p + line.size();

  // Output redirection: "> file" replaces, ">> file" appends.
  size_t gt = line.find('>');
  bool append = false;
  std::string outputName;
  if (gt != std::string::npos) {
    size_t nameAt = gt + 1;
    if (nameAt < line.size() && line[nameAt] == '>') {
      append = true;
      ++nameAt;
    }
    outputName = trimmed(line.substr(nameAt));
    if (outputName.size() > kMaxWord) outputName.resize(kMaxWord);
  }
  // Arguments stop before the '>', so "comp a b>out" gives a, b and the output name out.
  const char* argsEnd = gt != std::string::npos ? p + gt : end;

  std::string word = takeWord(p, argsEnd);
  Command cmd = kNone;
  for (int i = 0; i < kNone; ++i)
    if (equalNoCase(word, kCommandWords[i])) cmd = static_cast<Command>(i);
  std::string arg1 = takeWord(p, argsEnd);
  std::string arg2 = takeWord(p, argsEnd);

  switch (cmd) {
    case kTouch: touchFile(arg1.c_str()); return nullptr;
    case kDel: removeFile(arg1.c_str()); return nullptr;
    case kCopy: {
      // The helper takes the target first, the reverse of the order on the command line.
      int rc = copyFileLogged(arg2.c_str(), arg1.c_str());
      if (rc == -2) return kNoWrite;
      if (rc == -1) return kNoAccess;
      return nullptr;
    }
    case kEcho: {
      std::string text = line.substr(0, gt == std::string::npos ? line.size() : gt);
      // Skips "echo" and one separator, five characters, and keeps the other blanks: "echo hi > f"
      // writes "hi " with its trailing blank.
      text = text.size() > 5 ? text.substr(5) : std::string();
      std::ofstream out(outputName, outputMode(append));
      if (outputName.empty() || !out) return kNoWrite;
      out << text << "\n";
      // Buffered text may fail to reach the file until it is flushed, so the stream is tested
      // after this.
      out.flush();
      return out ? nullptr : kNoWrite;
    }
    case kComp: compareFiles(arg1.c_str(), arg2.c_str(), outputName.c_str(), append); return nullptr;
    // Reads again from behind the command word to the end of the whole line, so a '>' belongs to
    // the value: "set a=b>c" sets A to B>C.
    case kSet: {
      // "set name=value": both parts are upper-cased; no '=' removes the name.
      std::string assignment = takeWord(p = line.c_str() + word.size(), end);
      for (char& c : assignment)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      size_t eq = assignment.find('=');
      // Without '=' the name is the whole assignment. "=x" gives an empty name and changes
      // nothing.
      std::string name = assignment.substr(0, eq);
      if (name.empty()) return nullptr;
      if (eq == std::string::npos)
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), assignment.substr(eq + 1).c_str(), 1);
      return nullptr;
    }
    case kExitWindows: return kNotSupported;
    case kNone: break;
  }
  return kUnknown;
}
