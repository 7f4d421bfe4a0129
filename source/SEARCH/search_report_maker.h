// SearchReportMaker: the readable report appended to a search report file
// (search_report_file.h) after its copy of the results records. The text
// is laid-out lines with the layout's control codes, which the report's
// importer reads back:
//
//   "Search Request:   \"<request>\"" LF, "Retrieved N documents." LF LF
//   per document a header, each line 0x02 text 0x02 0x03 link 0x03 CR LF:
//     60 "=", the name (" (modified)" when changed) and " (hits)",
//     the date and time, 60 "=" again (flag 2: one line between two
//     empty lines)
//   passages: "* " before a line holding a hit, "  " before others; a
//     separator rule of 36 "-" or "?"; "[EOF]" at the document's end
//   0x10 0x0F 0x11 before a passage that does not follow on, then an empty
//     line and 0x02 "[Page p Paragraph n ]" 0x02 0x03 link 0x03 when it
//     lies past page 1's first five paragraphs (flag 16: none)
//   a document that cannot be opened: "*** File <name> not found ***" and
//     "    (<why>)"
//
// A link names the item's record in the report (its X number) and a word
// (its W number).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/import_file.h"
#include "IMPORT/import_settings.h"
#include "OBJECTS/xstring.h"
#include "SEARCH/report_context.h"
#include "SEARCH/search_report_file.h"

class SearchReportMaker : public ReportContext {
 public:
  // flags
  static constexpr int32_t kHitsOnly = 1;      // no passage from each document's first word
  static constexpr int32_t kShortHeader = 2;   // a one-line document header
  static constexpr int32_t kPlainLines = 4;    // no prefix; a paragraph's lines joined by a blank
  static constexpr int32_t kByParagraphs = 8;  // context by paragraphs, else by words
  static constexpr int32_t kNoContextHeaders = 16;
  static constexpr int32_t kRuleWidth = 60;
  static constexpr int32_t kSeparatorWidth = 36;
  static constexpr int32_t kNameWidth = 180;

  // Opens the report file for appending and as a report; ok() tells
  // whether both could be.
  SearchReportMaker(const char* reportName, int32_t amount, const char* title, int32_t flags,
                    const ImportSettings& settings);
  ~SearchReportMaker() override;

  bool ok() const { return ok_; }
  // The title lines, then every record in order.
  void reportFiles(const std::vector<int32_t>& records);
  void reportOneFile(TextLink& link, int32_t record);

 protected:
  void writeBlock(const ReportBlock& block) override;
  void passageBreak(const ReportBlock& block, bool headerDue) override;

 private:
  void put(const std::string& text);
  void putLine(const std::string& text) { put(text + "\r\n"); }
  // 0x02 text 0x02 0x03 link 0x03 CR LF.
  void putLinkedLine(const std::string& text, uint32_t word);
  std::string linkText(uint32_t word) const;

  int32_t flags_;
  std::string reportName_;
  std::string folder_;  // the report's folder, for names relative to it
  ImportFile import_;
  SearchReportFile report_;
  std::FILE* out_ = nullptr;
  bool ok_ = false;
  int32_t record_ = 0;  // of the document being reported
  int32_t fileCounter_ = 0;
  int32_t total_ = 0;
};

// Checks that a search report lists the item with a line holding the text
// ("~" on either: the item must not be reported with it; "*" on the text:
// on a hit line). 0, or -1 with the reason in message.
int32_t verifySearchReport(const char* reportFile, const char* itemName, const char* expected, XString& message);
