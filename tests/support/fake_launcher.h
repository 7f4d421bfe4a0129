// A launcher that starts nothing: it records what the publisher asked for
// and answers as the test sets it.
#pragma once

#include <string>
#include <vector>

#include "publishing/launcher.h"

namespace lxtest {

class FakeLauncher : public Launcher {
 public:
  bool hasProgram = true;  // answers of the three calls
  bool opens = true;
  bool starts = true;
  std::vector<std::u16string> lookedUp;                            // paths asked about
  std::vector<std::u16string> opened;                              // targets opened
  std::vector<std::pair<std::u16string, std::u16string>> started;  // program, argument

  bool HasProgramFor(const std::u16string& localPath) override {
    lookedUp.push_back(localPath);
    return hasProgram;
  }
  bool Open(const std::u16string& target) override {
    opened.push_back(target);
    return opens;
  }
  bool Start(const std::u16string& program, const std::u16string& argument) override {
    started.emplace_back(program, argument);
    return starts;
  }
};

}  // namespace lxtest
