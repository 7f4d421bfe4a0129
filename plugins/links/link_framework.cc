/*
 * Connects this link module to a manager library and passes calls both ways. QMXLINK_Initialize
 * finds the library from registry and profile settings, calls its gate, copies the service table
 * it answers with and attaches; QMXLINK_Uninitialize undoes this. The single LinkState holds the
 * handle, library and table that the other functions use. Calls such as QMXLINK_Send go to the
 * manager through the copied table and need a bound link, while the ForwardHostCall functions go
 * to the host's entries and need only a table.
 */
#include "link_framework.h"

#include <algorithm>

#include "platform/dynamic_library.h"
#include "platform/message_box.h"
#include "platform/profile_ini.h"
#include "platform/resource_strings.h"
#include "platform/system_info.h"
#include "platform/unicode_text.h"
#include "reg_section.h"
#include "system_services.h"

namespace {

struct LinkState {
  intptr_t link = 0;         // the handle the gate filled
  void* manager = nullptr;   // the manager library while bound
  bool bound = false;        // attach accepted
  LinkServiceTable table{};  // the copy; size 0 when none
};

// One state serves the whole module; it is made at the first call, so it does not depend on the
// order in which globals are set up.
LinkState& state() {
  static LinkState s;
  return s;
}

constexpr uint32_t kBoxStyle = lx::MB_TASKMODAL | lx::MB_ICONERROR;
constexpr int32_t kProfileUnits = 250;

std::u16string vendorKey(const char16_t* root, const char16_t* rest) { return std::u16string(root) + u"\\" + rest; }

// The manager's (or the probe library's) path: only an absolute folder and a
// bare file name make one, so nothing else decides what gets loaded.
std::string libraryInFolder(const std::u16string& folder, const std::u16string& name) {
  // An empty result stands for "no path" and is tested by the callers before anything is opened.
  // For folder "/opt/x" a slash is added; "/opt/x/" keeps its own.
  if (folder.empty() || folder[0] != u'/' || name.empty() || name.find(u'/') != std::u16string::npos)
    return std::string();
  std::string path = lx::utf16ToUtf8(folder);
  if (path.back() != '/') path += '/';
  return path + lx::libraryFileName(lx::utf16ToUtf8(name));
}

// The utilities folder of the legacy options file named in WIN.INI; a name
// without a folder lies beside WIN.INI.
std::u16string legacyOptionsFolder() {
  char file[kProfileUnits], folder[kProfileUnits];
  if (!lx::profileStringToBuffer(lx::winIniPath(), "VexMate", "OptionsFile", "", file, sizeof file))
    return std::u16string();
  std::string path = file;
  // A relative name such as "opts.ini" is looked for in the registry folder.
  if (path[0] != '/') path = lx::registryFolder() + "/" + path;
  lx::profileStringToBuffer(path, "Directories", "VexUtilities", "", folder, sizeof folder);
  return lx::utf8ToUtf16(folder);
}

constexpr const char16_t* kDirectoriesKey = u"Quillmark\\Directories";

std::string managerPath() {
  const char16_t* dllName = u"Quillmark\\VexLink32DllName";
  std::u16string folder = HostUtilitiesFolder();
  std::u16string name;
  std::string probe = libraryInFolder(folder, u"xvexutil.dll");
  void* probeLibrary = probe.empty() ? nullptr : lx::openLibrary(probe.c_str(), nullptr);
  // The probe is opened only to learn whether it loads, and is closed at once. Success selects the
  // current vendor's settings; failure selects the legacy folder and the legacy library name
  // together, so the two sets are never mixed.
  if (probeLibrary) {
    lx::closeLibrary(probeLibrary);
    name = ReadRegString(lx::HKEY_CURRENT_USER, vendorKey(kCurrentVendorRoot, dllName), u"VexLink32DllName", u"");
  } else {
    folder = ReadRegString(lx::HKEY_LOCAL_MACHINE, vendorKey(kLegacyVendorRoot, kDirectoriesKey), u"VexUtilities", u"");
    // The registry goes first; the options file is asked only when that gives nothing.
    if (folder.empty()) folder = legacyOptionsFolder();
    name = ReadRegString(lx::HKEY_CURRENT_USER, vendorKey(kLegacyVendorRoot, dllName), u"VexLink32DllName", u"");
  }
  return libraryInFolder(folder, name);
}

void copyTable(const LinkServiceTable& reply, LinkServiceTable* copy) {
  // Limits the copy to what this module's table can hold, even when the manager's is larger.
  int32_t copied = std::min(reply.size, kMaxServiceTable);
  *copy = LinkServiceTable{};
  // Every header field lies below the smallest table that binds.
  copy->host = reply.host;
  copy->currentLink = reply.currentLink;
  copy->enter = reply.enter;
  copy->leave = reply.leave;
  copy->enter2 = reply.enter2;
  copy->leave2 = reply.leave2;
  copy->attach = reply.attach;
  copy->detach = reply.detach;
  copy->getCaps = reply.getCaps;
  copy->send = reply.send;
  copy->get = reply.get;
  copy->setup = reply.setup;
  // A service is copied only when its 4 offset steps lie wholly inside the size. With copied at
  // kFirstService + 10, two services are taken and the last 2 are left; services beyond stay as
  // the cleared table has them.
  for (int32_t p = kFirstService; p + 4 <= copied; p += 4)
    copy->services[serviceIndex(p)] = reply.services[serviceIndex(p)];
  copy->size = copied;
}

// Clearing the table also stops the forwarders, which look at its host pointer and not at the
// bound flag.
void unbind() {
  LinkState& s = state();
  s.table = LinkServiceTable{};
  s.link = 0;
  s.manager = nullptr;
  s.bound = false;
}

void showLoadFailure() {
  lx::showMessageBox("Link module " + LinkModuleFileName() + " cannot locate or load Quillmark module VEXLINK3.DLL",
                     "Quillmark application link load failure", kBoxStyle);
}

// Calls host entry K + 1, so forward<1> uses entries[2]. The entry is cast to a function of
// exactly the arguments given, so each forwarder's parameter list must match its host entry. The
// result is 0 when there is no host table or the entry is null.
template <int K, class... A>
intptr_t forward(A... args) {
  const LinkServiceTable& t = state().table;
  if (!t.host || !t.host->entries[K + 1]) return 0;
  // Must be set before the call, so that the manager's slot names this link while the host entry
  // runs.
  if (t.currentLink) *t.currentLink = state().link;
  return reinterpret_cast<intptr_t (*)(A...)>(t.host->entries[K + 1])(args...);
}

}  // namespace

