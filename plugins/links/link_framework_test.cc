/*
 * Checks the binding layer of a link module against a fake manager that records the calls it
 * receives. A test sets the fake's answers in a FakeLinkConfig, binds with bind() or
 * QMXLINK_Initialize, calls an export, stub or forwarder, then compares the recorded link,
 * arguments and answer. Binding is state shared by the framework's free functions, so a loop that
 * binds repeatedly calls QMXLINK_Uninitialize between its cases. Failure boxes are captured, which
 * lets a test count them and read their text.
 */
#include "link_framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link_services.h"
#include "link_test_fixture.h"
#include "platform/message_box.h"
#include "platform/profile_ini.h"
#include "support/temp_dir.h"

namespace {

using lx::RegistryRoot;

const std::string kLoadFailureCaption = "Quillmark application link load failure";

std::string loadFailureText() {
  return "Link module " + LinkModuleFileName() + " cannot locate or load Quillmark module VEXLINK3.DLL";
}

class LinkFramework : public LinkTest {};

TEST_F(LinkFramework, RegistersTheModuleCallbacksAndForwardersThroughTheGate) {
  bind();
  EXPECT_TRUE(LinkIsBound());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(QMXLINK_CheckPresence(), 0);

  const LinkRegistration& r = manager.registration();
  EXPECT_EQ(r.version, 0x5000);
  // Sizes here are native, unlike the table's size word: with 8-byte pointers both this record and
  // the thunk block come to 8 + 9 * 8 = 80.
  EXPECT_EQ(r.size, static_cast<int32_t>(sizeof(LinkRegistration)));
  EXPECT_EQ(r.reserved, 0);
  const LinkCallbacks& own = LinkModuleCallbacks();
  EXPECT_EQ(r.callbacks.init, own.init);
  EXPECT_EQ(r.callbacks.term, own.term);
  EXPECT_EQ(r.callbacks.getCaps, own.getCaps);
  EXPECT_EQ(r.callbacks.send, own.send);
  EXPECT_EQ(r.callbacks.command, own.command);
  EXPECT_EQ(r.callbacks.settingsDlgProc, own.settingsDlgProc);
  EXPECT_EQ(r.callbacks.initWithResources, own.initWithResources);

  const LinkThunkBlock& t = manager.thunks();
  EXPECT_EQ(t.version, 1);
  EXPECT_EQ(t.size, static_cast<int32_t>(sizeof(LinkThunkBlock)));
  // Slot k holds forwarder k + 1. A swapped pair would still compile and link, and the manager
  // would then reach the wrong host function, so the addresses are compared in order.
  const void* forwarders[] = {reinterpret_cast<void*>(&ForwardHostCall1), reinterpret_cast<void*>(&ForwardHostCall2),
                              reinterpret_cast<void*>(&ForwardHostCall3), reinterpret_cast<void*>(&ForwardHostCall4),
                              reinterpret_cast<void*>(&ForwardHostCall5), reinterpret_cast<void*>(&ForwardHostCall6),
                              reinterpret_cast<void*>(&ForwardHostCall7), reinterpret_cast<void*>(&ForwardHostCall8),
                              reinterpret_cast<void*>(&ForwardHostCall9)};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t.forwarders[k], forwarders[k]) << "forwarder " << k + 1;

  ASSERT_NE(LinkModuleInstance(), nullptr);
  EXPECT_EQ(manager.instance(), LinkModuleInstance());
  std::vector<FakeLinkCall> attach = manager.calls(kFakeAttach);
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].link, FakeLinkConfig{}.linkHandle);
  EXPECT_EQ(LinkHandle(), FakeLinkConfig{}.linkHandle);
}

