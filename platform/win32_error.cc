/*
 * Keeps a last-error code for each thread and turns codes into texts. The two parts are
 * independent: win32ErrorText takes its code as an argument and neither reads nor changes the
 * stored one, so looking up a text does not lose the error. A stored code stays until the same
 * thread sets another; reading does not clear it.
 */
#include "platform/win32_error.h"

namespace lx {
namespace {

// One copy per thread, 0 until the thread's first setLastError, so a failure in one thread does
// not overwrite the code another is about to read.
thread_local uint32_t tLastError = 0;

struct ErrorText {
  uint32_t code;
  const char* text;
};

// The search does not depend on the order of the rows. Inserts stay as they are: code 193 gives a
// text that still holds %1.
constexpr ErrorText kTexts[] = {
    {0, "The operation succeeded."},
    {2, "The file could not be found."},
    {3, "The path could not be found."},
    {4, "Too many files are open."},
    {5, "Access was denied."},
    {6, "The handle is not valid."},
    {8, "There is not enough memory for this operation."},
    {15, "The drive could not be found."},
    {24, "The length of the data is not the length it should have."},
    {31, "A device attached to the system is not working."},
    {32, "The file is in use by another process."},
    {53, "The network path could not be found."},
    {67, "The network name could not be found."},
    {80, "The file already exists."},
    {87, "A parameter is not valid."},
    {112, "There is not enough space on the disk."},
    {123, "The file name, folder name or volume label is not valid."},
    {161, "The path name is not valid."},
    {183, "A file or folder of that name already exists."},
    {193, "%1 is not a library or program that can be loaded."},
    {206, "The file name or the path is too long."},
    {234, "More data is available than the buffer holds."},
    {259, "There are no more items."},
    {1015, "A registry file is damaged and could not be read."},
    {1018, "The registry key was deleted while it was open."},
    {1629, "The data is not of the type expected."},
    {12002, "The request to the server timed out."},
    {12003, "The server answered with an error."},
    {12007, "The server name could not be resolved."},
    {12017, "The operation was cancelled."},
    {12029, "A connection with the server could not be made."},
    {12030, "The connection with the server was ended."},
};

}  // namespace

void setLastError(uint32_t code) { tLastError = code; }
uint32_t getLastError() { return tLastError; }

std::string win32ErrorText(uint32_t code) {
  for (const ErrorText& e : kTexts)
    if (e.code == code) return e.text;
  return std::string();
}

}  // namespace lx
