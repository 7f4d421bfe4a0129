/*
 * Makes a search report out of a results file and checks finished reports. makeReport copies the
 * results file, converts the copy, and hands it to a SearchReportMaker, which reads the records
 * from it and appends the text to the same file. For each document the maker writes a heading and
 * asks for the context of its hits; the blocks come back through writeBlock and passageBreak. The
 * conversion has to come before the first text, because it takes the file's length as the text
 * start. verifySearchReport reads a report through the import engine and relies on the heading
 * layout written here.
 */
#include "SEARCH/search_report_maker.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "IMPORT/import_file_exception.h"
#include "IMPORT/import_search_report.h"
#include "IMPORT/text_link.h"
#include "IO/open_mode.h"
#include "OBJECTS/bit_set.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/error_message.h"
#include "OBJECTS/file_copy.h"
#include "OBJECTS/message_channel.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/text_utils.h"

namespace {

constexpr int32_t kMessageCannotWrite = 143;
constexpr int32_t kStringRequest = 280;
constexpr int32_t kStringRetrieved = 282;
constexpr int32_t kStringNotFound = 274;
constexpr int32_t kStringPage = 286;
constexpr int32_t kStringParagraph = 287;
constexpr char kBreakMark[] = "\x10\x0f\x11";

// "/reports/found.rpt" gives "/reports", and a bare "found.rpt" gives ".", the current folder.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A string of the engine's table with its one value filled in.
template <typename Value>
std::string filled(int32_t code, Value value) {
  // The table's text serves as the format, so its conversion has to match the type passed in;
  // reportFiles casts the file count to long for that reason. A result longer than 2047 characters
  // is cut.
  char text[2048];
  std::snprintf(text, sizeof text, lx::engineMessageText(code), value);
  return text;
}

// A text's last line feed becomes CR LF.
std::string withCrLf(std::string text) {
  if (!text.empty() && text.back() == '\n') text.insert(text.size() - 1, "\r");
  return text;
}

}  // namespace

SearchReportMaker::SearchReportMaker(const char* reportName, int32_t amount, const char* title, int32_t flags,
                                     const ImportSettings& settings)
    : ReportContext((flags & kByParagraphs) != 0, amount),
      flags_(flags),
      reportName_(reportName ? reportName : ""),
      folder_(folderOf(reportName_)),
      import_(&lx::defaultAlphabet(), settings) {
  debugLogString("SearchReportMaker ", title ? title : "");
  // The file is held open twice: report_ reads the records while out_ appends behind them. The
  // read-only open also refuses a file that has not been converted yet. ok_ is set here only once
  // both are open.
  if (report_.open(reportName_.c_str(), kOpenRead) != 0) return;
  out_ = std::fopen(reportName_.c_str(), "ab");
  ok_ = out_ != nullptr;
}

SearchReportMaker::~SearchReportMaker() {
  import_.close();
  if (out_) std::fclose(out_);
  report_.close();
}

void SearchReportMaker::put(const std::string& text) {
  if (out_) std::fwrite(text.data(), 1, text.size(), out_);
}

std::string SearchReportMaker::linkText(uint32_t word) const {
  // The link carries the record number instead of a file name, so record_ must be current before a
  // linked line is put. Heading lines pass word 0, passage headers a position from 1 up.
  TextLink link;
  link.setHasXNumber();
  link.number = record_;
  link.wNumber = static_cast<int32_t>(word);
  XString text(256);
  link.encode(text);
  return text.text();
}

void SearchReportMaker::putLinkedLine(const std::string& text, uint32_t word) {
  putLine("\x02" + text + "\x02\x03" + linkText(word) + "\x03");
}

void SearchReportMaker::reportFiles(const std::vector<int32_t>& records) {
  if (!ok_) return;
  std::fseek(out_, 0, SEEK_END);
  put(filled(kStringRequest, report_.header.request));
  // This count is the header's, for the whole search, while total_ counts the records chosen for
  // the report; with a selection the two can differ.
  put(filled(kStringRetrieved, static_cast<long>(report_.header.fileCount)));
  total_ = static_cast<int32_t>(records.size());
  for (int32_t record : records) {
    // A record that cannot be read is left out before fileCounter_ moves, so with one such record
    // among three the log ends at 2 of 3.
    if (report_.item.read(report_, record) != 0) continue;
    TextLink link;
    link.fileName = report_.item.FileName.text();
    link.document().copy(report_.item);
    link.resolveFileName(folder_.c_str());
    reportOneFile(link, record);
  }
  std::fflush(out_);
}

