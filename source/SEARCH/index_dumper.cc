/*
 * An interactive inspector for an index: run() reads a line at a time, treats a leading dot as a
 * command and anything else as a word pattern, and writes the answers to the output stream. Its
 * reports work on the index that open() has loaded and return early when there is none. They share
 * one reference reader, which a report places on a word's list and then reads forward, taking an
 * id and its cites in turn. Flags set by commands stay in force for later listings until they are
 * switched off.
 */
#include "SEARCH/index_dumper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "INDEX/doc_info.h"
#include "INDEX/index_library.h"
#include "INDEX/index_verify_task.h"
#include "INDEX/ix_info.h"
#include "INDEX/text_db.h"
#include "IO/cite_table.h"
#include "IO/key_file.h"
#include "OBJECTS/task_control.h"
#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/word_iterator.h"
#include "SEARCH/word_matcher.h"

namespace {

// The files the reports need; open() takes the info file out of this set for its second step,
// having opened it in the first.
constexpr uint32_t kIndexFiles = ixfKeyFile | ixfRefs | ixfInfo | ixfDocFile;

// A one-line wait box that the user can stop.
class ListingBox {
 public:
  explicit ListingBox(const char* title) : box_(size(), 0, title, "WB_SMALL") {}
  // Shows the text; false when the user asked to stop.
  bool show(const char* text) {
    box_.setLine(0, text);
    // Without a view nobody can ask for a stop, so the listing simply goes on.
    return box_.view() == nullptr || box_.view()->stopRequested() == 0;
  }

