// AutomationOptions: the engine options as an automation object. It copies
// the options at creation and writes them back at Save. Made before the
// engine is initialised it holds zeros and empty texts, and Save then
// changes only what the client set.
#pragma once

#include <cstdint>
#include <string>

#include "API/automation_object.h"

struct lxhOptions;

namespace lx {

class AutomationOptions : public AutomationObject {
 public:
  AutomationOptions();

  // Reads the engine's options, puts in the properties and stores them
  // (lxhsSetOptions also writes the options file).
  void save();

 private:
  static const DispatchTable& table();
  static DispatchMember marked(DispatchMember row, uint32_t bit);
  // Copies the properties into the record: every one when they came from
  // the engine, else those the client wrote.
  void fill(lxhOptions& options) const;

  int32_t binaryFiles_ = 0;
  int32_t hyphens_ = 0;
  int32_t indexNumbers_ = 0;
  std::string alphabetName_;
  std::string binaryFilterTextChars_;
  std::string stemmingRulesFile_;
  std::string noiseWordFile_;
  int32_t maxWordsToRetrieve_ = 0;
  int32_t maxStoredFieldSize_ = 0;
  int32_t titleSize_ = 0;

  bool fromEngine_ = false;  // the creation read succeeded
  uint32_t written_ = 0;     // one bit per property the client wrote
};

// A new Options object with one reference for the caller; null when memory
// is short.
IDispatch* newAutomationOptions();

}  // namespace lx
