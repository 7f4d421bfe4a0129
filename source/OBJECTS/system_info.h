// Texts of what the operating system says about itself: an error code's
// text, the one-line system name and version, the multi-line description with
// the memory figures, and the engine library's own path.
#pragma once

#include <cstdint>
#include <string>

namespace lx {

// "<name> version <major>.<minor> (Build <build & 0xffff>)" and
// " [<version text>]" when that text is not blank.
std::string osDescriptionText();

// The OS line, a line feed, then "Win32 Memory Information" and its seven
// figure lines, each ending in a line feed; figures grouped with sep.
std::string systemDescriptionText(char thousandsSeparator);

// The file path of the engine library (or the program it is linked into).
std::string modulePathText();

}  // namespace lx
