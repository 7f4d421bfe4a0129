/*
 * Implements a link that hands the host's selected files to an e-mail client, whose path is read
 * from the registry. The host reaches it through the table from LinkModuleCallbacks. MailLinkInit
 * must succeed first: it loads the display settings into a record in host memory and registers
 * that record, which then stays in static state until MailLinkTerm unregisters and frees it.
 * Sending and commands look up the client path afresh on each call, so a changed path takes effect
 * without a new init.
 */
#include "mail_link.h"

#include <vector>

#include "link_framework.h"
#include "link_resource_kit.h"
#include "link_services.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/process_spawn.h"
#include "platform/resource_strings.h"
#include "platform/system_info.h"
#include "platform/unicode_text.h"
#include "reg_section.h"
#include "reg_setting_handles.h"

namespace {

// The record comes from HostAlloc and goes back through HostFree; settings is null before a
// successful init, after a failed one and after MailLinkTerm.
struct MailLinkState {
  LinkSettingsRecord* settings = nullptr;  // host memory, registered
  void* resources = nullptr;               // the shared resource library, when loaded
};

MailLinkState& mail() {
  static MailLinkState m;
  return m;
}

// The buffer is zeroed and twice as long as what may be read, so a value stored without a
// terminating zero still ends inside it.
constexpr size_t kClientBuffer = 512;
constexpr uint32_t kClientRead = 256;

// A DWORD setting through a handle: its value, the default written back when
// missing; false when no handle could be made.
bool readSetting(const char16_t* name, int32_t* value) {
  DwordSettingHandle* handle = CreateDwordSetting(RegRoot::RegRootUserLegacy, MailLinkSettingsKey().c_str(), name, 1);
  if (!handle) return false;
  *value = handle->Get(handle);
  handle->destroy(&handle);
  return true;
}

// When no handle can be made the value is silently not saved.
void writeSetting(const char16_t* name, int32_t value) {
  DwordSettingHandle* handle = CreateDwordSetting(RegRoot::RegRootUserLegacy, MailLinkSettingsKey().c_str(), name, 1);
  if (!handle) return;
  handle->Set(handle, value);
  handle->destroy(&handle);
}

// Clearing the pointer makes a second call harmless, as when MailLinkTerm follows a failed init.
void dropSettings() {
  MailLinkState& m = mail();
  if (m.settings) HostFree(m.settings);
  m.settings = nullptr;
}

// The client goes as its own argument vector, so no path can change what is
// run; the owner window and the verb have no meaning here.
void startClient(const std::string& client, std::vector<std::string> arguments) {
  if (client.empty()) return;
  // The program goes first, as element 0: files a and b give client, a, b.
  arguments.insert(arguments.begin(), client);
  lx::spawnDetached(arguments);
}

}  // namespace

std::u16string MailLinkSettingsKey() {
  return std::u16string(kCurrentVendorRoot) + u"\\Quillmark\\LinkSettings\\RavenpostLink";
}

std::string ReadMailClientPath() {
  lx::HKEY key = nullptr;
  if (lx::RegOpenKeyExA(lx::HKEY_CURRENT_USER, "SoftWare\\Wrenlow\\Ravenpost\\V3.1", 0, lx::KEY_QUERY_VALUE, &key) != 0)
    return std::string();
  std::vector<char> buffer(kClientBuffer, 0);
  uint32_t size = kClientRead;
  int32_t r =
      lx::RegQueryValueExA(key, "RavenpostPath", nullptr, nullptr, reinterpret_cast<uint8_t*>(buffer.data()), &size);
  lx::RegCloseKey(key);
  return r == 0 ? std::string(buffer.data()) : std::string();
}

const LinkSettingsRecord* MailLinkSettings() { return mail().settings; }

// Answers 0 on success and 2 for each failure. The client path is tested before any host call, so
// without an installed client nothing is allocated or registered.
int32_t MailLinkInit(lx::HINSTANCE instance) {
  MailLinkState& m = mail();
  if (ReadMailClientPath().empty()) return 2;
  SetResourceInstance(instance);
  if (!HostCheckVersion(kLinkVersion)) return 2;
  m.settings = static_cast<LinkSettingsRecord*>(HostAlloc(sizeof(LinkSettingsRecord)));
  if (!m.settings) return 2;
  *m.settings = LinkSettingsRecord{0, 1, 1};
  // Both values must be readable; if either has no handle, the record is released before it was
  // ever registered.
  if (!readSetting(u"DisplayIcon", &m.settings->displayIcon) ||
      !readSetting(u"DisplayConfirmation", &m.settings->displayConfirmation)) {
    dropSettings();
    return 2;
  }
  // The host gets the record's own address, so the record has to stay allocated while registered.
  // An id of 0 means refusal.
  m.settings->linkId = HostRegisterLink(m.settings);
  if (m.settings->linkId != 0) return 0;
  dropSettings();
  return 2;
}

