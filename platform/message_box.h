// Message boxes: one sink takes the text, the caption and the style and
// answers the button pressed. Without a sink of the program's own (the
// publisher's window layer, or a test) the text goes to standard error and
// the answer is the style's default button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lx {

// Buttons (the low four bits of a style).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
// Icons.
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Default button: the first unless one of these says the second or third.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_TASKMODAL = 0x2000;

// Answers.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Texts are UTF-8.
using MessageBoxSink = std::function<int32_t(const std::string& text, const std::string& caption, uint32_t style)>;

// Installs a sink and answers the one it replaces; an empty sink brings back
// the one that writes to standard error.
MessageBoxSink setMessageBoxSink(MessageBoxSink sink);

// Shows a box through the sink and answers its button.
int32_t showMessageBox(const std::string& text, const std::string& caption, uint32_t style);

// The button a style presses by default.
int32_t defaultMessageBoxButton(uint32_t style);

// The same with UTF-16 texts (null counts as empty); owner is not used.
int32_t MessageBoxW(void* owner, const char16_t* text, const char16_t* caption, uint32_t style);

}  // namespace lx
