/*
 * Runs the mail link against a fake host and a scratch registry and checks what reaches each side:
 * the host calls with their arguments, the stored settings and the command lines the client was
 * started with. A test makes the host interface available, calls MailLinkInit and, where it needs
 * one, drives a callback directly as the host would. The fixture's manager logs the host calls,
 * and registered() takes the module's settings record out of that log. TearDown calls MailLinkTerm
 * before it counts host memory, so a record left behind fails the test that leaked it.
 */
#include "mail_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link_resource_kit.h"
#include "link_services.h"
#include "link_test_fixture.h"
#include "platform/dialog_window.h"
#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/unicode_text.h"
#include "source/OBJECTS/le_coding.h"

namespace {

using lx::RegistryRoot;

const std::string kSettingsKey = "Software\\Halvorn\\Quillmark\\LinkSettings\\RavenpostLink";
const std::string kLegacySettingsKey = "Software\\Oskwell\\Quillmark\\LinkSettings\\RavenpostLink";

// A DWORD setting as stored, or -1 when missing or of another kind.
int64_t storedDword(const std::string& name) {
  lx::RegistryValue v;
  // The size is checked before four bytes are read from the data. The 64-bit result keeps -1 apart
  // from a stored 0xFFFFFFFF, which comes back as 4294967295.
  if (lx::registryGetValue(RegistryRoot::CurrentUser, kSettingsKey, name, &v) != 0 || v.type != lx::kRegDword ||
      v.data.size() != 4)
    return -1;
  return lx::getU32(reinterpret_cast<const uint8_t*>(v.data.data()));
}

class MailLink : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    setClient(ClientRuns::program());
  }
  // MailLinkTerm also runs after a failed MailLinkInit and after tests that have called it
  // themselves, so it must tolerate having nothing to release. The block count is read after it
  // and before the base class takes its own set-up down.
  void TearDown() override {
    MailLinkTerm();
    EXPECT_EQ(manager.liveBlocks(), 0) << "host memory left over";
    LinkTest::TearDown();
  }
  // A failed ASSERT here leaves only this helper, and the test goes on without a client path.
  void setClient(const std::string& path) {
    ASSERT_EQ(registry.seedText(RegistryRoot::CurrentUser, "SoftWare\\Wrenlow\\Ravenpost\\V3.1", "RavenpostPath", path),
              0);
  }
  // The record the module registered with the host.
  LinkSettingsRecord* registered() const {
    // The last registration counts, and its first argument is the address of the record. The
    // record lies in host memory that MailLinkTerm gives back, so the pointer is good only until
    // then.
    std::vector<FakeLinkCall> calls = manager.calls(kHostRegisterLink);
    return calls.empty() ? nullptr : reinterpret_cast<LinkSettingsRecord*>(calls.back().args[0]);
  }

  ClientRuns client;
};