TEST_F(LinkFramework, UninitializeDetachesUnloadsAndAnswersWhatDetachSaid) {
  FakeLinkConfig config;
  // 9 differs from the 0 that an unbound module answers, so the result can only have come from
  // detach.
  config.detachResult = 9;
  bind(config);
  EXPECT_EQ(QMXLINK_Uninitialize(), 9);
  std::vector<FakeLinkCall> detach = manager.calls(kFakeDetach);
  ASSERT_EQ(detach.size(), 1u);
  EXPECT_EQ(detach[0].link, config.linkHandle);
  EXPECT_FALSE(LinkIsBound());
  EXPECT_EQ(LinkManagerModule(), nullptr);
  EXPECT_EQ(LinkTable().size, 0);
  // managerLoaded is asked only after the fixture's manager is released; a library still loaded
  // then would mean that unbinding had kept its own load.
  manager.release();
  EXPECT_FALSE(managerLoaded());
  EXPECT_EQ(QMXLINK_Uninitialize(), 0);
}

TEST_F(LinkFramework, CopiesAtMost540BytesOfTheTableAndNothingPastWhatIsOffered) {
  // 600 is cut to the 540 limit; 540 and 300 are copied as offered; 228 is the smallest table
  // accepted.
  struct Case {
    int32_t offered, copied;
  } cases[] = {{600, 540}, {540, 540}, {300, 300}, {228, 228}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    FakeLinkConfig config;
    config.tableSize = c.offered;
    bind(config);
    EXPECT_EQ(LinkTable().size, c.copied);
    // A service is there only if its four layout bytes end within the copy. With 300 copied,
    // position 296 ends at 300 and is set, while 300 would end at 304 and stays null. With 228 the
    // last one set is 224, index (224 - 60) / 4 = 41.
    for (int32_t p = kFirstService; p <= kLastService; p += 4)
      EXPECT_EQ(LinkTable().services[serviceIndex(p)] != nullptr, p + 4 <= c.copied) << p;
    // The next case binds again and must start unbound, with no services left from a larger table.
    EXPECT_EQ(QMXLINK_Uninitialize(), 0);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LinkFramework, AStubCallsTheServiceBetweenEnterAndLeave) {
  FakeLinkConfig config;
  config.tableSize = 600;
  bind(config);
  // Positions 352 and 356 are bracketed by the second enter and leave pair, the others by the
  // first. Position 536 ends at 540, so it is present only because a full table is offered.
  struct Case {
    int32_t position;
    std::function<intptr_t()> call;
    std::vector<intptr_t> args;
    int32_t enter, leave;
  } cases[] = {
      {536,
       [] {
         ServiceStubFor<536>()();
         return intptr_t{0};
       },
       {},
       kFakeEnter,
       kFakeLeave},
      {296, [] { return ServiceStubFor<296>()(1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}, kFakeEnter, kFakeLeave},
      {60, [] { return intptr_t{HostCheckVersion(0x5000)}; }, {0x5000}, kFakeEnter, kFakeLeave},
      {352, [] { return ServiceStubFor<352>()(8, 9); }, {8, 9}, kFakeEnter2, kFakeLeave2},
      {356, [] { return ServiceStubFor<356>()(10); }, {10}, kFakeEnter2, kFakeLeave2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // Counted after bind, so the gate and attach calls stay out and the stub's own three follow at
    // before, before + 1 and before + 2.
    int32_t before = manager.callCount();
    intptr_t answer = c.call();
    ASSERT_EQ(manager.callCount(), before + 3);
    const FakeLinkCall& enter = manager.call(before);
    const FakeLinkCall& service = manager.call(before + 1);
    const FakeLinkCall& leave = manager.call(before + 2);
    EXPECT_EQ(enter.what, c.enter);
    EXPECT_EQ(enter.link, config.linkHandle);
    EXPECT_EQ(service.what, c.position);
    EXPECT_EQ(std::vector<intptr_t>(service.args, service.args + service.count), c.args);
    if (serviceAnswer(c.position) != ServiceAnswer::Nothing) {
      EXPECT_EQ(answer, service.answer);
    }
    EXPECT_EQ(leave.what, c.leave);
    EXPECT_EQ(leave.link, config.linkHandle);
    ASSERT_EQ(leave.count, 1);
    EXPECT_EQ(leave.args[0], enter.answer);  // the cookie
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LinkFramework, AServicePastTheTableShowsTheBoxAndAnswersItsFailureValue) {
  FakeLinkConfig config;
  // 300 bytes end just before position 300, which makes it the first missing service; 344 lies
  // further out.
  config.tableSize = 300;
  bind(config);
  int32_t before = manager.callCount();
  EXPECT_EQ(ServiceStubFor<300>()(1, 2, 3, 4, 5, 6, 7), 1);
  HostItemRef item = ServiceStubFor<344>()(1, 2, 3, 4);
  EXPECT_EQ(item.a, 2);
  EXPECT_EQ(item.b, 0);
  EXPECT_EQ(item.c, 0);
  EXPECT_EQ(HostGetItemPath(HostItemRef{1, 2, 3}), nullptr);
  EXPECT_EQ(manager.callCount(), before) << "no service, enter or leave was called";
  ASSERT_EQ(boxes.boxes().size(), 3u);
  for (const auto& box : boxes.boxes()) {
    EXPECT_EQ(box.text, "Link module " + LinkModuleFileName() +
                            " attempted to call service not available in this version of Quillmark");
    EXPECT_EQ(box.caption, "Quillmark application link error");
    EXPECT_EQ(box.style, lx::MB_TASKMODAL | lx::MB_ICONERROR);
  }
  EXPECT_NE(LinkModuleFileName().find("unit_links"), std::string::npos);
}

TEST_F(LinkFramework, RefusalsOfTheGateTableAndAttach) {
  // A result of 2 comes with the load-failure box whether the gate, the table or attach caused it;
  // the other refusals pass through without one. Detach follows whenever attach was called, even
  // if attach refused, while a gate refusal or a table of 227 bytes, one short of the minimum,
  // stops before both.
  struct Case {
    const char* what;
    int32_t gate, tableSize, attach;
    int32_t result;
    bool box, attached, detached;
  } cases[] = {
      {"gate refuses", 5, 540, 0, 5, false, false, false},   {"gate fails with 2", 2, 540, 0, 2, true, false, false},
      {"table too short", 0, 227, 0, 2, true, false, false}, {"attach answers 2", 0, 540, 2, 2, true, true, true},
      {"attach answers 3", 0, 540, 3, 3, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxtest::CapturedBoxes seen;
    FakeLinkConfig config;
    config.gateResult = c.gate;
    config.tableSize = c.tableSize;
    config.attachResult = c.attach;
    manager.configure(config);
    useCurrentLayout();
    EXPECT_EQ(QMXLINK_Initialize(), c.result);
    EXPECT_FALSE(LinkIsBound());
    // Where attach refuses, the table had already been copied, so this checks that the copy was
    // cleared again.
    EXPECT_EQ(LinkTable().size, 0);
    EXPECT_EQ(LinkManagerModule(), nullptr);
    EXPECT_EQ(manager.calls(kFakeGate).size(), 1u);
    EXPECT_EQ(manager.calls(kFakeAttach).size(), c.attached ? 1u : 0u);
    std::vector<FakeLinkCall> detach = manager.calls(kFakeDetach);
    ASSERT_EQ(detach.size(), c.detached ? 1u : 0u);
    if (c.detached) {
      EXPECT_EQ(detach[0].link, config.linkHandle);
    }
    ASSERT_EQ(seen.boxes().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(seen.boxes()[0].text, loadFailureText());
      EXPECT_EQ(seen.boxes()[0].caption, kLoadFailureCaption);
      EXPECT_EQ(seen.boxes()[0].style, lx::MB_TASKMODAL | lx::MB_ICONERROR);
    }
    EXPECT_EQ(QMXLINK_GetCaps(1, 2, 3), 2);
  }
}

TEST_F(LinkFramework, ARefusingManagerIsUnloaded) {
  FakeLinkConfig config;
  config.gateResult = 5;
  manager.configure(config);
  useCurrentLayout();
  EXPECT_EQ(QMXLINK_Initialize(), 5);
  EXPECT_TRUE(boxes.boxes().empty());
  manager.release();
  EXPECT_FALSE(managerLoaded());
}

TEST_F(LinkFramework, UnboundTheExportsCallNothing) {
  manager.configure(FakeLinkConfig{});
  EXPECT_EQ(QMXLINK_Initialize(), 2);  // no settings name a manager
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, loadFailureText());
  EXPECT_EQ(boxes.boxes()[0].caption, kLoadFailureCaption);
  EXPECT_FALSE(LinkIsBound());
  EXPECT_EQ(QMXLINK_GetCaps(1, 2, 3), 2);
  EXPECT_EQ(QMXLINK_Send(1, 2, 3, 4, 5, 6, 7), 2);
  EXPECT_EQ(QMXLINK_Get(1, 2, 3, 4, 5), 2);
  EXPECT_EQ(QMXLINK_Setup(1, 2), 2);
  EXPECT_EQ(QMXLINK_Uninitialize(), 0);
  // With no table copied there is no host entry, so a forwarder answers 0 and, unlike a service
  // stub, shows no box.
  EXPECT_EQ(ForwardHostCall2(1, 2, 3, 4), 0);
  EXPECT_EQ(HostCheckVersion(0x5000), 0);  // the missing-service box
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(manager.callCount(), 0);
}

TEST_F(LinkFramework, FindsTheManagerThroughTheCurrentOrTheLegacyLayout) {
  lxtest::TempDir elsewhere;  // a folder without the probe library
  struct Case {
    const char* what;
    std::function<void(lxtest::ScopedRegistry&)> settings;
    int32_t result;
  };
  const std::string legacyDirs = "Software\\Oskwell\\Quillmark\\Directories";
  const std::string legacyName = "Software\\Oskwell\\Quillmark\\VexLink32DllName";
  auto legacyNameIs = [&](lxtest::ScopedRegistry& reg, const std::string& name) {
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, legacyName, "VexLink32DllName", name), 0);
  };
  // "named" is what WIN.INI says and "at" is where the file is written. They differ when the name
  // has no folder: opts.ini is then expected beside WIN.INI, in the scoped registry's folder. The
  // manager's folder comes from this file, its name still from the legacy registry value.
  auto optionsFile = [&](lxtest::ScopedRegistry& reg, const std::string& named, const std::string& at) {
    ASSERT_TRUE(lx::writeProfileString(lx::winIniPath(), "VexMate", "OptionsFile", named.c_str()));
    ASSERT_TRUE(lx::writeProfileString(at, "Directories", "VexUtilities", linksDir().c_str()));
    legacyNameIs(reg, "VEXLINK3.DLL");
  };
  std::vector<Case> cases = {
      {"current layout", [&](auto& reg) { useCurrentLayout(reg, linksDir()); }, 0},
      {"current folder ending in '/'", [&](auto& reg) { useCurrentLayout(reg, linksDir() + "/"); }, 0},
      {"no probe library: the legacy keys",
       [&](auto& reg) {
         // The folder "elsewhere" lacks NOTHERE.DLL, so the current layout is passed over although
         // it is set, and the legacy folder and name decide.
         useCurrentLayout(reg, elsewhere.path(), "NOTHERE.DLL");
         ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, legacyDirs, "VexUtilities", linksDir()), 0);
         legacyNameIs(reg, "VEXLINK3.DLL");
       },
       0},
      {"legacy options file",
       [&](auto& reg) { optionsFile(reg, elsewhere.file("opts.ini"), elsewhere.file("opts.ini")); }, 0},
      {"legacy options file beside WIN.INI",
       [&](auto& reg) { optionsFile(reg, "opts.ini", reg.folder() + "/opts.ini"); }, 0},
      {"current layout with only a legacy name",
       [&](auto& reg) {
         // The folder is right but belongs to the current layout, and the name to the legacy one;
         // the two halves are not combined.
         ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Directories", "VexUtilities",
                                linksDir()),
                   0);
         legacyNameIs(reg, "VEXLINK3.DLL");
       },
       2},
      {"a name with a folder", [&](auto& reg) { useCurrentLayout(reg, linksDir(), "noex2/../VEXLINK3.DLL"); }, 2},
      {"a relative folder",
       [&](auto& reg) {
         ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, legacyDirs, "VexUtilities", "tests/links"), 0);
         legacyNameIs(reg, "VEXLINK3.DLL");
       },
       2},
      {"an empty folder",
       [&](auto& reg) {
         ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, legacyDirs, "VexUtilities", ""), 0);
         legacyNameIs(reg, "VEXLINK3.DLL");
       },
       2},
      {"a manager without the gate", [&](auto& reg) { useCurrentLayout(reg, linksDir(), "xvexutil.dll"); }, 2},
      {"nothing set", [](auto&) {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that a key seeded by one cannot help the next to find a manager.
    lxtest::ScopedRegistry reg;
    lxtest::CapturedBoxes seen;
    manager.configure(FakeLinkConfig{});
    c.settings(reg);
    EXPECT_EQ(QMXLINK_Initialize(), c.result);
    EXPECT_EQ(LinkIsBound(), c.result == 0);
    EXPECT_EQ(manager.calls(kFakeGate).size(), c.result == 0 ? 1u : 0u);
    EXPECT_EQ(seen.boxes().size(), c.result == 0 ? 0u : 1u);
    // Called after failures too, where it answers 0 and calls nothing; after a success the next
    // case needs it to start unbound.
    QMXLINK_Uninitialize();
  }
}

