// The calling thread's last-error code and our own texts for the Win32 codes
// that the host's code meets, in the manner of the system's message table.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

void setLastError(uint32_t code);
uint32_t getLastError();

// The text of a code (UTF-8, no line break at its end); %1 .. %9 in it stand
// for inserts (text_format.h fills them). Empty for a code without a text.
std::string win32ErrorText(uint32_t code);

}  // namespace lx
