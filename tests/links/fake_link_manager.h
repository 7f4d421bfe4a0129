// The fake link manager (fake_link_manager.cc, built as libVEXLINK3.so in
// LXTEST_LINKS_DIR): it registers a link module through its gate and offers
// a service table of the size the test sets, records every call made into
// it, and answers item types, item paths, host names and a registry text as
// told. A test loads the same file by path to steer it; the module's load
// and the test's share one copy while both hold it.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link_records.h"

struct FakeLinkConfig {
  int32_t gateResult = 0;
  int32_t attachResult = 0;
  int32_t detachResult = 0;
  int32_t tableSize = kMaxServiceTable;  // layout bytes the table offers
  intptr_t linkHandle = 0x4C4B;          // what the gate gives
  int32_t acceptVersion = 1;             // HostCheckVersion accepts 0x5000
  int32_t linkId = 31;                   // what HostRegisterLink answers
  int32_t allocWorks = 1;                // HostAlloc gives memory
};

// What was called: a service position (60..536), one of the table's own
// functions, or host interface entry k (kFakeHostEntry + k).
enum : int32_t {
  kFakeGate = 1,
  kFakeEnter = 2,
  kFakeLeave = 3,
  kFakeEnter2 = 4,
  kFakeLeave2 = 5,
  kFakeAttach = 6,
  kFakeDetach = 7,
  kFakeGetCaps = 8,
  kFakeSend = 9,
  kFakeGet = 10,
  kFakeSetup = 11,
  kFakeHostEntry = 1000,
};

struct FakeLinkCall {
  int32_t what;
  intptr_t link;  // the link argument, or the current link for a host entry
  int32_t count;  // arguments recorded (an item counts as three)
  intptr_t args[16];
  intptr_t answer;  // what was answered (an item: its first word)
};

extern "C" {
using FakeConfigureFn = void (*)(const FakeLinkConfig* config);
using FakeSetItemFn = void (*)(int32_t key, int32_t type, const char16_t* path);
using FakeSetNameFn = void (*)(int32_t index, const char16_t* name);
using FakeSetRegTextFn = void (*)(const char16_t* text);
using FakeCallCountFn = int32_t (*)();
using FakeCallFn = const FakeLinkCall* (*)(int32_t index);
using FakeRegistrationFn = const LinkRegistration* (*)();
using FakeThunksFn = const LinkThunkBlock* (*)();
using FakeInstanceFn = lx::HINSTANCE (*)();
using FakeLiveBlocksFn = int32_t (*)();
}

// The test's hold on the fake, and its steering wheel.
class FakeLinkManager {
 public:
  explicit FakeLinkManager(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
    if (!handle_) return;
    configure_ = sym<FakeConfigureFn>("FakeLinkManager_Configure");
    setItem_ = sym<FakeSetItemFn>("FakeLinkManager_SetItem");
    setName_ = sym<FakeSetNameFn>("FakeLinkManager_SetName");
    setRegText_ = sym<FakeSetRegTextFn>("FakeLinkManager_SetRegText");
    callCount_ = sym<FakeCallCountFn>("FakeLinkManager_CallCount");
    call_ = sym<FakeCallFn>("FakeLinkManager_Call");
    registration_ = sym<FakeRegistrationFn>("FakeLinkManager_Registration");
    thunks_ = sym<FakeThunksFn>("FakeLinkManager_Thunks");
    instance_ = sym<FakeInstanceFn>("FakeLinkManager_Instance");
    liveBlocks_ = sym<FakeLiveBlocksFn>("FakeLinkManager_LiveBlocks");
    configure(FakeLinkConfig{});
  }
  ~FakeLinkManager() { release(); }
  FakeLinkManager(const FakeLinkManager&) = delete;
  FakeLinkManager& operator=(const FakeLinkManager&) = delete;

  bool loaded() const { return handle_ && configure_ && liveBlocks_; }
  // Lets go of the test's hold (the module's may remain).
  void release() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }

  // Resets the records, items and names, and sets the answers.
  void configure(const FakeLinkConfig& config) { configure_(&config); }
  void setItem(int32_t key, int32_t type, const char16_t* path) { setItem_(key, type, path); }
  void setName(int32_t index, const char16_t* name) { setName_(index, name); }
  void setRegText(const char16_t* text) { setRegText_(text); }

  int32_t callCount() const { return callCount_(); }
  const FakeLinkCall& call(int32_t index) const { return *call_(index); }
  // The calls of one kind, in order.
  std::vector<FakeLinkCall> calls(int32_t what) const {
    std::vector<FakeLinkCall> out;
    for (int32_t i = 0; i < callCount(); ++i)
      if (call(i).what == what) out.push_back(call(i));
    return out;
  }
  // The registration and thunk block as the gate saw them.
  const LinkRegistration& registration() const { return *registration_(); }
  const LinkThunkBlock& thunks() const { return *thunks_(); }
  lx::HINSTANCE instance() const { return instance_(); }
  // Host memory given out and not yet given back.
  int32_t liveBlocks() const { return liveBlocks_(); }

 private:
  template <class Fn>
  Fn sym(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }

  void* handle_;
  FakeConfigureFn configure_ = nullptr;
  FakeSetItemFn setItem_ = nullptr;
  FakeSetNameFn setName_ = nullptr;
  FakeSetRegTextFn setRegText_ = nullptr;
  FakeCallCountFn callCount_ = nullptr;
  FakeCallFn call_ = nullptr;
  FakeRegistrationFn registration_ = nullptr;
  FakeThunksFn thunks_ = nullptr;
  FakeInstanceFn instance_ = nullptr;
  FakeLiveBlocksFn liveBlocks_ = nullptr;
};