TEST_F(MailLink, InitRegistersTheLinkWithItsSettingsWrittenAsDefaults) {
  bind();
  lx::HINSTANCE instance = LinkModuleInstance();
  // Nothing is seeded but the client path, so both settings have to come from the defaults and be
  // written back to the registry.
  ASSERT_EQ(MailLinkInit(instance), 0);
  EXPECT_EQ(ResourceInstance(), instance);

  std::vector<FakeLinkCall> version = manager.calls(kHostCheckVersion);
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0].args[0], 0x5000);
  std::vector<FakeLinkCall> alloc = manager.calls(kHostAlloc);
  ASSERT_EQ(alloc.size(), 1u);
  // Twelve bytes are the three 32-bit fields of LinkSettingsRecord. The checks below then follow
  // this one block from allocation through registration to the free.
  EXPECT_EQ(alloc[0].args[0], 12);
  LinkSettingsRecord* record = registered();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(reinterpret_cast<intptr_t>(record), alloc[0].answer);
  EXPECT_EQ(MailLinkSettings(), record);
  EXPECT_EQ(record->linkId, FakeLinkConfig{}.linkId);
  EXPECT_EQ(record->displayIcon, 1);
  EXPECT_EQ(record->displayConfirmation, 1);
  EXPECT_EQ(storedDword("DisplayIcon"), 1);
  EXPECT_EQ(storedDword("DisplayConfirmation"), 1);

  // An explicit term, so that its host calls can be checked here: one unregister with the id the
  // host gave out, and one free of the very block it allocated.
  MailLinkTerm();
  std::vector<FakeLinkCall> unregister = manager.calls(kHostUnregisterLink);
  ASSERT_EQ(unregister.size(), 1u);
  EXPECT_EQ(unregister[0].args[0], FakeLinkConfig{}.linkId);
  std::vector<FakeLinkCall> freed = manager.calls(kHostFree);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0].args[0], alloc[0].answer);
  EXPECT_EQ(MailLinkSettings(), nullptr);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(MailLink, InitReadsTheStoredSettingsAlsoFromTheLegacyTree) {
  struct Case {
    const char* key;
    // The confirmation of 5 in the first row shows that a nonzero setting is kept as stored and
    // not reduced to 1. An icon of 0 differs from the default of 1, so a setting that was not read
    // would show.
    uint32_t icon, confirmation;
  } cases[] = {{kSettingsKey.c_str(), 0, 5}, {kLegacySettingsKey.c_str(), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A fresh registry for each row, so the values stored for the first key cannot answer for the
    // second. It starts without the client path, which is why that is set again.
    lxtest::ScopedRegistry reg;
    setClient(ClientRuns::program());
    ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, c.key, "DisplayIcon", c.icon), 0);
    ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, c.key, "DisplayConfirmation", c.confirmation), 0);
    manager.configure(FakeLinkConfig{});
    useCurrentLayout(reg, linksDir());
    ASSERT_EQ(QMXLINK_Initialize(), 0);
    ASSERT_EQ(MailLinkInit(LinkModuleInstance()), 0);
    ASSERT_NE(registered(), nullptr);
    EXPECT_EQ(registered()->displayIcon, static_cast<int32_t>(c.icon));
    EXPECT_EQ(registered()->displayConfirmation, static_cast<int32_t>(c.confirmation));
    // With the icon setting at 0 the answer is the bare capability word, without the icon bit
    // 0x20.
    EXPECT_EQ(MailLinkGetCaps(0, registered(), 0, nullptr), 0xF905);
    // storedDword reads the current key only. For the legacy row this holds only if start-up has
    // carried the value over into the current tree.
    EXPECT_EQ(storedDword("DisplayIcon"), c.icon);
    // Taken down in the reverse order of the set-up, since the term still calls the host to
    // unregister the link and free the record.
    MailLinkTerm();
    QMXLINK_Uninitialize();
  }
}

