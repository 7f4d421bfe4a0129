// What a dialog procedure of the host's code needs of a dialog window: its
// handle, the two messages every such procedure answers, and the call that
// ends a modal dialog with a result for whoever runs it.
#pragma once

#include <cstdint>

namespace lx {

struct Window;
using HWND = Window*;

constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;

// The low and high 16 bits of a message parameter.
constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

// Ends the modal dialog with result; false for a null handle.
bool EndDialog(HWND dialog, intptr_t result);

// The runner of a dialog takes its result once it has ended: true and
// *result when EndDialog was called for it since the last take.
bool takeDialogResult(HWND dialog, intptr_t* result);

}  // namespace lx
