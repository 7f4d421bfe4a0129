/*
 * Shows a private copy of a job's error list through read-only automation members. The constructor
 * copies the list, and the members in the dispatch table read that copy, so later runs of the job
 * do not change what a client sees.
 */
#include "API/job_error_info.h"

#include <new>

namespace lx {

namespace {

using Text = const char* (lxhErrorHandler::*)(int32_t) const;

// A member that reads one text of message i.
DispatchMember textOfMessage(const char* name, DISPID id, Text text) {
  // One reader serves Message, Arg1 and Arg2: the lambda captures the getter to call. The declared
  // VT_I4 parameter is what lets it read args[0].lVal. The index goes on unchecked, so -1 and
  // indexes outside the list are left to the getter.
  return {name, id, MemberKind::kReadOnly, VT_BSTR, {VT_I4},
          [text](DispatchObject& self, VARIANT* args, VARIANT* out) {
            const lxhErrorHandler& list = static_cast<JobErrorInfo&>(self).errors();
            *out = variantOfText((list.*text)(args[0].lVal));
            return S_OK;
          },
          nullptr};
}

}  // namespace

const DispatchTable& JobErrorInfo::table() {
  static const DispatchTable t = {
      {"Count", 1, MemberKind::kReadOnly, VT_I4, {},
       [](DispatchObject& self, VARIANT*, VARIANT* out) {
         *out = variantOfI4(static_cast<JobErrorInfo&>(self).errors().count);
         return S_OK;
       },
       nullptr},
      textOfMessage("Message", 2, &lxhErrorHandler::getMessage),
      {"Code", 3, MemberKind::kReadOnly, VT_I4, {VT_I4},
       [](DispatchObject& self, VARIANT* args, VARIANT* out) {
         *out = variantOfI4(static_cast<JobErrorInfo&>(self).errors().getCode(args[0].lVal));
         return S_OK;
       },
       nullptr},
      textOfMessage("Arg1", 4, &lxhErrorHandler::getArg1),
      textOfMessage("Arg2", 5, &lxhErrorHandler::getArg2),
  };
  return t;
}

JobErrorInfo::JobErrorInfo(const lxhErrorHandler& errors) : AutomationObject(table(), kIidJobErrorInfo) {
  errors_.copy(errors);
  errors_.pNotifyFn = nullptr;  // a snapshot notifies nobody
}

IDispatch* newJobErrorInfo(const lxhErrorHandler& errors) { return new (std::nothrow) JobErrorInfo(errors); }

}  // namespace lx
