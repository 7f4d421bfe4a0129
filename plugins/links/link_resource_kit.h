// How a link module answers the host's questions about its look: its
// display name, its settings dialog and its icons, all resources of the
// module (or of an override module). Also the host-name lookup and a dialog
// procedure that ends on a button.
#pragma once

#include <cstdint>

#include "platform/dialog_window.h"
#include "platform/gdi_objects.h"
#include "platform/module_resources.h"

// The host's "what" codes.
constexpr int32_t kQueryDisplayName = 4;
constexpr int32_t kQueryDialogId = 256;
constexpr int32_t kQuerySmallIcon = 2048;  // 16 pixels
constexpr int32_t kQueryLargeIcon = 4096;  // 32 pixels

constexpr int32_t kDisplayNameUnits = 70;
constexpr int32_t kNoHostName = 0x7FFF;

// Sets the module's instance and clears the override.
void SetResourceInstance(lx::HINSTANCE instance);
void SetResourceInstances(lx::HINSTANCE instance, lx::HINSTANCE override);
// The instance resources are loaded from: the override when set.
lx::HINSTANCE ResourceInstance();
// Nothing is held that needs releasing.
void LinkKitTerm();

// The icon size of a query (16 or 32), 0 for another query.
int32_t IconSizeOfQuery(int32_t query);

// 4: the display name (70 units) into the kit's buffer, whose address goes
// to *out when the text exists; 256: *out = dialogId; 2048 and 4096: *out =
// LoadSizedIcon. These answer 1; other queries 0 and leave *out.
int32_t AnswerStandardQuery(intptr_t* out, int32_t query, uint32_t stringId, uint32_t iconId, uint32_t dialogId);

// Icon iconId at the query's size; one that is larger is copied down to it.
// Null for other queries or a missing icon. The caller destroys it.
lx::HICON LoadSizedIcon(int32_t query, uint32_t iconId);

// The icon itself when it is no larger than size, else a copy scaled down
// to size (the larger one is destroyed).
lx::HICON FitIconToSize(lx::HICON icon, int32_t size);

// The index 1..53 whose HostGetNameByIndex text equals text; kNoHostName for
// none and for an empty or null text.
int32_t FindHostNameIndex(const char16_t* text);

// Ends its dialog with the button's id on IDCANCEL, IDYES or IDNO (answering
// 1); answers 1 to WM_INITDIALOG; 0 to anything else.
intptr_t EndOnButtonDlgProc(lx::HWND dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