void SearchReportMaker::reportOneFile(TextLink& link, int32_t record) {
  ++fileCounter_;
  record_ = record;
  const RetrDocInfo& item = link.document();
  std::string name = lx::listedName(link.fileName.text());
  debugLog(ErrorMessage("File %5ld of %5ld: %s", fileCounter_, total_).addText(name.c_str()).text());
  beginDocument(&import_);
  try {
    if (!item.FromIndexPath.isEmpty()) import_.setAlphabet(item.FromIndexPath.text());
    // A document that cannot be opened does not end the report: its name and the importer's error
    // are written in place of the context, and the next record follows.
    if (import_.openLink(&link) != 0) {
      put(withCrLf(filled(kStringNotFound, name.c_str())));
      putLine(std::string("    (") + import_.errorText().text() + ")");
      return;
    }
    FileDate stored;
    item.modDate.toFileDate(&stored);
    // The stored word map fits the file as it was when the record was made. If the dates differ
    // the map is not loaded and the heading says so. An empty map is passed as null, since
    // entry(0) needs at least one entry.
    if (std::memcmp(&stored, &import_.info().fileInfo.modified, sizeof stored) == 0)
      loadWordMap(item.map.count() ? &item.map.entry(0) : nullptr, item.map.count());
    else
      name += " (modified)";

    // The "(modified)" suffix counts towards the width, but the hit count is added after the cut
    // and so is kept whole.
    XString shortName(name.c_str());
    shortName.abbreviate(kNameWidth);
    const std::string nameLine = std::string(shortName.text()) + " (" + std::to_string(item.HitCount) + ")";
    if (flags_ & kShortHeader) {
      putLine("");
      putLinkedLine(nameLine, 0);
      putLine("");
    } else {
      char date[64];
      std::snprintf(date, sizeof date, "%2.2d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", item.modDate.month, item.modDate.day,
                    item.modDate.year % 100, item.modDate.hour, item.modDate.minute, item.modDate.second);
      // verifySearchReport finds a document by these four lines, so their order must stay and the
      // rule must keep at least 17 '=' characters. The short header gives it no such block.
      const std::string rule(kRuleWidth, '=');
      putLinkedLine(rule, 0);
      putLinkedLine(nameLine, 0);
      putLinkedLine(date, 0);
      putLinkedLine(rule, 0);
    }

    std::vector<int32_t> hits;
    CiteTable table;
    table.copy(item.hits);
    for (int32_t h = table.getFirst(); h != 0; h = table.nextForward()) hits.push_back(h);
    // Contexts are asked for in ascending word order and once per word: hits 40, 7, 40 become 7,
    // 40.
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    // Word 1 stands for the start of the document, so without kHitsOnly even a document with no
    // hits shows its opening.
    if (!(flags_ & kHitsOnly)) showContext(1);
    for (int32_t h : hits)
      if (h > 0) showContext(static_cast<uint32_t>(h));
  } catch (const ImportFileException& e) {
    // The failure stays with this document: text already written for it remains in the report, and
    // the caller goes on to the next record.
    ErrorMessage(10, name.c_str()).addText(e.message()).post();
  }
  import_.close();
}

void SearchReportMaker::writeBlock(const ReportBlock& block) {
  const TextLine& line = block.line;
  switch (line.lineType) {
    case TextLine::kWrapped:
    case TextLine::kParagraphEnd: {
      // A negative length is taken as 0, because as a size_t it would become a huge count.
      std::string text(line.text, static_cast<size_t>(std::max<int16_t>(line.length, 0)));
      if (flags_ & kPlainLines) {
        // Plain output joins wrapped lines until the paragraph ends: "the tide  " followed by
        // "rose." comes out as "the tide rose." on one line.
        if (line.lineType == TextLine::kWrapped) {
          while (!text.empty() && text.back() == ' ') text.pop_back();
          put(text + " ");
        } else {
          putLine(text);
        }
      } else {
        // Both prefixes are two characters wide, which keeps the text aligned. The '*' is what
        // verifySearchReport looks for when a hit line is demanded.
        putLine(((line.flags & TextLine::kHits) ? "* " : "  ") + text);
      }
      break;
    }
    case TextLine::kPageBreak: putLine(std::string(kSeparatorWidth, '-')); break;
    case TextLine::kSectionEnd: putLine(std::string(kSeparatorWidth, '?')); break;
    case TextLine::kTextEnd: putLine("[EOF]"); break;
    default:
      lx::internalChannel().post("ERROR: Unknown line type");
      putLine("  [???]");
      break;
  }
}

void SearchReportMaker::passageBreak(const ReportBlock& block, bool headerDue) {
  // The mark is written at each break, even when no header is due or headers are switched off.
  put(kBreakMark);
  if (!headerDue || (flags_ & kNoContextHeaders)) return;
  putLine("");
  // Page 0 is shown as 1. For page 0, paragraph 4 and firstWord 120 the header names page 1 and
  // paragraph 4 and links to word 121.
  const std::string header = std::string("[") + lx::engineMessageText(kStringPage) + " " +
                             std::to_string(block.line.page == 0 ? 1 : block.line.page) + " " +
                             lx::engineMessageText(kStringParagraph) + " " + std::to_string(block.line.paragraph) +
                             " ]";
  putLinkedLine(header, block.line.firstWord + 1);
}

