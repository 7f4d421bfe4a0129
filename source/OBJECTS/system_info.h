// Texts of what the operating system says about itself: an error code's
// text, the one-line system name and version, the multi-line description with
// the memory figures, and the engine library's own path.
#pragma once

#include <cstdint>
#include <string>

class XString;

// Empties s, then "[0x<code in hex>] " and the system's text for the code in
// double quotes (an empty pair for a code the system does not know). The
// code is the engine's (File::lastError, platform/os_file.h); convert an
// errno with lx::win32ErrorFromErrno first. s is left with radix 16.
void systemErrorText(XString& s, int32_t code);

// Append the one-line system description, the description with the memory
// figures (grouped with the engine's thousands separator), and the engine
// library's own path. Clipped like every append.
void osDescription(XString& s);
void systemDescription(XString& s);
void getModulePath(XString& s);

namespace lx {

// "<name> version <major>.<minor> (Build <build & 0xffff>)" and
// " [<version text>]" when that text is not blank.
std::string osDescriptionText();

// The OS line, a line feed, then "Win32 Memory Information" and its seven
// figure lines, each ending in a line feed; figures grouped with the engine's
// thousands separator.
std::string systemDescriptionText();

// The file path of the engine library (or the program it is linked into).
std::string modulePathText();

}  // namespace lx