 private:
  static WaitBoxSize size() {
    WaitBoxSize s;
    s.columns = 40;
    s.lines = 1;
    return s;
  }
  WaitBox box_;
};

// The array starts zeroed and an empty date is not formatted, so such a date comes out as an empty
// string.
std::string dateText(const DateTime& date) {
  char text[64] = {};
  DateTime copy(date);
  if (!copy.isEmpty()) copy.format(text, sizeof text, "H:Ma w d O y");
  return text;
}

// Rounds down: 9 gives 3 after the steps 4, 2, 1. Values of 1 and below, negative ones included,
// give 0.
int32_t log2Of(int32_t v) {
  int32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

IndexDumper::IndexDumper() = default;

IndexDumper::~IndexDumper() { close(); }

// Opens the info file first and the others after it; when either step fails the index is dropped
// and -1 returned. An index that was open before is closed in any case, so a failed open leaves
// none.
int32_t IndexDumper::open(const char* indexFolder) {
  close();
  index_ = std::make_unique<TextDB>();
  if (index_->openAt(indexFolder, TextDB::kRead, ixfInfo) != 0 ||
      index_->open(TextDB::kRead, kIndexFiles & ~ixfInfo) != 0) {
    index_.reset();
    return -1;
  }
  // The reader works on the references inside index_, so it is usable only as long as that object
  // lives.
  reader_.attach(&index_->refs());
  // Set last, so that checkOpen never lets a report use an index that is half open.
  open_ = true;
  return 0;
}

// May be called repeatedly, as open(), run() and the destructor do. The reader is not detached
// here, so a report must pass checkOpen before it touches the reader.
void IndexDumper::close() {
  if (index_) index_->close(ixfAllFiles);
  index_.reset();
  open_ = false;
}

bool IndexDumper::checkOpen(std::ostream& out) const {
  if (open_) return true;
  out << "*** Index is not open ***\n";
  return false;
}

void IndexDumper::showIndexInfo(std::ostream& out) {
  if (!checkOpen(out)) return;
  IxInfo info;
  info.fill(nullptr, index_->directory());
  XString line(512);
  for (int n = 1; n <= 7; ++n) {
    line.clear();
    info.getLine(line, n);
    out << line.text() << '\n';
  }
}

void IndexDumper::listFiles(const char* pattern, std::ostream& out) {
  if (!checkOpen(out)) return;
  std::string text = pattern != nullptr && *pattern ? pattern : "*";
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  WordMatcher matcher(nullptr);
  matcher.setPattern(text.c_str());
  ListingBox box("Listing Files");
  DocInfo doc;
  for (uint32_t id = 0; id <= index_->info().DocCount; ++id) {
    // Ids whose record cannot be read, or that have no file name, are passed over without a
    // message.
    if (index_->getDocInfo(id, doc, true) != 0 || doc.FileName.isBlank()) continue;
    // A match on either the short name or the full name is enough, so "*.txt" and a pattern with a
    // folder can both succeed.
    if (!matcher.matches(doc.ShortName.text()) && !matcher.matches(doc.FileName.text())) continue;
    const bool obsolete = doc.CancelVer != 0;
    // Cancelled documents are left out before the box is updated, unless the .X command has asked
    // for them.
    if (obsolete && (flags & kObsolete) == 0) continue;
    if (!box.show(doc.FileName.text())) break;
    if ((flags & kDetail) == 0) {
      out << doc.FileName.text() << '\n';
      continue;
    }
    out << "File: " << doc.FileName.text() << '\n';
    out << "    Short Name:   " << doc.ShortName.text() << '\n';
    out << "    Display Name: " << doc.DisplayName.text() << '\n';
    out << "    Title:        " << doc.Title.text() << '\n';
    out << "    DocId:        " << doc.DocId << (obsolete ? " (obsolete)" : "") << '\n';
    if (doc.CancelVer != 0) out << "    Cancel Ver:   " << doc.CancelVer << '\n';
    if (doc.SubDocCt != 0) out << "    SubDocCount:  " << doc.SubDocCt << '\n';
    out << "    PathId:       " << doc.PathId << '\n';
    out << "    Created:      " << dateText(doc.createdDate) << '\n';
    out << "    Modified:     " << dateText(doc.modDate) << '\n';
    out << "    Words:        " << doc.WordCount << '\n';
    out << "    Size:         " << doc.FileSize << '\n';
    out << "    Map:          " << doc.MapPtr << '\n';
    out << '\n';
  }
}

// Lists the words that match the pattern, with noise words marked as such, and adds counts, file
// counts and cites as the flags ask. A null or empty pattern stands for "*".
void IndexDumper::listWords(const char* pattern, std::ostream& out) {
  if (!checkOpen(out)) return;
  std::string text = pattern != nullptr && *pattern ? pattern : "*";
  int32_t onlyId = 0;
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    // "apple, 12" is split into the pattern "apple" and the id 12; strtol skips the blank. With no
    // number after the comma the id is 0, which means no restriction.
    onlyId = static_cast<int32_t>(std::strtol(text.c_str() + comma + 1, nullptr, 10));
    text.resize(comma);
  }
  int32_t mode = 0;
  XString term(1024);
  // A pattern starting with an exclamation mark goes to the iterator as typed and with no mode
  // bits of its own; others are first mapped through the index's alphabet. The emptiness test
  // matters because a line such as ", 5" leaves nothing before the comma.
  if (!text.empty() && text[0] == '!') {
    term.assign(text.c_str());
  } else {
    index_->alphabet().mapRequestText(term, text.c_str());
    mode = WordIterator::kOnce | WordIterator::kSkipConditions;
  }
  if (flags & kFieldVariants) mode |= WordIterator::kNoMerge;
  WordIterator words(&index_->keyFile(), term.text(), nullptr, mode);
  ListingBox box("Listing Words");
  XString key(520);
  WordInfo info;
  CiteTable cites;
  DocInfo doc;
  bool any = false;
  while (words.next(key, info) == 0) {
    // Set before the stop check, so a listing that the user ends at its first word does not claim
    // that nothing was found.
    any = true;
    if (!box.show(key.text())) break;
    out << key.text();
    // Position 0 means that the word has no reference list, so there is nothing to count or dump.
    if (info.position == 0) {
      out << " [noise word]\n";
      continue;
    }
    if (flags & kCounts) out << ' ' << info.citeCount;
    if (flags & kFileCounts) {
      out << " occurrances in " << info.docIdCount << " files ";
      // A word gathered from its field forms has no one list.
      if (info.position == KeyFile::kRetired)
        out << "@-1";
      else
        out << '@' << std::hex << info.position << std::dec;
    }
    out << '\n';
    // A retired position is a marker and not a place in the reference file, so it must not reach
    // seek.
    if ((flags & kDetail) == 0 || info.position == KeyFile::kRetired) continue;
    reader_.seek(static_cast<int32_t>(info.position));
    // The list alternates an id and its cites, and an id of 0 ends it.
    for (int32_t id = reader_.getId(); id != 0; id = reader_.getId()) {
      index_->getDocInfo(static_cast<uint32_t>(id), doc, true);
      cites.clear();
      // Read even for an id that is not wanted, because this is what moves the reader on to the
      // next id; skipping first would take cites for ids.
      reader_.readList(cites);
      if (onlyId != 0 && id != onlyId) continue;
      out << id << " = " << doc.FileName.text() << ": \n      ";
      cites.dump(out);
      out << '\n';
    }
  }
  if (!any) out << (pattern != nullptr && *pattern ? pattern : "*") << " not found\n";
}

void IndexDumper::showSizes(std::ostream& out) {
  if (!checkOpen(out)) return;
  int64_t indexSize = index_->getTotalSize();
  int64_t docSize = 0;
  DocInfo doc;
  for (uint32_t id = 1; id <= index_->info().DocCount; ++id)
    if (index_->getDocInfo(id, doc, false) == 0) docSize += doc.FileSize;
  // Both totals are divided by the same factor, which keeps their ratio apart from the digits that
  // integer division drops.
  while (indexSize > 100000) {
    indexSize /= 10;
    docSize /= 10;
  }
  out << "Index size:  " << indexSize << '\n';
  out << "Documents:   " << docSize << '\n';
  // Documents of no size have no ratio to show.
  const int64_t r = docSize > 0 ? indexSize * 1000 / docSize : 0;
  out << "Ratio:       " << r / 10 << '.' << r % 10 << "%\n";
}

void IndexDumper::showStatistics(std::ostream& out) {
  if (!checkOpen(out)) return;
  constexpr int kBuckets = 25;
  int64_t ids = 0, idBits = 0, citeCount = 0, citeBits = 0, wordCount = 0;
  // One slot more than kBuckets, since a document with 25 or more cites is counted at index 25.
  int64_t histogram[kBuckets + 1] = {};
  KeyFile& keys = index_->keyFile();
  XString word(520);
  std::vector<int32_t> positions;
  // The two calls signal the end differently: findFirst returns -1 when there is no word, while
  // findNext returns 0 as long as there is another.
  for (bool more = keys.findFirst(kkWord) != -1; more; more = keys.findNext(kkWord) == 0) {
    keys.getKeyText(word);
    // Shows progress at each 51st word; the carriage return lets the next output overwrite it on a
    // terminal.
    if (++wordCount % 51 == 0) out << word.text() << '\r';
    const WordInfo info = WordInfo::decode(keys.getInfo());
    // Noise words have been counted as words by now, but have no list to read.
    if (info.position == 0) continue;
    reader_.seek(static_cast<int32_t>(info.position));
    for (int32_t id = reader_.getId(); id != 0; id = reader_.getId()) {
      ++ids;
      idBits += reader_.width();
      positions.clear();
      reader_.readList(positions);
      const int64_t n = static_cast<int64_t>(positions.size());
      citeCount += n;
      ++histogram[std::min<int64_t>(n, kBuckets)];
      // An estimate from the first position alone: positions 9, 40 and 71 give log2Of(9) = 3 bits
      // for each of 3 cites, so 9. The minimum of 1 covers a first position of 0 or 1, and the
      // test on n protects front() from an empty list.
      if (n > 0) citeBits += n * std::max<int32_t>(1, log2Of(positions.front()));
    }
  }
  out << ids << " ids totalling " << idBits << " bits.\n";
  out << citeCount << " cites totalling " << citeBits << " bits\n";
  out << wordCount << " words\n";
  out << "Cites per id: \n";
  for (int i = 0; i < kBuckets; ++i) {
    out << i << ": " << histogram[i] << "  ";
    if (i % 5 == 4) out << '\n';
  }
  out << '\n';
}

// A null or blank pattern lists all keys of both kinds, folders first and document names after
// them; otherwise the key text must match the wildcard pattern.
void IndexDumper::listKeys(const char* pattern, std::ostream& out) {
  if (!checkOpen(out)) return;
  const bool all = pattern == nullptr || isBlank(pattern);
  KeyFile& keys = index_->keyFile();
  XString text(520);
  for (int32_t kind : {kkFolder, kkDocName}) {
    for (bool more = keys.findFirst(kind) != -1; more; more = keys.findNext(kind) == 0) {
      keys.getKeyText(text);
      if (all || lx::termWildcardMatch(text.text(), pattern)) out << keys.getValue() << " = " << text.text() << '\n';
    }
  }
}

void IndexDumper::verify() {
  if (!open_) return;
  IndexVerifyTask task;
  StatusHandler status(&task, "WB_SMALL");
  task.view = status.view();
  task.verify(nullptr, index_->directory());
  // The status handler is declared after the task and so destroyed before it; clearing the pointer
  // keeps the task from holding a view that is gone.
  task.view = nullptr;
}

// Opens the folder once more with a fresh TextDB, as open() has discarded its own along with the
// reason. Just the info file is tried, so when that one opens, the reason stays empty.
void IndexDumper::openFailure(const char* folder, std::ostream& out) {
  out << "Unable to open index \"" << folder << "\"\n";
  TextDB db;
  lxhErrorHandler errors(2, 1024);
  if (db.openAt(folder, TextDB::kRead, ixfInfo) != 0) db.reportOpenError(&errors, false);
  out << "Why = " << (errors.count > 0 ? errors.messages[0] : "") << '\n';
}

void IndexDumper::openCommand(const char* argument, std::ostream& out) {
  std::string folder = argument;
  char* end = nullptr;
  const long n = std::strtol(argument, &end, 10);
  // The argument counts as a number only when strtol has used all of it: "3" picks the library's
  // third entry, at index 2, while "3rd" is a folder name. A folder named by digits alone can be
  // given as "./3".
  if (end != argument && *end == 0) {
    const char* path = lx::indexLibrary().getPath(static_cast<int32_t>(n - 1));
    // A number for which the library has no path becomes an empty folder name, which then goes the
    // same way through open().
    folder = path != nullptr ? path : "";
  }
  if (open(folder.c_str()) != 0) openFailure(folder.c_str(), out);
}

void IndexDumper::run(std::istream& in, std::ostream& out) {
  static const char* const kHelp[] = {"Word     {, id} Dump cites for word {for targetId only}",
                                      ".F xx    List files with name matching xx",
                                      ".R[-]    Turn detailed listings on [off]",
                                      ".C[-]    Turn case sensitivity on [off]",
                                      ".X[-]    Turn listing of cancelled docs on [off]",
                                      ".V       Verify index",
                                      ".I       Display index info",
                                      ".D       Index/Document size info",
                                      ".S       Cite/Id size statistics",
                                      ".L       List contents of index library",
                                      ".M       Dump contents of merge file",
                                      ".P {pat} List path keys {matching pattern}",
                                      ".O #     Open index"};
  std::string line;
  for (;;) {
    out << "\nIndex Inspector\nEnter a word or dot command.  .? for help --> ";
    out.flush();
    if (!std::getline(in, line)) break;
    // Input with CR LF line ends leaves the CR on the line, where it would become part of the
    // pattern or folder.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line comes here too and lists the whole index, as listWords takes an empty pattern
    // for "*".
    if (line.empty() || line[0] != '.') {
      listWords(line.c_str(), out);
      continue;
    }
    // The command letter in either case; the argument as typed, since
    // folders and patterns are case-sensitive here.
    const char command = line.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[1]))) : 0;
    // For a lone dot the start is 1, not 2, because substr throws when it starts past the end. In
    // ".F  *.txt" the blanks are skipped and "*.txt" remains; both ".R-" and ".R -" give "-" and
    // so mean off.
    size_t at = std::min<size_t>(2, line.size());
    while (at < line.size() && line[at] == ' ') ++at;
    const std::string argument = line.substr(at);
    const bool off = !argument.empty() && argument[0] == '-';
    switch (command) {
      // Closes the index itself, since returning from here bypasses the close after the loop,
      // which serves the end of input.
      case 'Q': close(); return;
      case 'C':
        caseSensitive = !off;
        out << (off ? "Case sensitivity turned OFF\n" : "Case sensitivity turned ON\n");
        break;
      case 'D': showSizes(out); break;
      case 'F': listFiles(argument.c_str(), out); break;
      case 'I': showIndexInfo(out); break;
      case 'L': {
        IndexLibrary& library = lx::indexLibrary();
        char text[1200];
        for (int32_t i = 0; i < library.getCount(); ++i) {
          // Numbers start at 1, matching openCommand, which subtracts 1 again before asking the
          // library.
          std::snprintf(text, sizeof text, "%d. %-30s %s\n", static_cast<int>(i + 1), library.getName(i),
                        library.getPath(i));
          out << text;
        }
        break;
      }
      case 'M':
        // A merge file has no dump: nothing is written but the answer.
        out << "Merge file dumps are not available; " << argument << " is not dumped\n";
        break;
      case 'O': openCommand(argument.c_str(), out); break;
      case 'P': listKeys(argument.c_str(), out); break;
      case 'R':
        if (off)
          flags &= ~kDetail;
        else
          flags |= kDetail;
        out << (off ? "Reference listing turned OFF\n" : "Reference listing turned ON\n");
        break;
      case 'S': showStatistics(out); break;
      case 'V': verify(); break;
      case 'X':
        if (off)
          flags &= ~kObsolete;
        else
          flags |= kObsolete;
        out << (off ? "Cancelled doc listing turned OFF\n" : "Cancelled doc listing turned ON\n");
        break;
      // Serves the question mark, unknown letters and a lone dot, whose command is 0.
      default:
        out << '\n';
        for (const char* h : kHelp) out << h << '\n';
        break;
    }
  }
  close();
}