// ---- SearchResultsFile::makeReport

int32_t SearchResultsFile::makeReport(const char* reportName, int32_t amount, const BitSet* selection, int32_t flags) {
  if (!isOpen() || isBlank(reportName)) return -1;
  std::vector<int32_t> records;
  // An empty selection counts as none. Of five records, bits 1 and 3 choose those two, while no
  // bits at all choose 0 to 4.
  const int32_t n = getRecordCount();
  for (int32_t i = 0; i < n; ++i)
    if (!selection || selection->count() == 0 || selection->test(i)) records.push_back(i);
  const std::string source = name();
  copyFileLogged(reportName, source.c_str());
  {
    // The inner scope finishes the conversion and closes the copy before the maker opens the file
    // by name, so the maker finds the report type and the text start already stored.
    SearchReportFile copy;
    if (copy.open(reportName, kOpenRead | kOpenWrite | kOpenCreate) != 0) {
      lx::userChannel().postNumbered(kMessageCannotWrite, reportName);
      return -1;
    }
    copy.close();
  }
  SearchReportMaker maker(reportName, amount, "Generating Search Report", flags, ImportSettings());
  if (!maker.ok()) {
    lx::internalChannel().post("SRF:MR -- Unable to create search report");
    return -1;
  }
  // Documents that could not be read or opened do not change the result; 0 says that the report
  // was made.
  maker.reportFiles(records);
  return 0;
}

// ---- verifySearchReport

int32_t verifySearchReport(const char* reportFile, const char* itemName, const char* expected, XString& message) {
  message.clear();
  ImportFile report(&lx::defaultAlphabet());
  if (report.open(reportFile) != 0) {
    message << "Unable to open file " << reportFile;
    return -1;
  }
  if (report.getTypeId() != ImportSearchReport::kTypeId) {
    message << "File " << reportFile << " is not a Search Report";
    return -1;
  }
  std::string item = itemName ? itemName : "";
  std::string text = expected ? expected : "";
  bool mustBeAbsent = false;
  // A leading '~' on either argument turns the whole check round: the item, or the text within it,
  // must then not be found.
  if (!item.empty() && item[0] == '~') {
    mustBeAbsent = true;
    item.erase(0, 1);
  }
  if (!text.empty() && text[0] == '~') {
    mustBeAbsent = true;
    text.erase(0, 1);
  }
  if (!item.empty()) item[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(item[0])));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  bool hitLine = false;
  // The '*' is looked for after '~' has been taken off, so "~* tide" means that no hit line may
  // contain "tide".
  if (!text.empty() && text[0] == '*') {
    hitLine = true;
    text.erase(0, 1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text[0]))) text.erase(0, 1);
  }

  TextLine block;
  XString plain(4 * TextLine::kTextSize);
  bool seen = false, inItem = false, matched = false;
  const std::string rule(17, '=');
  while (report.readBlock(&block) != -1) {
    block.getText(plain);
    std::string line = plain.text();
    if (line.compare(0, rule.size(), rule) == 0) {
      // The line after the rule holds the document's name. Each heading sets inItem anew, which
      // also ends the search in the document before it.
      if (report.readBlock(&block) == -1) break;
      block.getText(plain);
      line += plain.text();
      inItem = findNoCase(line.c_str(), item.c_str()) != nullptr;
      seen = seen || inItem;
      // Skips the date and the closing rule. Left unread, that rule would be taken for the start
      // of another heading.
      for (int i = 0; i < 2 && report.readBlock(&block) != -1; ++i) {
      }
      continue;
    }
    if (!inItem) continue;
    // Trimming drops the two blanks before ordinary lines, so a '*' in first place marks a hit
    // line.
    plain.trimRight().trimLeft();
    line = plain.text();
    // An empty text is found in any line, so an item given alone matches on the first line after
    // its heading, and with '~' that line already fails the check.
    if (line.find(text) == std::string::npos || (hitLine && (line.empty() || line[0] != '*'))) continue;
    if (mustBeAbsent) {
      message << "Item should not be retrieved: " << item.c_str();
      return -1;
    }
    matched = true;
  }
  // A '~' check succeeds by reaching the end, even if the document never appeared. Otherwise seen
  // tells a missing text from a missing document in the message.
  if (mustBeAbsent || matched) return 0;
  if (seen)
    message << "Text not found in report for " << item.c_str() << ": \"" << text.c_str() << "\"";
  else
    message << "Document not retrieved: " << item.c_str();
  return -1;
}
