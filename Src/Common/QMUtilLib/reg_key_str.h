// A REG_SZ value (REG_EXPAND_SZ is read too) with a default text.
#pragma once

#include <string>

#include "reg_value.h"

class RegKeySTR : public RegValue {
 public:
  RegKeySTR(RegRoot root, const std::u16string& keyPath, const std::u16string& name, const std::u16string& def);
  RegKeySTR(RegSection section, const std::u16string& name, const std::u16string& def);
  RegKeySTR(const RegKeySTR& other) = default;

  // The text, owned by the object; when the value cannot be loaded, the
  // default, written back. A stored text that does not end in a null unit is
  // taken as far as its stored length goes and shown in a box (code 24),
  // except one that begins "Microsoft Outlook", which reads as that name.
  const char16_t* Get();
  // Stores the text with its null (2 x length + 2 bytes).
  void Set(const std::u16string& text);
  const std::u16string& Default() const { return default_; }

 private:
  std::u16string default_;  // answered and written back when the value is missing
  std::u16string text_;     // what Get answered last
};
