// The fake link manager: see fake_link_manager.h.
#include "links/fake_link_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link_services.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Item {
  int32_t type;
  std::u16string path;
};

// One instance holds everything the exported steering functions, the gate and the service handlers
// share. Nothing in it is locked, so calls into the fake must not overlap.
struct Fake {
  FakeLinkConfig config;
  std::vector<FakeLinkCall> calls;
  std::map<int32_t, Item> items;            // by the item's first word
  std::map<int32_t, std::u16string> names;  // by index
  bool hasRegText = false;
  std::u16string regText;
  LinkRegistration registration{};
  LinkThunkBlock thunks{};
  lx::HINSTANCE instance = nullptr;
  intptr_t currentLink = 0;
  // Raised before each enter answer, so the first cookie is 1. Configure leaves it alone, so
  // cookies do not repeat between configurations.
  intptr_t cookies = 0;
  std::set<void*> blocks;  // host memory given out
  struct {
    LinkServiceTable table;
    void* beyond[16];  // room for tables past 540 bytes
  } offered{};
  HostInterfaceBlock host{};

  // Clearing the set after the frees keeps a later Configure or the destructor from freeing the
  // same block twice.
  void freeBlocks() {
    for (void* b : blocks) free(b);
    blocks.clear();
  }
  ~Fake() { freeBlocks(); }
};

Fake& fake() {
  static Fake f;
  return f;
}

// Every argument is stored as one word. Signed values are sign-extended and unsigned ones
// zero-extended: an int32_t of -1 is recorded as -1, a uint32_t of 0xFFFFFFFF as 4294967295.
intptr_t word(intptr_t v) { return v; }
intptr_t word(int32_t v) { return v; }
intptr_t word(uint32_t v) { return v; }
intptr_t word(const void* p) { return reinterpret_cast<intptr_t>(p); }
intptr_t word(lx::HKEY k) { return reinterpret_cast<intptr_t>(k); }

// Gathers one call: construct it with the code, add the arguments in order, then finish through
// done, which appends a copy to the log. A path that skips done leaves no record.
struct Recorder {
  FakeLinkCall call{};
  Recorder(int32_t what, intptr_t link) {
    call.what = what;
    call.link = link;
  }
  template <class T>
  void add(T v) {
    // Arguments past the sixteenth are dropped, which keeps both the array and count within
    // bounds.
    if (call.count < 16) call.args[call.count++] = word(v);
  }
  void add(HostItemRef item) {
    add(item.a);
    add(item.b);
    add(item.c);
  }
  template <class R>
  R done(R answer) {
    call.answer = word(answer);
    fake().calls.push_back(call);
    return answer;
  }
  HostItemRef done(HostItemRef answer) {
    call.answer = answer.a;
    fake().calls.push_back(call);
    return answer;
  }
  void done() { fake().calls.push_back(call); }
};

// An answer of the fake's own: different for every call and argument.
intptr_t answerFor(int32_t what, const FakeLinkCall& call) {
  // With nothing logged yet, code 8 and the single argument 5 give 8 * 1009 = 8072, then 8072 * 31
  // + 5 = 250237. The running call is logged only by done, so the log size added here counts
  // earlier calls; repeating the call at once gives 250238. The mask keeps the answer non-negative
  // and within 30 bits, so narrowing it to int32_t loses nothing.
  intptr_t sum = what * 1009;
  for (int32_t i = 0; i < call.count; ++i) sum = sum * 31 + call.args[i];
  return (sum + static_cast<intptr_t>(fake().calls.size())) & 0x3FFFFFFF;
}

