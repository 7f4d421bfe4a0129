/*
 * Runs the reset against a seeded registry, with and without administrator rights, and compares
 * what is left. seed fills both roots, ResetUserKeysOnVersionChange runs once, and keysOf turns a
 * tree into a set of paths to hold against the expected one. Where nothing may change, the files
 * behind the roots are compared byte for byte instead. A key added to a seeded list may need an
 * entry in the matching expected set.
 */
#include "legacy_key_migration.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

// Every key path of a root, for comparing trees.
std::set<std::string> keysOf(RegistryRoot root) {
  std::set<std::string> out;
  lx::RegistryStore::read(root, [&](const lx::RegistryKey& tree) {
    // A stack instead of recursion. The key pointers reach into tree, so the whole walk stays
    // inside the callback; the root itself has an empty path and is not listed.
    std::vector<std::pair<const lx::RegistryKey*, std::string>> todo{{&tree, ""}};
    while (!todo.empty()) {
      // A copy, because pop_back destroys the entry and a reference would dangle.
      auto [key, path] = todo.back();
      todo.pop_back();
      for (const auto& sub : key->subkeys()) {
        std::string p = path.empty() ? sub->name() : path + "\\" + sub->name();
        out.insert(p);
        todo.emplace_back(sub.get(), p);
      }
    }
    return 0;
  });
  return out;
}

// Keys to be deleted stand beside near misses that must stay: "MyQuillmark" has the name but not
// at its start, "Quillmark Extra" is no match below the legacy root, where names are compared
// whole, and PersistentData loses EasyLinks but not Other.
const char* const kUserKeys[] = {
    "Software\\Halvorn\\Quillmark\\Sitecaster",
    "Software\\Halvorn\\QUILLMARKViewer",  // the prefix, in other letters
    "Software\\Halvorn\\Quillmark Desktop Group",
    "Software\\Halvorn\\PageLens Settings",  // the page viewer's prefix
    "Software\\Halvorn\\MyQuillmark",        // "Quillmark" only after other letters
    "Software\\Halvorn\\Uploader\\Servers",
    "Software\\Halvorn\\WebSnare",
    "Software\\Halvorn\\PersistentData\\EasyLinks\\Bar",
    "Software\\Halvorn\\PersistentData\\Other",
    "Software\\Halvorn\\Other",
    "Software\\Oskwell\\Quillmark\\Sitecaster",
    "Software\\Oskwell\\Quillmark Desktop Group",
    "Software\\Oskwell\\Quillmark Desktop View",
    "Software\\Oskwell\\PageLens",
    "Software\\Oskwell\\Quillmark LinkBar",
    "Software\\Oskwell\\Quillmark QuickFind",
    "Software\\Oskwell\\Quillmark Extra",
    "Software\\Oskwell\\PersistentData\\EasyLinks",
    "Software\\Oskwell\\PersistentData\\Other",
    "Software\\Oskwell\\Shared",
};

// What a reset leaves of the user's keys.
const std::set<std::string> kUserKeysAfterReset = {
    "Software",
    "Software\\Halvorn",
    "Software\\Halvorn\\MyQuillmark",
    "Software\\Halvorn\\PersistentData",
    "Software\\Halvorn\\PersistentData\\Other",
    "Software\\Halvorn\\Other",
    "Software\\Halvorn\\Quillmark",
    "Software\\Halvorn\\Quillmark\\Version",
    "Software\\Oskwell",
    "Software\\Oskwell\\Quillmark Extra",
    "Software\\Oskwell\\PersistentData",
    "Software\\Oskwell\\PersistentData\\Other",
    "Software\\Oskwell\\Shared",
};

// The nested "Old\Deeper" needs a deletion that works from the bottom up.
const char* const kMachineKeys[] = {
    "Software\\Oskwell\\Quillmark\\Old\\Deeper",
    "Software\\Oskwell\\PersistentData\\EasyLinks",
    "Software\\Oskwell\\PersistentData\\Other",
    "Software\\Oskwell\\Shared\\Fonts",
};

// What an elevated reset leaves of the machine's keys (Halvorn's own are
// added by the fixture).
const std::set<std::string> kMachineKeysAfterReset = {
    "Software",
    "Software\\Halvorn",
    "Software\\Halvorn\\Quillmark",
    "Software\\Halvorn\\Quillmark\\Directories",
    "Software\\Halvorn\\Quillmark\\Version",
    "Software\\Oskwell",
    "Software\\Oskwell\\Quillmark",
    "Software\\Oskwell\\Quillmark\\Directories",
    "Software\\Oskwell\\Quillmark\\6.5",
    "Software\\Oskwell\\Quillmark\\8.0",
    "Software\\Oskwell\\PersistentData",
    "Software\\Oskwell\\PersistentData\\Other",
    "Software\\Oskwell\\Shared",
    "Software\\Oskwell\\Shared\\Fonts",
};

// userVersion must be null when userRoot is false: seeding a version would create the very key
// whose absence is tested.
struct Scenario {
  const char* what;
  const char* machineVersion;  // null: no value
  bool userRoot;               // the user has "Software\Halvorn"
  const char* userVersion;     // null: no value
  bool reset;                  // a reset is due
};

