// A caller of liblexcore.so: initialises the engine, sets and reads options
// and shuts down, through the library's exported names only.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "API/lxh_init_info.h"
#include "API/lxh_options.h"
#include "support/temp_dir.h"

namespace {

using InitFn = void (*)(lxhInitInfo*, int16_t*);
using ShutDownFn = void (*)(int16_t*);
using OptionsFn = void (*)(lxhOptions*, int16_t*);
using DebugLogExFn = void (*)(const char*, int32_t);

// Takes one library handle through the engine's whole life: options are refused before lxhsDoInit,
// read, changed and read back while it runs, and refused again after the shutdown. The log runs
// across all of it and is searched at the end for a line from each stage.
TEST(EngineThroughTheLibrary, InitOptionsAndShutDown) {
  void* h = dlopen(LEXCORE_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto init = reinterpret_cast<InitFn>(dlsym(h, "lxhsDoInit"));
  auto shutDown = reinterpret_cast<ShutDownFn>(dlsym(h, "_lxhsDoShutDown"));
  auto setOptions = reinterpret_cast<OptionsFn>(dlsym(h, "lxhsSetOptions"));
  auto getOptions = reinterpret_cast<OptionsFn>(dlsym(h, "_lxhsGetOptions"));
  auto logEx = reinterpret_cast<DebugLogExFn>(dlsym(h, "lxhsDebugLogEx"));
  ASSERT_NE(init, nullptr);
  ASSERT_NE(shutDown, nullptr);
  ASSERT_NE(setOptions, nullptr);
  ASSERT_NE(getOptions, nullptr);
  ASSERT_NE(logEx, nullptr);
  EXPECT_EQ(dlsym(h, "lxhsUtf8Encode") != nullptr, true);
  EXPECT_EQ(dlsym(h, "_lxhsUtf8Encode"), nullptr);   // no second name
  EXPECT_EQ(dlsym(h, "validateInitInfo"), nullptr);  // internals stay hidden

  lxtest::TempDir dir;
  lxtest::TempDir work;
  std::string logPath = dir.file("engine.log");
  logEx(logPath.c_str(), 0);

  lxhOptions options;
  // Starts at 0 so that the -1 below can only have been written by the call.
  int16_t r = 0;
  getOptions(&options, &r);
  EXPECT_EQ(r, -1);  // not initialised yet

  lxhInitInfo info;
  // strcpy checks no length, so the temporary folder's path must fit WorkDir. HomeDir is not set
  // here, yet must be filled in after init.
  std::strcpy(info.WorkDir, work.path().c_str());
  init(&info, &r);
  ASSERT_EQ(r, 0);
  EXPECT_STRNE(info.HomeDir, "");  // the library's own folder
  EXPECT_NE(info.errorText, nullptr);

  getOptions(&options, &r);
  ASSERT_EQ(r, 0);
  EXPECT_STREQ(options.StemmingRulesFile, "STEMMING.DAT");
  // Too large a value is no error: setOptions still answers 0, and reading back gives 2048 instead
  // of 4096.
  options.MaxStoredFieldSize = 4096;  // above the limit: 2048
  std::strcpy(options.NoiseWordFile, "OTHER.NOI");
  setOptions(&options, &r);
  ASSERT_EQ(r, 0);
  // A fresh record, so that the values checked come from the engine and not from the copy edited
  // above.
  lxhOptions back;
  getOptions(&back, &r);
  EXPECT_EQ(back.MaxStoredFieldSize, 2048);
  EXPECT_STREQ(back.NoiseWordFile, "OTHER.NOI");
  // Checked before the shutdown: setOptions itself must have written the file in WorkDir.
  EXPECT_NE(lxtest::readFile(work.file("OPTIONS.DAT")).find("NoiseListName = OTHER.NOI"), std::string::npos);

  shutDown(&r);
  EXPECT_EQ(r, 0);
  getOptions(&back, &r);
  EXPECT_EQ(r, -1);
  logEx("", 0);
  std::string log = lxtest::readFile(logPath);
  EXPECT_NE(log.find("DLL Not Initialized"), std::string::npos);
  EXPECT_NE(log.find("lxhsDoInit Done"), std::string::npos);
  EXPECT_NE(log.find("lxhsSetOptions Done"), std::string::npos);
  EXPECT_NE(log.find("lxhsDoShutDown: Deleting dllInterface."), std::string::npos);
  // Comes last because every function pointer above points into the library.
  EXPECT_EQ(dlclose(h), 0);
}

}  // namespace