template <int32_t P, class Signature>
struct Service;
// Splits a service's signature into result and arguments, so that call has exactly the type the
// client calls through. P serves as both the layout position and the recorded code.
template <int32_t P, class R, class... A>
struct Service<P, R(A...)> {
  static R call(A... args) {
    Recorder r(P, 0);
    (r.add(args), ...);
    if constexpr (std::is_void_v<R>) {
      r.done();
    } else if constexpr (std::is_same_v<R, HostItemRef>) {
      return r.done(HostItemRef{P, static_cast<int32_t>(answerFor(P, r.call)), 7});
    } else if constexpr (std::is_pointer_v<R>) {
      // A made-up number in pointer form: a test can compare it, but nobody may dereference it.
      return r.done(reinterpret_cast<R>(answerFor(P, r.call)));
    } else {
      return r.done(static_cast<R>(answerFor(P, r.call)));
    }
  }
};

// Only the first word selects the item; the other two are recorded by callers but not compared.
// The result stays valid until Configure clears the map.
const Item* itemOf(HostItemRef item) {
  auto it = fake().items.find(item.a);
  return it == fake().items.end() ? nullptr : &it->second;
}

int32_t checkVersion(int32_t version) {
  Recorder r(kHostCheckVersion, 0);
  r.add(version);
  return r.done(fake().config.acceptVersion && version == kLinkVersion ? 1 : 0);
}
int32_t registerLink(void* settings) {
  Recorder r(kHostRegisterLink, 0);
  r.add(settings);
  return r.done(fake().config.linkId);
}
int32_t unregisterLink(int32_t id) {
  Recorder r(kHostUnregisterLink, 0);
  r.add(id);
  return r.done(1);
}
void* mainWindow() {
  Recorder r(kHostGetMainWindow, 0);
  return r.done(static_cast<void*>(&fake().host));
}
int32_t itemType(HostItemRef item) {
  Recorder r(kHostGetItemType, 0);
  r.add(item);
  const Item* i = itemOf(item);
  return r.done(i ? i->type : 0);
}
const char16_t* nameByIndex(int32_t index) {
  Recorder r(kHostGetNameByIndex, 0);
  r.add(index);
  auto it = fake().names.find(index);
  // The text belongs to the map: it lasts until the same index is named again or Configure runs.
  return r.done(it == fake().names.end() ? static_cast<const char16_t*>(nullptr) : it->second.c_str());
}
void* give(int32_t what, uint32_t size, bool works) {
  Recorder r(what, 0);
  r.add(size);
  // A size of 0 still allocates one byte, so a null answer means failure. The memory is zeroed,
  // and a failed request is recorded too, with answer 0.
  void* block = works ? calloc(1, size ? size : 1) : nullptr;
  if (block) fake().blocks.insert(block);
  return r.done(block);
}
void takeBack(int32_t what, void* block) {
  Recorder r(what, 0);
  r.add(block);
  // Only a block still in the set is freed; null, an unknown pointer or a second return is just
  // recorded. Both allocator pairs share the set, so the recorded code is what tells which
  // function took a block back.
  if (fake().blocks.erase(block)) free(block);
  r.done();
}
void* memAlloc(uint32_t size) { return give(kHostMemAlloc, size, true); }
void memFree(void* block) { takeBack(kHostMemFree, block); }
void* hostAlloc(uint32_t size) { return give(kHostAlloc, size, fake().config.allocWorks != 0); }
void hostFree(void* block) { takeBack(kHostFree, block); }
int32_t readRegString(lx::HKEY root, const char16_t* key, const char16_t* value, char16_t* buffer, int32_t size) {
  Recorder r(kHostReadRegString, 0);
  r.add(root);
  r.add(key);
  r.add(value);
  r.add(buffer);
  r.add(size);
  // size counts UTF-16 units including the terminator, and must be positive before the subtraction
  // below. "abcdef" with size 4 stores "abc" and a null and still answers 1; a refusal answers 0
  // and leaves the buffer untouched.
  if (!fake().hasRegText || !buffer || size <= 0) return r.done(0);
  size_t n = std::min(fake().regText.size(), static_cast<size_t>(size - 1));
  fake().regText.copy(buffer, n);
  buffer[n] = 0;
  return r.done(1);
}
const char16_t* itemPath(HostItemRef item) {
  Recorder r(kHostGetItemPath, 0);
  r.add(item);
  const Item* i = itemOf(item);
  return r.done(i ? i->path.c_str() : static_cast<const char16_t*>(nullptr));
}

