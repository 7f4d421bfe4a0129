/*
 * Builds readable texts about the system from the platform layer's figures and appends them to the
 * engine's strings. The functions in lx assemble a std::string, and the global ones pass it on to
 * an XString. osDescription, systemDescription and getModulePath keep what the string already
 * holds, while systemErrorText empties it first.
 */
#include "OBJECTS/system_info.h"

#include <cstdio>

#include "OBJECTS/text_utils.h"
#include "OBJECTS/xstring.h"
#include "platform/os_file.h"
#include "platform/system_info.h"

namespace lx {
namespace {

// Memory figures exceed 32 bits, so they are grouped here rather than
// through the 32-bit numeric appends of the strings.
std::string grouped(uint64_t v, char sep) {
  std::string digits = std::to_string(v), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits left are a multiple of three: 1234567 gets one before 2
    // and before 5. The test of i keeps one from leading 123456.
    if (i && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string osDescriptionText() {
  OsVersion v = osVersion();
  std::string s = v.name.empty() ? "Unknown system" : v.name;
  // Only the low 16 bits of the build number are shown, so 70000 would read 4464.
  s += " version " + std::to_string(v.major) + "." + std::to_string(v.minor) + " (Build " +
       std::to_string(v.build & 0xFFFF) + ")";
  if (!isBlank(v.servicePack.c_str())) s += " [" + v.servicePack + "]";
  return s;
}

std::string systemDescriptionText() {
  // Read once, so all figures in one text are grouped alike.
  const char sep = thousandsSeparator();
  MemoryFigures m = memoryFigures();
  std::string s = osDescriptionText() + "\n";
  s += "Win32 Memory Information\n";
  s += "    Memory Load: " + grouped(m.load, sep) + "\n";
  s += "    Total Physical Memory: " + grouped(m.totalPhysical, sep) + "\n";
  s += "    Available Physical Memory: " + grouped(m.availablePhysical, sep) + "\n";
  s += "    Page File Size: " + grouped(m.totalPageFile, sep) + "\n";
  s += "    Available Page File Space: " + grouped(m.availablePageFile, sep) + "\n";
  s += "    Total Virtual Address Space: " + grouped(m.totalVirtual, sep) + "\n";
  s += "    Available Virtual Address Space: " + grouped(m.availableVirtual, sep) + "\n";
  return s;
}

std::string modulePathText() {
  std::string path;
  // The function passes its own address, so the path found is that of the module containing this
  // code, be it a library or the program.
  modulePathOf(reinterpret_cast<const void*>(&modulePathText), &path);
  return path;
}

}  // namespace lx

void systemErrorText(XString& s, int32_t code) {
  s.clear();
  s.setDecimal();
  s.appendText("[0x");
  // Must come before appendLong so that the code appears in hex: 1450 becomes 5aa.
  s.setHex();
  s.appendLong(code);
  s.appendText("] \"");
  const int err = lx::errnoFromWin32Error(code);
  // An errno of 0 means the code has no counterpart, and the quotes stay empty.
  if (err != 0) s.appendText(lx::systemErrorMessage(err).c_str());
  // Trims the message's trailing blanks before the closing quote is added. With no message the
  // text ends in the opening quote, so nothing is removed.
  s.trimRight();
  s.appendChar('"');
}

void osDescription(XString& s) { s.appendText(lx::osDescriptionText().c_str()); }

void systemDescription(XString& s) { s.appendText(lx::systemDescriptionText().c_str()); }

void getModulePath(XString& s) { s.appendText(lx::modulePathText().c_str()); }
