/*
 * Passes a dialog's result from EndDialog to the code that runs the dialog, through one
 * process-wide map under a mutex.
 */
#include "platform/dialog_window.h"

#include <map>
#include <mutex>

namespace lx {
namespace {

struct Ended {
  std::mutex mutex;
  std::map<HWND, intptr_t> results;  // guarded by mutex
};

Ended& ended() {
  static Ended e;
  return e;
}

}  // namespace

bool EndDialog(HWND dialog, intptr_t result) {
  if (!dialog) return false;
  Ended& e = ended();
  std::lock_guard<std::mutex> guard(e.mutex);
  // A second call before the result is taken replaces the first.
  e.results[dialog] = result;
  return true;
}

bool takeDialogResult(HWND dialog, intptr_t* result) {
  Ended& e = ended();
  std::lock_guard<std::mutex> guard(e.mutex);
  auto it = e.results.find(dialog);
  if (it == e.results.end()) return false;
  // With a null result pointer the entry is still removed.
  if (result) *result = it->second;
  e.results.erase(it);
  return true;
}

}  // namespace lx