template <int32_t P>
void* serviceAt() {
  // Positions without a handler here get the recording Service. The default branch is compiled for
  // every P, so ServiceSignature needs an entry even for the positions handled above it.
  switch (P) {
    case kHostCheckVersion: return reinterpret_cast<void*>(&checkVersion);
    case kHostRegisterLink: return reinterpret_cast<void*>(&registerLink);
    case kHostUnregisterLink: return reinterpret_cast<void*>(&unregisterLink);
    case kHostGetMainWindow: return reinterpret_cast<void*>(&mainWindow);
    case kHostGetItemType: return reinterpret_cast<void*>(&itemType);
    case kHostGetNameByIndex: return reinterpret_cast<void*>(&nameByIndex);
    case kHostMemAlloc: return reinterpret_cast<void*>(&memAlloc);
    case kHostMemFree: return reinterpret_cast<void*>(&memFree);
    case kHostAlloc: return reinterpret_cast<void*>(&hostAlloc);
    case kHostFree: return reinterpret_cast<void*>(&hostFree);
    case kHostReadRegString: return reinterpret_cast<void*>(&readRegString);
    case kHostGetItemPath: return reinterpret_cast<void*>(&itemPath);
    default: return reinterpret_cast<void*>(&Service<P, typename ServiceSignature<P>::type>::call);
  }
}

template <size_t... I>
void fillServices(LinkServiceTable* table, int32_t size, std::index_sequence<I...>) {
  ((table->services[I] = kFirstService + 4 * static_cast<int32_t>(I) + 4 <= size
                             ? serviceAt<kFirstService + 4 * static_cast<int32_t>(I)>()
                             : nullptr),
   ...);
}

intptr_t enter(intptr_t link, int32_t what) {
  Recorder r(what, link);
  return r.done(++fake().cookies);
}
void leave(intptr_t link, intptr_t cookie, int32_t what) {
  Recorder r(what, link);
  r.add(cookie);
  r.done();
}

template <int32_t What, class... A>
int32_t tableCall(intptr_t link, A... args) {
  Recorder r(What, link);
  (r.add(args), ...);
  // Attach and detach answer what the test configured; the other table functions get a computed
  // answer.
  int32_t answer = What == kFakeAttach   ? fake().config.attachResult
                   : What == kFakeDetach ? fake().config.detachResult
                                         : static_cast<int32_t>(answerFor(What, r.call));
  return r.done(answer);
}

template <int K, class... A>
intptr_t hostEntry(A... args) {
  // Host entries take no link argument, so the record shows currentLink as it stands at the call.
  // The client can set it through the table's currentLink pointer.
  Recorder r(kFakeHostEntry + K, fake().currentLink);
  (r.add(args), ...);
  return r.done(answerFor(kFakeHostEntry + K, r.call));
}

template <int K, size_t... I>
void* hostEntryOf(std::index_sequence<I...>) {
  // Each index only contributes one intptr_t to the parameter list, so a sequence of four yields a
  // function taking four words.
  return reinterpret_cast<void*>(&hostEntry<K, decltype(word(intptr_t(I)))...>);
}

// The number of word arguments each forwarder takes, in the order fillHost places them.
constexpr size_t kForwarderWords[kForwarderCount] = {1, 4, 5, 2, 2, 2, 2, 2, 7};

template <size_t... K>
void fillHost(HostInterfaceBlock* host, std::index_sequence<K...>) {
  ((host->entries[K + 2] = hostEntryOf<static_cast<int>(K + 1)>(std::make_index_sequence<kForwarderWords[K]>())), ...);
}

