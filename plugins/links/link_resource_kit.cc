/*
 * Answers the host's standard questions from the resources of one module instance, and adds a name
 * lookup and a simple dialog procedure. The instance pair and the name buffer sit in one static
 * state, so an instance has to be set before queries can load from it. An icon query passes from
 * AnswerStandardQuery to LoadSizedIcon, which turns the code into a pixel size, loads the resource
 * and has FitIconToSize shrink it.
 */
#include "link_resource_kit.h"

#include <algorithm>

#include "link_services.h"
#include "platform/message_box.h"

namespace {

struct KitState {
  lx::HINSTANCE instance = nullptr;  // the module's
  lx::HINSTANCE override = nullptr;  // used instead when set
  char16_t displayName[kDisplayNameUnits] = {};
};

KitState& kit() {
  static KitState k;
  return k;
}

constexpr int32_t kHostNameCount = 53;

}  // namespace

void SetResourceInstance(lx::HINSTANCE instance) { SetResourceInstances(instance, nullptr); }

void SetResourceInstances(lx::HINSTANCE instance, lx::HINSTANCE override) {
  kit().instance = instance;
  kit().override = override;
}

lx::HINSTANCE ResourceInstance() { return kit().override ? kit().override : kit().instance; }

void LinkKitTerm() {}

int32_t IconSizeOfQuery(int32_t query) { return query == kQuerySmallIcon ? 16 : query == kQueryLargeIcon ? 32 : 0; }

int32_t AnswerStandardQuery(intptr_t* out, int32_t query, uint32_t stringId, uint32_t iconId, uint32_t dialogId) {
  switch (query) {
    case kQueryDisplayName:
      // The text stays in the shared buffer, so the address handed out remains good, but the next
      // display-name query overwrites what it shows.
      if (lx::LoadStringW(ResourceInstance(), stringId, kit().displayName, kDisplayNameUnits) > 0 && out)
        *out = reinterpret_cast<intptr_t>(kit().displayName);
      return 1;
    case kQueryDialogId:
      if (out) *out = dialogId;
      return 1;
    case kQuerySmallIcon:
    case kQueryLargeIcon:
      if (out) *out = reinterpret_cast<intptr_t>(LoadSizedIcon(query, iconId));
      return 1;
    default: return 0;
  }
}

lx::HICON FitIconToSize(lx::HICON icon, int32_t size) {
  const lx::RgbaImage* image = lx::iconImage(icon);
  if (!image || (image->width <= size && image->height <= size)) return icon;
  // The copy is made before icon is destroyed because image is read from icon. Each side is capped
  // by itself: with size 16, 48x48 becomes 16x16 and 48x10 becomes 16x10.
  lx::HICON copy =
      lx::createIcon(lx::scaleImageDown(*image, std::min(image->width, size), std::min(image->height, size)));
  lx::DestroyIcon(icon);
  return copy;
}

lx::HICON LoadSizedIcon(int32_t query, uint32_t iconId) {
  int32_t size = IconSizeOfQuery(query);
  if (!size) return nullptr;
  return FitIconToSize(lx::loadIconResource(ResourceInstance(), iconId, size), size);
}

int32_t FindHostNameIndex(const char16_t* text) {
  if (!text || !*text) return kNoHostName;
  std::u16string_view wanted(text);
  // Indices start at 1, each step is a host call, and the first exact, case-sensitive match ends
  // the search.
  for (int32_t i = 1; i <= kHostNameCount; ++i) {
    const char16_t* name = HostGetNameByIndex(i);
    if (name && wanted == name) return i;
  }
  return kNoHostName;
}

intptr_t EndOnButtonDlgProc(lx::HWND dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == lx::WM_INITDIALOG) return 1;
  if (message != lx::WM_COMMAND) return 0;
  // The low word is the button id; the high word carries the notification code.
  int32_t id = lx::LOWORD(wParam);
  if (id != lx::IDCANCEL && id != lx::IDYES && id != lx::IDNO) return 0;
  lx::EndDialog(dialog, id);
  return 1;
}