TEST_F(MailLink, InitFailsWithoutAClientOrWhenTheHostRefuses) {
  struct Case {
    const char* what;
    bool client;
    FakeLinkConfig config;
    // The expected host calls show how far MailLinkInit gets: the client path is looked up before
    // the version is checked, and the version before memory is asked for. When only the
    // registration is refused, the block already allocated has to be freed again.
    size_t allocs, registrations, frees;
  };
  FakeLinkConfig refusesVersion, noMemory, refusesLink;
  refusesVersion.acceptVersion = 0;
  noMemory.allocWorks = 0;
  refusesLink.linkId = 0;
  Case cases[] = {
      {"no client path", false, FakeLinkConfig{}, 0, 0, 0},
      {"version refused", true, refusesVersion, 0, 0, 0},
      {"no host memory", true, noMemory, 1, 0, 0},
      {"registration refused", true, refusesLink, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has already stored a client path, so the case without a client needs a registry of its
    // own.
    lxtest::ScopedRegistry reg;
    if (c.client) setClient(ClientRuns::program());
    manager.configure(c.config);
    useCurrentLayout(reg, linksDir());
    ASSERT_EQ(QMXLINK_Initialize(), 0);
    EXPECT_EQ(MailLinkInit(LinkModuleInstance()), 2);
    EXPECT_EQ(MailLinkSettings(), nullptr);
    // The counts are for one case alone, which relies on the call log starting afresh in each
    // pass.
    EXPECT_EQ(manager.calls(kHostCheckVersion).size(), c.client ? 1u : 0u);
    EXPECT_EQ(manager.calls(kHostAlloc).size(), c.allocs);
    EXPECT_EQ(manager.calls(kHostRegisterLink).size(), c.registrations);
    EXPECT_EQ(manager.calls(kHostFree).size(), c.frees);
    EXPECT_EQ(manager.liveBlocks(), 0);
    // After a failed MailLinkInit there is no link, so the term must not unregister anything.
    MailLinkTerm();
    EXPECT_TRUE(manager.calls(kHostUnregisterLink).empty());
    QMXLINK_Uninitialize();
  }
}

TEST_F(MailLink, CapsAnswerTheStandardQueriesAndTheCapabilityWord) {
  bind();
  ASSERT_EQ(MailLinkInit(LinkModuleInstance()), 0);
  // Any nonzero icon setting adds the bit 0x20: 0xF905 | 0x20 is 0xF925, for 7 just as for 1. The
  // record passed in decides, not the registered one, so a local record will do.
  for (int32_t icon : {0, 1, 7}) {
    LinkSettingsRecord record{1, icon, 1};
    EXPECT_EQ(MailLinkGetCaps(0, &record, 0, nullptr), icon ? 0xF925 : 0xF905) << icon;
  }
  LinkSettingsRecord* record = registered();
  ASSERT_NE(record, nullptr);
  int32_t caps = 0xF925;  // the registered record shows the icon

  // A value that none of the queries answers. It tells a query that wrote nothing from one that
  // wrote zero.
  constexpr intptr_t kUntouched = -77;
  intptr_t out = kUntouched;
  EXPECT_EQ(MailLinkGetCaps(0, record, kQueryDisplayName, &out), caps);
  ASSERT_NE(out, kUntouched);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"Ravenpost");

  out = kUntouched;
  EXPECT_EQ(MailLinkGetCaps(0, record, kQueryDialogId, &out), caps);
  EXPECT_EQ(out, 102);
  // The id is of use to the host only if the module's resources hold that dialog, so it is looked
  // up as well.
  const lx::ResourceDialog* dialog = lx::findDialogResource(ResourceInstance(), 102);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->controlCount, 2u);
  EXPECT_EQ(dialog->controls[0].id, lx::IDOK);
  EXPECT_EQ(dialog->controls[1].id, lx::IDCANCEL);

  for (int32_t query : {kQuerySmallIcon, kQueryLargeIcon}) {
    out = kUntouched;
    EXPECT_EQ(MailLinkGetCaps(0, record, query, &out), caps);
    auto icon = reinterpret_cast<lx::HICON>(out);
    const lx::RgbaImage* image = lx::iconImage(icon);
    ASSERT_NE(image, nullptr) << query;
    EXPECT_EQ(image->width, query == kQuerySmallIcon ? 16 : 32);
    EXPECT_EQ(image->height, image->width);
    // The icon handed out belongs to the caller, who destroys it.
    EXPECT_TRUE(lx::DestroyIcon(icon));
  }

  out = kUntouched;
  EXPECT_EQ(MailLinkGetCaps(0, record, 0x10000, &out), caps);
  EXPECT_EQ(out, 12);
  out = kUntouched;
  // An unknown query still returns the capability word but leaves the output alone.
  EXPECT_EQ(MailLinkGetCaps(0, record, 5, &out), caps);
  EXPECT_EQ(out, kUntouched);
}