// Rebuilds the table and host block in place, so a pointer obtained from the gate earlier sees the
// new contents. It must run after config is set, since tableSize decides which services are filled
// in.
void offerTable() {
  Fake& f = fake();
  f.offered = {};
  LinkServiceTable& t = f.offered.table;
  t.size = f.config.tableSize;
  t.host = &f.host;
  t.currentLink = &f.currentLink;
  t.enter = [](intptr_t link) { return enter(link, kFakeEnter); };
  t.leave = [](intptr_t link, intptr_t cookie) { leave(link, cookie, kFakeLeave); };
  t.enter2 = [](intptr_t link) { return enter(link, kFakeEnter2); };
  t.leave2 = [](intptr_t link, intptr_t cookie) { leave(link, cookie, kFakeLeave2); };
  t.attach = &tableCall<kFakeAttach>;
  t.detach = &tableCall<kFakeDetach>;
  t.getCaps = &tableCall<kFakeGetCaps, intptr_t, intptr_t, intptr_t>;
  t.send = &tableCall<kFakeSend, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t>;
  t.get = &tableCall<kFakeGet, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t>;
  t.setup = &tableCall<kFakeSetup, intptr_t, intptr_t>;
  fillServices(&t, f.config.tableSize, std::make_index_sequence<kServiceCount>());
  f.host = {};
  fillHost(&f.host, std::make_index_sequence<kForwarderCount>());
}

}  // namespace

EXPORT void FakeLinkManager_Configure(const FakeLinkConfig* config) {
  Fake& f = fake();
  f.config = *config;
  // Pointers handed out under the previous configuration become invalid here, even if the client
  // has not returned them.
  f.freeBlocks();
  f.calls.clear();
  f.items.clear();
  f.names.clear();
  f.hasRegText = false;
  f.regText.clear();
  f.registration = {};
  f.thunks = {};
  f.instance = nullptr;
  f.currentLink = 0;
  offerTable();
}

EXPORT void FakeLinkManager_SetItem(int32_t key, int32_t type, const char16_t* path) {
  fake().items[key] = Item{type, path ? path : u""};
}

EXPORT void FakeLinkManager_SetName(int32_t index, const char16_t* name) { fake().names[index] = name ? name : u""; }

EXPORT void FakeLinkManager_SetRegText(const char16_t* text) {
  // Null means there is no text and reads answer 0; an empty text is present and reads answer 1
  // with an empty string.
  fake().hasRegText = text != nullptr;
  fake().regText = text ? text : u"";
}

EXPORT int32_t FakeLinkManager_CallCount() { return static_cast<int32_t>(fake().calls.size()); }
// An index outside the log throws from at(). The pointer may go stale when the next call is
// recorded, because the vector can move its elements.
EXPORT const FakeLinkCall* FakeLinkManager_Call(int32_t index) { return &fake().calls.at(index); }
EXPORT const LinkRegistration* FakeLinkManager_Registration() { return &fake().registration; }
EXPORT const LinkThunkBlock* FakeLinkManager_Thunks() { return &fake().thunks; }
EXPORT lx::HINSTANCE FakeLinkManager_Instance() { return fake().instance; }
EXPORT int32_t FakeLinkManager_LiveBlocks() { return static_cast<int32_t>(fake().blocks.size()); }

EXPORT int32_t VexLink_Entry_Gate(lx::HINSTANCE instance, LinkRegistration* registration, LinkServiceTable** reply,
                                  intptr_t* link) {
  Fake& f = fake();
  Recorder r(kFakeGate, f.config.linkHandle);
  r.add(instance);
  f.instance = instance;
  // Both structures are copied so that they can be read after the caller's own are gone, though
  // the copied registration still points to the caller's thunk block. Without thunks, the earlier
  // copy stays.
  if (registration) {
    f.registration = *registration;
    if (registration->thunks) f.thunks = *registration->thunks;
  }
  // The outputs are filled whatever gateResult says, so a refused client receives them too.
  if (reply) *reply = &f.offered.table;
  if (link) *link = f.config.linkHandle;
  return r.done(f.config.gateResult);
}