TEST_F(LinkFramework, ForwardersSetTheCurrentLinkAndPassTheirArguments) {
  bind();
  // The tens digit of an argument is the forwarder and the ones digit its place, so 34 is the
  // fourth argument of forwarder 3. A swapped, dropped or misrouted argument shows in the
  // comparison.
  struct Case {
    int k;
    std::function<intptr_t()> call;
    std::vector<intptr_t> args;
  } cases[] = {
      {1, [] { return ForwardHostCall1(11); }, {11}},
      {2, [] { return ForwardHostCall2(21, 22, 23, 24); }, {21, 22, 23, 24}},
      {3, [] { return ForwardHostCall3(31, 32, 33, 34, 35); }, {31, 32, 33, 34, 35}},
      {4, [] { return ForwardHostCall4(41, 42); }, {41, 42}},
      {5, [] { return ForwardHostCall5(51, 52); }, {51, 52}},
      {6, [] { return ForwardHostCall6(61, 62); }, {61, 62}},
      {7, [] { return ForwardHostCall7(71, 72); }, {71, 72}},
      {8, [] { return ForwardHostCall8(81, 82); }, {81, 82}},
      {9, [] { return ForwardHostCall9(91, 92, 93, 94, 95, 96, 97); }, {91, 92, 93, 94, 95, 96, 97}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    intptr_t answer = c.call();
    // The fake files a host call under kFakeHostEntry + k, so finding it there shows that
    // forwarder k reached its own entry.
    std::vector<FakeLinkCall> calls = manager.calls(kFakeHostEntry + c.k);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].link, FakeLinkConfig{}.linkHandle) << "the current link while called";
    EXPECT_EQ(std::vector<intptr_t>(calls[0].args, calls[0].args + calls[0].count), c.args);
    EXPECT_EQ(answer, calls[0].answer);
  }
}

