/*
 * Asks xdg-mime for a file's type and then for that type's handler, and starts programs as
 * detached processes from argument lists, with paths and targets turned from UTF-16 into UTF-8
 * first.
 */
#include "publishing/launcher.h"

#include "platform/process_spawn.h"
#include "platform/unicode_text.h"

namespace {

// The first line of a program's output, without its line end.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

bool DesktopLauncher::HasProgramFor(const std::u16string& localPath) {
  std::string type, program;
  if (lx::runProcessOutput({"xdg-mime", "query", "filetype", lx::utf16ToUtf8(localPath)}, &type) != 0) return false;
  type = firstLine(type);
  // xdg-mime can end with status 0 and still print nothing, so an empty answer also counts as
  // unknown.
  if (type.empty()) return false;
  if (lx::runProcessOutput({"xdg-mime", "query", "default", type}, &program) != 0) return false;
  return !firstLine(program).empty();
}

bool DesktopLauncher::Open(const std::u16string& target) {
  return !target.empty() && lx::spawnDetached({"xdg-open", lx::utf16ToUtf8(target)});
}

bool DesktopLauncher::Start(const std::u16string& program, const std::u16string& argument) {
  return !program.empty() && lx::spawnDetached({lx::utf16ToUtf8(program), lx::utf16ToUtf8(argument)});
}
