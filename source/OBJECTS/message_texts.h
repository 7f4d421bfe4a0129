// The engine's numbered message texts: errors, questions and information for
// the caller, report captions and labels. Engine code refers to them only by
// number; a text that begins with "$" and a kind letter carries its routing
// marker (see message_channel.h). Patterns are filled by FormatString or
// printf-style formatting, so their placeholders and widths are part of the
// contract.
#pragma once

#include <cstdint>

namespace lx {

// Highest message number that has a text; a string table must hold at least
// this many slots + 1.
inline constexpr int32_t kHighestMessageNumber = 4206;

// The compiled-in text of message n, or null when n has no text.
const char* engineMessageText(int32_t n);

}  // namespace lx