TEST_F(LinkFramework, TheForwardingExportsCallTheTableWithTheLinkHandle) {
  bind();
  // The arguments run on from 1 to 17 over the four exports, so no value appears twice. The caller
  // passes no link: the framework puts its handle in front, and the fake keeps it apart from the
  // arguments.
  struct Case {
    int32_t what;
    std::function<int32_t()> call;
    std::vector<intptr_t> args;
  } cases[] = {
      {kFakeGetCaps, [] { return QMXLINK_GetCaps(1, 2, 3); }, {1, 2, 3}},
      {kFakeSend, [] { return QMXLINK_Send(4, 5, 6, 7, 8, 9, 10); }, {4, 5, 6, 7, 8, 9, 10}},
      {kFakeGet, [] { return QMXLINK_Get(11, 12, 13, 14, 15); }, {11, 12, 13, 14, 15}},
      {kFakeSetup, [] { return QMXLINK_Setup(16, 17); }, {16, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t answer = c.call();
    std::vector<FakeLinkCall> calls = manager.calls(c.what);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].link, FakeLinkConfig{}.linkHandle);
    EXPECT_EQ(std::vector<intptr_t>(calls[0].args, calls[0].args + calls[0].count), c.args);
    EXPECT_EQ(answer, calls[0].answer);
  }
}

}  // namespace
