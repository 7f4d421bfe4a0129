// Pins the process's time zone (TZ) for one test and makes the engine's date
// code read it; the old zone is back afterwards.
#pragma once

#include "OBJECTS/date_time.h"
#include "support/scoped_env.h"

namespace lxtest {

class PinnedZone {
 public:
  explicit PinnedZone(const char* tz) : env_("TZ", tz) { DateTime::reloadTimeZone(); }

 private:
  struct ReloadOnExit {
    ~ReloadOnExit() { DateTime::reloadTimeZone(); }
  };
  ReloadOnExit reload_;  // destroyed after env_ has put TZ back
  ScopedEnv env_;
};

}  // namespace lxtest