TEST_F(MailLink, SendStartsTheClientWithThePathsOfTheFileItemsInOrder) {
  // The path has 319 characters: 5 for the start, 300 for the folder and 14 for the file name.
  std::u16string longPath = u"/tmp/" + std::u16string(300, u'n') + u"/long name.pdf";
  struct Item {
    int32_t type;
    std::u16string path;
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
  } cases[] = {
      {"two files and another item",
       {{kHostItemIsFile, u"/home/ann/my letters/to \u00e9mile.doc"},
        {3, u"/not/a/file"},
        {kHostItemIsFile, u"/home/ann/say \"hello\".txt"}}},
      {"a path longer than 258 characters", {{kHostItemIsFile, longPath}}},
      {"no file item", {{2, u"/a"}, {3, u"/b"}}},
  };
  bind();
  ASSERT_EQ(MailLinkInit(LinkModuleInstance()), 0);
  size_t runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t typesBefore = manager.calls(kHostGetItemType).size();
    size_t pathsBefore = manager.calls(kHostGetItemPath).size();
    std::vector<HostItemRef> items;
    // The program comes first in the command line a client run reports, so the expected list
    // begins with it.
    std::vector<std::string> expected = {ClientRuns::program()};
    for (size_t i = 0; i < c.items.size(); ++i) {
      // The runs counted so far keep the keys of the cases apart: 0 to 2, then 100, then 200 and
      // 201.
      int32_t key = static_cast<int32_t>(100 * runs + i);
      manager.setItem(key, c.items[i].type, c.items[i].path.c_str());
      items.push_back(HostItemRef{key, 0, 0});
      if (c.items[i].type == kHostItemIsFile) expected.push_back(lx::utf16ToUtf8(c.items[i].path));
    }
    // With no file item among them the client is still started, with no arguments.
    EXPECT_EQ(MailLinkSend(0, 0, items.data(), static_cast<int32_t>(items.size())), 0);
    std::vector<std::vector<std::string>> seen = client.runs(++runs);
    ASSERT_EQ(seen.size(), runs);
    EXPECT_EQ(seen.back(), expected);
    EXPECT_EQ(manager.calls(kHostGetItemType).size() - typesBefore, c.items.size());
    // The type is asked once for each item, the path only for file items. One is taken off because
    // the expected list also holds the program.
    EXPECT_EQ(manager.calls(kHostGetItemPath).size() - pathsBefore, expected.size() - 1);
  }
}

TEST_F(MailLink, OnlyCommand6005StartsTheClient) {
  bind();
  ASSERT_EQ(MailLinkInit(LinkModuleInstance()), 0);
  // The neighbours of 0x6005 and a shifted copy, 0x600500, show that the whole word is compared.
  for (int32_t command : {0x6004, 0x6006, 0, 0x6005 << 8}) {
    // The first two words hold the right command, so reading the wrong word would start the client
    // and fail the test.
    int32_t record[3] = {0x6005, 0x6005, command};
    MailLinkCommand(0, 0, record);
  }
  int32_t start[3] = {0, 0, 0x6005};
  MailLinkCommand(0, 0, start);
  // The real command comes last, and the log is read again after the pause, so a late start from
  // one of the others would make the count larger than one.
  std::vector<std::vector<std::string>> seen = client.runs(1);
  usleep(300000);  // a run of an earlier command would have shown by now
  seen = client.runs(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::vector<std::string>{ClientRuns::program()});
}

TEST_F(MailLink, TheSettingsDialogWritesTheSettingsOnOk) {
  bind();
  ASSERT_EQ(MailLinkInit(LinkModuleInstance()), 0);
  LinkSettingsRecord* record = registered();
  ASSERT_NE(record, nullptr);
  // The dialog procedure is given no record, so it has to write the registered one. The values
  // differ from the defaults that MailLinkInit stored, which makes the moment of writing visible.
  record->displayIcon = 0;
  record->displayConfirmation = 3;

  EXPECT_EQ(MailLinkSettingsDlgProc(0, 0, 0, lx::WM_INITDIALOG, 0), 1);
  EXPECT_EQ(MailLinkSettingsDlgProc(0, 0, 0, lx::WM_COMMAND, lx::IDCANCEL), 1);
  // IDOK counts only in a WM_COMMAND; with another message it is ignored and answered with 0.
  EXPECT_EQ(MailLinkSettingsDlgProc(0, 0, 0, 0x0200, lx::IDOK), 0);
  EXPECT_EQ(storedDword("DisplayIcon"), 1) << "nothing written before OK";
  // The 7 in the high word of wParam must not matter: the low word alone names the button.
  EXPECT_EQ(MailLinkSettingsDlgProc(0, 0, 0, lx::WM_COMMAND, (7u << 16) | lx::IDOK), 1);
  EXPECT_EQ(storedDword("DisplayIcon"), 0);
  EXPECT_EQ(storedDword("DisplayConfirmation"), 3);
}

TEST_F(MailLink, InitWithResourcesAnswersNoLibraryWhenNoneLiesBesideTheModule) {
  bind();
  // Starts out as a non-null address, so the null checked below must have been written by the
  // call. The missing library does not make the initialization fail.
  void* resources = reinterpret_cast<void*>(&boxes);
  EXPECT_EQ(MailLinkInitWithResources(LinkModuleInstance(), &resources), 0);
  EXPECT_EQ(resources, nullptr);
  EXPECT_NE(MailLinkSettings(), nullptr);
}

}  // namespace