std::u16string HostUtilitiesFolder() {
  return ReadRegString(lx::HKEY_LOCAL_MACHINE, vendorKey(kCurrentVendorRoot, kDirectoriesKey), u"VexUtilities", u"");
}

// The address of a function in this module is what identifies the module.
lx::HINSTANCE LinkModuleInstance() { return lx::moduleInstanceOf(reinterpret_cast<const void*>(&QMXLINK_Initialize)); }

std::string LinkModuleFileName() {
  std::string path;
  if (!lx::modulePathOf(reinterpret_cast<const void*>(&QMXLINK_Initialize), &path)) return "";
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole text is kept.
  return path.substr(path.find_last_of('/') + 1);
}

// The reference stays valid for the module's life, but what it shows changes with binding and
// unbinding.
const LinkServiceTable& LinkTable() { return state().table; }
intptr_t LinkHandle() { return state().link; }
bool LinkIsBound() { return state().bound; }
void* LinkManagerModule() { return state().manager; }

int32_t QMXLINK_CheckPresence() { return 0; }

int32_t QMXLINK_Initialize() {
  std::string path = managerPath();
  void* manager = path.empty() ? nullptr : lx::openLibrary(path.c_str(), nullptr);
  auto gate = reinterpret_cast<LinkGateFn>(lx::librarySymbol(manager, "VexLink_Entry_Gate"));
  // 2 stands for a manager that cannot be found or used, and is the result that brings up the
  // message box.
  int32_t result = 2;
  if (gate) {
    // The thunks and the registration are locals, so pointers to them are good only until this
    // block ends. The forwarders stand in the order of their numbers.
    LinkThunkBlock thunks = {kThunkVersion,
                             static_cast<int32_t>(sizeof(LinkThunkBlock)),
                             {reinterpret_cast<void*>(&ForwardHostCall1), reinterpret_cast<void*>(&ForwardHostCall2),
                              reinterpret_cast<void*>(&ForwardHostCall3), reinterpret_cast<void*>(&ForwardHostCall4),
                              reinterpret_cast<void*>(&ForwardHostCall5), reinterpret_cast<void*>(&ForwardHostCall6),
                              reinterpret_cast<void*>(&ForwardHostCall7), reinterpret_cast<void*>(&ForwardHostCall8),
                              reinterpret_cast<void*>(&ForwardHostCall9)}};
    LinkRegistration registration = {kLinkVersion, static_cast<int32_t>(sizeof(LinkRegistration)), &thunks, 0,
                                     LinkModuleCallbacks()};
    LinkServiceTable* reply = nullptr;
    intptr_t link = 0;
    result = gate(LinkModuleInstance(), &registration, &reply, &link);
    if (result == 0) {
      // The gate's success is not enough: a missing or too small table counts as a load failure.
      result = 2;
      if (reply && reply->size >= kMinServiceTable) {
        LinkState& s = state();
        // Table and link are stored before attach is called, so host calls forwarded during attach
        // already work.
        copyTable(*reply, &s.table);
        s.link = link;
        int32_t attached = s.table.attach ? s.table.attach(link) : 2;
        if (attached == 0) {
          s.manager = manager;
          s.bound = true;
          return 0;
        }
        result = attached;
        // A refused attach is still followed by detach, and then the state is cleared. If attach
        // answers 5, the library is closed and 5 is returned without a message box.
        if (s.table.detach) s.table.detach(link);
        unbind();
      }
    }
  }
  // Reached on failure only; a bound manager stays open until QMXLINK_Uninitialize.
  lx::closeLibrary(manager);
  if (result == 2) showLoadFailure();
  return result;
}

