// A fake "xdg-open" first on PATH for the life of the object, for tests of
// code that hands files and addresses to the desktop's opener. It records
// its argument count and its arguments, each followed by '|'. Header only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lxtest {

class FakeOpener {
 public:
  FakeOpener() : path_("PATH", (dir_.path() + "/bin:/usr/bin:/bin").c_str()) {
    std::string record = dir_.file("opened");
    std::string script = dir_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record +
                                                        ".tmp\" && mv \"" + record + ".tmp\" \"" + record + "\"\n");
    chmod(script.c_str(), 0755);
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // What the opener was started with, waiting up to five seconds for it to
  // run; empty when it did not.
  std::string opened() const {
    std::string text;
    for (int i = 0; i < 500 && text.empty(); ++i) {
      text = readFile(dir_.file("opened"));
      if (text.empty()) usleep(10000);
    }
    return text;
  }

 private:
  TempDir dir_;     // holds bin/xdg-open and its record
  ScopedEnv path_;  // PATH with bin/ first
};

}  // namespace lxtest