// Opens the resource library in the module's own folder, then runs the normal init. The caller
// gets the library handle, or null, whatever init answers.
int32_t MailLinkInitWithResources(lx::HINSTANCE instance, void** resourceModule) {
  if (resourceModule) *resourceModule = nullptr;
  std::string path;
  if (lx::modulePathOf(reinterpret_cast<const void*>(&MailLinkInit), &path)) {
    // Cuts after the last slash: /a/b/link.so gives /a/b/. Without a slash, npos + 1 wraps to 0
    // and the folder part is empty.
    path = path.substr(0, path.find_last_of('/') + 1) + lx::libraryFileName("Pennon.dll");
    mail().resources = lx::openLibrary(path.c_str(), nullptr);
  }
  if (resourceModule) *resourceModule = mail().resources;
  return MailLinkInit(instance);
}

void MailLinkTerm() {
  MailLinkState& m = mail();
  // Unregistering comes first because the id is read from the record that dropSettings frees.
  if (m.settings && m.settings->linkId != 0) HostUnregisterLink(m.settings->linkId);
  dropSettings();
  LinkKitTerm();
}

int32_t MailLinkGetCaps(intptr_t, void* settings, int32_t query, intptr_t* out) {
  // The module's own query is tried once the kit has answered 0, so a value the kit stored in out
  // is never overwritten.
  if (!AnswerStandardQuery(out, query, kMailLinkNameId, kMailLinkIconGroup, kMailLinkDialog) &&
      query == kMailLinkCapsQuery && out)
    *out = 12;
  auto* record = static_cast<const LinkSettingsRecord*>(settings);
  // The capabilities are returned for every query, also an unknown one. The icon flag follows the
  // record passed in, and a null record counts as no icon.
  return record && record->displayIcon ? kMailLinkCaps | kMailLinkCapsIcon : kMailLinkCaps;
}

// Passes on the paths of the file items and skips the rest: of a file, a folder and a file, two
// paths go out. With null items or no files left, the client is still started, without arguments.
int32_t MailLinkSend(intptr_t, intptr_t, const HostItemRef* items, int32_t count) {
  std::string client = ReadMailClientPath();
  std::vector<std::string> paths;
  for (int32_t i = 0; items && i < count; ++i) {
    // If the host lacks this service the stub answers 2, not 4, so each item is skipped.
    if (HostGetItemType(items[i]) != kHostItemIsFile) continue;
    const char16_t* path = HostGetItemPath(items[i]);
    if (path) paths.push_back(lx::utf16ToUtf8(path));
  }
  startClient(client, std::move(paths));
  return 0;
}

void MailLinkCommand(intptr_t, intptr_t, const int32_t* command) {
  std::string client = ReadMailClientPath();
  // The command code is the third word of the array, so a non-null command must hold at least
  // three.
  if (command && command[2] == kMailLinkStartClient) startClient(client, {});
}

intptr_t MailLinkSettingsDlgProc(intptr_t, intptr_t, intptr_t, uint32_t message, uintptr_t wParam) {
  if (message == lx::WM_INITDIALOG) return 1;
  if (message != lx::WM_COMMAND) return 0;
  const LinkSettingsRecord* record = mail().settings;
  // OK saves the registered record's values under the names MailLinkInit reads. Any other command
  // is also answered with 1 but saves nothing.
  if (lx::LOWORD(wParam) == lx::IDOK && record) {
    writeSetting(u"DisplayIcon", record->displayIcon);
    writeSetting(u"DisplayConfirmation", record->displayConfirmation);
  }
  return 1;
}

const LinkCallbacks& LinkModuleCallbacks() {
  // The entries are positional, so their order has to match the fields of LinkCallbacks; being
  // static, the table outlives the returned reference.
  static const LinkCallbacks callbacks = {&MailLinkInit,
                                          &MailLinkTerm,
                                          &MailLinkGetCaps,
                                          &MailLinkSend,
                                          &MailLinkCommand,
                                          &MailLinkSettingsDlgProc,
                                          &MailLinkInitWithResources};
  return callbacks;
}
