// FileConverterObject: document conversion (to HTML, text or RTF with the
// hits marked) as an automation object, into a file or into its
// OutputString. Each Execute starts with an empty error list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "API/automation_object.h"
#include "API/lxh_error_handler.h"

struct ReportMessage;

namespace lx {

// The word numbers of a hit list: the text cut at every blank, '[', ']',
// '(', ')', ',' and ';', each piece's leading decimal number (0 without one).
std::vector<int32_t> parseHitList(const std::string& text);

class FileConverterObject : public AutomationObject {
 public:
  FileConverterObject();

  void execute();

 private:
  static const DispatchTable& table();
  static int32_t writeCB(void* data, const char* bytes, int32_t n);
  static int32_t statusCB(void* data, ReportMessage* message);

  static constexpr uint32_t kTag = 0x44445555;  // "UUDD"
  uint32_t tag_ = kTag;

  std::string outputFile_;
  int16_t outputFormat_ = 226;
  std::string beforeHit_;
  std::string afterHit_;
  std::string footer_;
  std::string header_;
  std::string hits_;
  std::string inputFile_;
  std::string baseHRef_;
  int32_t outputToString_ = 0;
  int32_t outputStringMaxSize_ = 0;
  std::string outputString_;
  int32_t timeoutSeconds_ = 0;
  std::string alphabetLocation_;

  bool outputFull_ = false;
  lxhErrorHandler errors_{20, 4096};
};

// A new FileConverter with one reference for the caller; null when memory
// is short.
IDispatch* newFileConverterObject();

}  // namespace lx