int32_t QMXLINK_Uninitialize() {
  LinkState& s = state();
  // A second call, or one after a failed start, ends here and does nothing.
  if (!s.bound) return 0;
  int32_t result = s.table.detach ? s.table.detach(s.link) : 0;
  // The library is closed after detach, whose code may lie in it, and before unbind, which forgets
  // the handle. The state is cleared whatever detach answered.
  lx::closeLibrary(s.manager);
  unbind();
  return result;
}

// Like the three functions after it, puts the stored link in front of the caller's arguments and
// hands back the manager's answer; 2 means not bound or no such entry in the table.
int32_t QMXLINK_GetCaps(intptr_t a, intptr_t b, intptr_t c) {
  const LinkState& s = state();
  return s.bound && s.table.getCaps ? s.table.getCaps(s.link, a, b, c) : 2;
}

int32_t QMXLINK_Send(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g) {
  const LinkState& s = state();
  return s.bound && s.table.send ? s.table.send(s.link, a, b, c, d, e, f, g) : 2;
}

int32_t QMXLINK_Get(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
  const LinkState& s = state();
  return s.bound && s.table.get ? s.table.get(s.link, a, b, c, d, e) : 2;
}

int32_t QMXLINK_Setup(intptr_t a, intptr_t b) {
  const LinkState& s = state();
  return s.bound && s.table.setup ? s.table.setup(s.link, a, b) : 2;
}

// These functions are given to the manager in the thunk block. They take no link argument, because
// forward supplies the link through the current-link slot.
intptr_t ForwardHostCall1(intptr_t a) { return forward<1>(a); }
intptr_t ForwardHostCall2(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return forward<2>(a, b, c, d); }
intptr_t ForwardHostCall3(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) {
  return forward<3>(a, b, c, d, e);
}
intptr_t ForwardHostCall4(intptr_t a, intptr_t b) { return forward<4>(a, b); }
intptr_t ForwardHostCall5(intptr_t a, intptr_t b) { return forward<5>(a, b); }
intptr_t ForwardHostCall6(intptr_t a, intptr_t b) { return forward<6>(a, b); }
intptr_t ForwardHostCall7(intptr_t a, intptr_t b) { return forward<7>(a, b); }
intptr_t ForwardHostCall8(intptr_t a, intptr_t b) { return forward<8>(a, b); }
// The highest number, so it reads entries[10] of the host's table.
intptr_t ForwardHostCall9(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g) {
  return forward<9>(a, b, c, d, e, f, g);
}
