/*
 * A command loop over one record file: run cuts its input into commands at newlines and
 * semicolons, and execute recognises a command by its first letters and acts on file_. The current
 * record of file_ is shared state: the move commands set it, and writeRecord prints whichever is
 * current. In verbose mode a move also prints the record it reached, and opening a file prints the
 * result and the stats. run sets out_ before anything else, and the methods that print depend on
 * it.
 */
#include "API/record_file_inspector.h"

#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>

#include "IO/open_mode.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"

namespace {

// The order is that of kWords, since commandOf casts the index of the matching word. A new command
// needs the same place in both, and kUnknown stays last, without a word.
enum Command {
  kOpenI,
  kOpen,
  kNew,
  kClose,
  kExport,
  kImport,
  kQuit,
  kHelp,
  kStats,
  kDump,
  kDumpMark,
  kPrev,
  kNext,
  kTop,
  kEnd,
  kVerbose,
  kGoto,
  kAt,
  kVerify,
  kUnknown
};

// In matching order: a longer word before a shorter one with the same start.
constexpr const char* kWords[] = {"openi", "open",    "new",  "close", "export", "import", "quit",
                                  "help",  "stats",   "dump", "?",     "prev",   "next",   "top",
                                  "end",   "verbose", "goto", "@",     "verify"};

constexpr int32_t kFieldTextLimit = 32000;
constexpr int32_t kVerifyStep = 500;

// Compares only the start of text, ignoring ASCII case, and the first match wins: "OPENI x" gives
// kOpenI, which "open" would catch if it stood first. Letters after the word don't matter; a
// leading blank matches nothing.
Command commandOf(const std::string& text) {
  for (int i = 0; i < static_cast<int>(std::size(kWords)); ++i) {
    const std::string word = kWords[i];
    if (text.size() < word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) same = lowerAscii(text[k]) == word[k];
    if (same) return static_cast<Command>(i);
  }
  return kUnknown;
}

// The text after the first blank, leading blanks skipped; " " when none.
std::string argumentOf(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return " ";
  const size_t start = text.find_first_not_of(' ', blank);
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Decimal, or hexadecimal after "0x"; 0 without digits.
int32_t numberOf(const char* text) {
  while (*text == ' ') ++text;
  // "0x1F" gives 31. Parsing stops at the first character that is no digit, so "10-20" gives 10,
  // which dump relies on.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<int32_t>(std::strtol(text + 2, nullptr, 16));
  return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

bool isBlankText(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

const char* RecordFileInspector::helpText() {
  return "open [filename]     Open file\n"
         "openi [filename]    Open file with index\n"
         "new [filename]      Create new file\n"
         "close [filename]    Close file\n"
         "export [filename]   Export file to ascii\n"
         "import[filename]    Import file from ascii\n"
         "quit                Quit\n"
         "help                Help\n"
         "stats               Display file stats\n"
         "? NN{-MM}           Dump record(s) (0xNN for hex)\n"
         "@ NNN               Dump record at NNN\n"
         "verify              Read every record in file\n";
}

int32_t RecordFileInspector::run(std::istream& in, std::ostream& out) {
  out_ = &out;
  while (!quit_) {
    if (verbose_) out << "\n--> ";
    std::string command;
    int c;
    // Tells an empty command from the end of the input; text after the last separator still runs
    // as a command.
    bool any = false;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
      any = true;
      if (c == '\n' || c == ';') break;
      command.push_back(static_cast<char>(c));
    }
    if (!any) break;
    execute(command);
  }
  out.flush();
  return 0;
}

void RecordFileInspector::execute(const std::string& command) {
  std::ostream& out = *out_;
  const std::string argument = argumentOf(command);
  switch (commandOf(command)) {
    case kOpenI: openFile(argument, true); return;
    case kOpen: openFile(argument, false); return;
    case kNew:
      out << (file_.openFile(argument.c_str(), kOpenRead | kOpenWrite | kOpenCreate, false) != 0 ? "FAIL\n" : "OK\n");
      return;
    case kClose: file_.close(); return;
    case kExport: file_.exportText(argument.c_str()); return;
    case kImport:
      file_.importText(argument.c_str());
      if (verbose_) writeStats();
      return;
    case kQuit: quit_ = true; return;
    case kHelp: out << helpText(); return;
    case kStats: writeStats(); return;
    case kDump:
    case kDumpMark: dump(argument); return;
    // For the moves, break leads to the verbose print after the switch; return leaves without it.
    case kPrev: file_.previousRecord(); break;
    case kNext: file_.nextRecord(); break;
    case kTop: file_.readRecord(0); break;
    // A closed file and an empty one both ask for record -1.
    case kEnd: file_.readRecord(file_.isOpen() ? file_.getRecordCount() - 1 : -1); break;
    case kVerbose: verbose_ = !verbose_; return;
    case kGoto: file_.readRecord(numberOf(argument.c_str())); break;
    case kAt:
      // Prints in either mode, so it returns instead of using the shared print below.
      file_.getRecordByPtr(numberOf(argument.c_str()));
      writeRecord();
      return;
    case kVerify: verify(); return;
    case kUnknown:
      out << "Unrecognized command: " << command << "\n";
      if (verbose_) out << helpText();
      return;
  }
  if (verbose_) writeRecord();  // after a move
}

void RecordFileInspector::openFile(const std::string& name, bool withIndex) {
  if (file_.isOpen()) {
    *out_ << "File is already open\n";
    return;
  }
  const int32_t result = file_.openFile(name.c_str(), kOpenRead | kOpenWrite, withIndex);
  if (!verbose_) return;
  *out_ << (result != 0 ? "FAIL\n" : "OK\n");
  writeStats();
}

void RecordFileInspector::writeStats() {
  std::ostream& out = *out_;
  out << "Records: " << file_.getRecordCount() << " Fields: " << file_.fieldCount() << "\n";
  for (int32_t i = 0; i < file_.fieldCount(); ++i)
    out << "   " << file_.fieldDescriptor(i).name << " (" << file_.fieldDescriptor(i).type << ")\n";
}

void RecordFileInspector::writeRecord() {
  std::ostream& out = *out_;
  out << "Record " << file_.currentRecordNumber() << ":\n";
  XString text(kFieldTextLimit + 1);
  for (int32_t i = 0; i < file_.fieldCount(); ++i) {
    const std::string name = file_.fieldDescriptor(i).name;
    // Right-aligns names to 20 columns: a 5-letter name gets 15 blanks, and one of 20 or more is
    // printed in full.
    if (name.size() < 20) out << std::string(20 - name.size(), ' ');
    text.clear();
    file_.getFieldText(i, text);
    out << name << ": " << text.text() << "\n";
  }
}

// With 100 records, a blank argument gives 0 to 99, "3" gives record 3 alone, "10-500" is cut to
// 10 to 99, and "200" prints nothing, as last becomes 99 and lies before first. Without records
// last is -1 and the loop doesn't run.
void RecordFileInspector::dump(const std::string& argument) {
  int32_t first = 0;
  int32_t last = file_.getRecordCount() - 1;
  if (!isBlankText(argument)) {
    first = numberOf(argument.c_str());
    last = first;
    // The search starts at 1 so that a leading minus is taken as a sign and not as the dash of a
    // range.
    const size_t dash = argument.find('-', 1);
    if (dash != std::string::npos) last = numberOf(argument.c_str() + dash + 1);
    if (first < 0) first = 0;
    if (last < 0 || last >= file_.getRecordCount()) last = file_.getRecordCount() - 1;
  }
  for (int32_t n = first; n <= last; ++n) {
    file_.readRecord(n);
    writeRecord();
  }
}

void RecordFileInspector::verify() {
  const int32_t count = file_.getRecordCount();
  for (int32_t n = 1; n < count; ++n) {
    file_.readRecord(n);
    // A sign of progress: with 1200 records it appears at 500 and 1000.
    if (n % kVerifyStep == 0) *out_ << "Verified " << n << " records\n";
  }
}
