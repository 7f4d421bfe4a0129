// Sets (or, with a null value, removes) an environment variable for the life
// of the object and restores the old state afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace lxtest {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;  // the variable
  bool had_ = false;  // it was set before
  std::string old_;   // its old value
};

}  // namespace lxtest