// Any difference counts, not only an upgrade, and the comparison is exact: "11.1a" against "11.1A"
// resets. A missing or empty machine version does nothing, while a missing user version counts as
// different.
const Scenario kScenarios[] = {
    {"no machine version", nullptr, true, "10.0", false},
    {"empty machine version", "", true, "10.0", false},
    {"user never ran the host", "11.1", false, nullptr, false},
    {"same version", "11.1", true, "11.1", false},
    {"no user version", "11.1", true, nullptr, true},
    {"older user version", "11.1", true, "10.0", true},
    {"version differing in case only", "11.1a", true, "11.1A", true},
};

// A failed ASSERT leaves only this function, not the test that called it.
void seed(ScopedRegistry& reg, const Scenario& s) {
  for (const char* key : kMachineKeys) ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, key, "v", "1"), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Directories", "VexProgram",
                         "/opt/quillmark/"),
            0);
  // Without a version value the key is still there.
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Version",
                         s.machineVersion ? "Version" : "Other", s.machineVersion ? s.machineVersion : "x"),
            0);
  for (const char* key : kUserKeys) {
    // Leaves out the paths with "Halvorn" in them, so the user has no "Software\Halvorn"; the
    // legacy keys are still seeded and must survive, as no reset is due.
    if (!s.userRoot && std::string(key).find("Halvorn") != std::string::npos) continue;
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, key, "v", "1"), 0);
  }
  if (s.userVersion) {
    ASSERT_EQ(
        reg.seedText(RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\Version", "Version", s.userVersion), 0);
  }
}

TEST(LegacyKeyMigration, VersionsAndElevationDecideWhatIsReset) {
  for (const Scenario& s : kScenarios) {
    for (bool elevated : {false, true}) {
      SCOPED_TRACE(std::string(s.what) + (elevated ? ", elevated" : ", not elevated"));
      ScopedRegistry reg(elevated ? lx::RegistryElevation::Elevated : lx::RegistryElevation::NotElevated);
      seed(reg, s);
      // Taken after seeding, so a difference is the reset's doing. The files hold values too,
      // which a set of key paths would miss.
      std::string userBefore = lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser));
      std::string machineBefore = lxtest::readFile(lx::registryRootFile(RegistryRoot::LocalMachine));

      ResetUserKeysOnVersionChange();

      if (!s.reset) {
        EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser)), userBefore);
        EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::LocalMachine)), machineBefore);
        continue;
      }
      // Quillmark was deleted with Sitecaster below it and is back only because the version was
      // written there.
      EXPECT_EQ(keysOf(RegistryRoot::CurrentUser), kUserKeysAfterReset);
      EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\Version", "Version"),
                s.machineVersion);
      // Without the rights the machine's tree cannot be opened for writing, yet the user's part,
      // checked above, is done in full.
      if (!elevated) {
        EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::LocalMachine)), machineBefore);
        continue;
      }
      EXPECT_EQ(keysOf(RegistryRoot::LocalMachine), kMachineKeysAfterReset);
      // The folder without its trailing separator, and the program below it.
      const std::string legacy = "Software\\Oskwell\\Quillmark\\";
      EXPECT_EQ(ScopedRegistry::text(RegistryRoot::LocalMachine, legacy + "Directories", "VexProgram"),
                "/opt/quillmark");
      EXPECT_EQ(ScopedRegistry::text(RegistryRoot::LocalMachine, legacy + "Directories", "VexUtilities"),
                "/opt/quillmark");
      EXPECT_EQ(ScopedRegistry::text(RegistryRoot::LocalMachine, legacy + "6.5", ""), "/opt/quillmark/Quillmrk.exe");
      EXPECT_EQ(ScopedRegistry::text(RegistryRoot::LocalMachine, legacy + "8.0", ""), "/opt/quillmark/Quillmrk.exe");
    }
  }
}

TEST(LegacyKeyMigration, WithoutAProgramFolderTheLegacyKeysAreOnlyDeleted) {
  ScopedRegistry reg(lx::RegistryElevation::Elevated);
  // Only the legacy key names a folder here; no Halvorn folder is seeded, so nothing is written
  // back after the deletion.
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Oskwell\\Quillmark\\Directories", "VexProgram", "/old"),
            0);
  DeleteLegacyKeys();
  // The vendor key stays: a deletion takes the named key and what is below it, not its parent.
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::LocalMachine, "Software\\Oskwell\\Quillmark"));
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::LocalMachine, "Software\\Oskwell"));
}

TEST(LegacyKeyMigration, HostKeyNamesBeginWithTheHostsPrefixes) {
  struct Case {
    std::u16string name;
    bool host;
  };
  // "PageLen" is a letter short of the prefix, and an empty name is shorter than either one.
  const Case cases[] = {{u"Quillmark", true},    {u"quillmarkX", true}, {u"PAGELENS", true}, {u"PageLen", false},
                        {u"MyQuillmark", false}, {u"Quill", false},     {u"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsHostKeyName(c.name), c.host);
}

}  // namespace
