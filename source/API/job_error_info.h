// JobErrorInfo: the automation object that shows a copy of a job's error
// list. Index -1 is the last message; an index outside the list gives an
// empty text, or 0 for the code.
#pragma once

#include "API/automation_object.h"
#include "API/lxh_error_handler.h"

namespace lx {

class JobErrorInfo : public AutomationObject {
 public:
  // Holds a copy of errors, grown to hold all of its messages.
  explicit JobErrorInfo(const lxhErrorHandler& errors);

  const lxhErrorHandler& errors() const { return errors_; }

 private:
  static const DispatchTable& table();

  lxhErrorHandler errors_{0, 0};
};

// A new JobErrorInfo over a copy of errors, with one reference for the
// caller; null when memory is short.
IDispatch* newJobErrorInfo(const lxhErrorHandler& errors);

}  // namespace lx
