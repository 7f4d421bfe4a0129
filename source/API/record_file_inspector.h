// An interactive look into one record file of the index store: commands
// ("open NAME", "? 0x10-0x12", "next", ...) are read from a stream, up to a
// newline or ";", and answered on another.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "IO/vlr_file.h"

class RecordFileInspector {
 public:
  // Runs commands until the input ends or "quit"; answers 0.
  int32_t run(std::istream& in, std::ostream& out);

  static const char* helpText();

 private:
  void execute(const std::string& command);
  void openFile(const std::string& name, bool withIndex);
  void writeStats();
  void writeRecord();
  void dump(const std::string& argument);
  void verify();

  std::ostream* out_ = nullptr;
  vlrFile file_;
  bool verbose_ = true;
  bool quit_ = false;
};
