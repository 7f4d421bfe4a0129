// libPennon.so: the publisher's texts and dialog templates by number, from
// Pennon.txt through the resource step. It exports
//
//   int32_t LoadResourceString(uint32_t id, char16_t* buffer, int32_t size);
//   int32_t LoadResourceTemplate(uint32_t id, char16_t* buffer, int32_t size);
//
// each copying at most size - 1 units and a null and answering the units
// copied, 0 when it has no such entry. A template goes out as text, one line
// per entry: "dialog<TAB>ID<TAB>CAPTION", then "KIND<TAB>ID<TAB>TEXT" for each
// control (publishing/ui/dialog_template.h reads it).
#include <cstdint>
#include <string>

#include "platform/module_resources.h"

namespace {

lx::HINSTANCE self() { return lx::moduleInstanceOf(reinterpret_cast<const void*>(&self)); }

std::u16string number(int64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string templateText(const lx::ResourceDialog& dialog) {
  std::u16string text = u"dialog\t" + number(dialog.id) + u"\t" + dialog.caption + u"\n";
  for (uint32_t i = 0; i < dialog.controlCount; ++i) {
    const lx::ResourceControl& c = dialog.controls[i];
    std::string kind = c.kind;
    text += std::u16string(kind.begin(), kind.end()) + u"\t" + number(c.id) + u"\t" + c.text + u"\n";
  }
  return text;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t LoadResourceString(uint32_t id, char16_t* buffer,
                                                                             int32_t size) {
  return lx::LoadStringW(self(), id, buffer, size);
}

extern "C" __attribute__((visibility("default"))) int32_t LoadResourceTemplate(uint32_t id, char16_t* buffer,
                                                                               int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const lx::ResourceDialog* dialog = lx::findDialogResource(self(), id);
  if (!dialog) return 0;
  const std::u16string text = templateText(*dialog);
  int32_t n = 0;
  for (; n < size - 1 && n < static_cast<int32_t>(text.size()); ++n) buffer[n] = text[n];
  buffer[n] = 0;
  return n;
}
