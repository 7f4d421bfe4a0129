/*
 * Runs RegSection against a registry that the tests seed and then inspect directly through the
 * lx:: store functions, so a wrong result cannot hide behind the class's own reading. Where a call
 * must not write, the root's whole file is compared before and after. Failures come from an access
 * hook that denies chosen paths, and message boxes are captured for checking. The hook, the host
 * library folder and the mark that a box was already shown belong to the process, not to a
 * section, so a test sets them before its first probe.
 */
#include "reg_section.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_libraries.h"
#include "platform/unicode_text.h"
#include "platform/win32_error.h"
#include "support/captured_boxes.h"
#include "support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

// Walks the store itself and not EnumSubKey, so checks of DeleteTree do not lean on the class
// under test. A missing path gives an empty list, the same as a key without subkeys.
std::vector<std::string> subkeysOf(RegistryRoot root, const std::string& path) {
  std::vector<std::string> names;
  lx::RegistryStore::read(root, [&](const lx::RegistryKey& tree) {
    if (const lx::RegistryKey* k = tree.find(path))
      for (const auto& sub : k->subkeys()) names.push_back(sub->name());
    return 0;
  });
  return names;
}

// The root's stored form as one string. Two equal snapshots show that the calls between them
// changed nothing, which a check of single values could not.
std::string rootFile(RegistryRoot root) { return lxtest::readFile(lx::registryRootFile(root)); }

TEST(RegSection, RootKindsNameTheirKeyAndRights) {
  struct Case {
    int32_t kind;
    lx::HKEY key;
    lx::REGSAM access;
  };
  // The masks are written as numbers so that a changed constant in the header fails here. 0x2001F
  // and 0x20019 differ by 0x6, the rights to set values and to create subkeys. Kinds 4 and -1 lie
  // just outside the enum and must give null and 0 without throwing.
  const Case cases[] = {
      {0, lx::HKEY_CURRENT_USER, 0x2001F},
      {1, lx::HKEY_LOCAL_MACHINE, 0x20019},
      {2, lx::HKEY_CURRENT_USER, 0x2001F},
      {3, lx::HKEY_LOCAL_MACHINE, 0x20019},
      {4, nullptr, 0},
      {-1, nullptr, 0},
  };
  for (const Case& c : cases) {
    RegRoot root(c.kind);
    EXPECT_EQ(root.GetKind(), c.kind);
    EXPECT_EQ(root.GetHKey(), c.key) << c.kind;
    EXPECT_EQ(root.Access(), c.access) << c.kind;
  }
}

TEST(RegSection, PathsMoveBetweenTheVendorRoots) {
  struct Case {
    std::u16string path;
    std::u16string current;
    std::u16string legacy;
  };
  // The root is matched without regard to case, but a switch puts in the new root's own spelling:
  // software\OSKWELL\Quillmark\Config becomes Software\Halvorn\Quillmark\Config. Switching to the
  // root a path already has leaves its spelling alone. A path below neither root is placed under
  // the wanted one, and an empty path becomes the bare root without a trailing backslash.
  const Case cases[] = {
      {u"Software\\Oskwell", u"Software\\Halvorn", u"Software\\Oskwell"},
      {u"Software\\Oskwell\\", u"Software\\Halvorn", u"Software\\Oskwell"},
      {u"software\\OSKWELL\\Quillmark\\Config", u"Software\\Halvorn\\Quillmark\\Config",
       u"software\\OSKWELL\\Quillmark\\Config"},
      {u"Software\\Halvorn\\Quillmark", u"Software\\Halvorn\\Quillmark", u"Software\\Oskwell\\Quillmark"},
      {u"Quillmark\\Config", u"Software\\Halvorn\\Quillmark\\Config", u"Software\\Oskwell\\Quillmark\\Config"},
      {u"", u"Software\\Halvorn", u"Software\\Oskwell"},
  };
  for (const Case& c : cases) {
    RegSection toCurrent(RegRoot(2), c.path);
    toCurrent.SwitchToCurrentRoot();
    EXPECT_EQ(toCurrent.Path(), c.current) << lx::utf16ToUtf8(c.path);
    EXPECT_TRUE(toCurrent.IsCurrentRoot());
    RegSection toLegacy(RegRoot(2), c.path);
    toLegacy.SwitchToLegacyRoot();
    EXPECT_EQ(toLegacy.Path(), c.legacy) << lx::utf16ToUtf8(c.path);
    EXPECT_TRUE(toLegacy.IsLegacyRoot());
  }
  RegSection one(RegRoot(0), u"A\\B\\\\");
  EXPECT_EQ(one.Path(), u"A\\B\\");  // one trailing backslash is dropped
  one.AppendSubKey(u"C");
  EXPECT_EQ(one.Path(), u"A\\B\\\\C");
  RegSection copy(one);
  EXPECT_EQ(copy.Path(), one.Path());
  // The probe result is not copied; a copy has to ask the registry for itself.
  EXPECT_EQ(copy.State(), -1);
  RegSection byDefault;
  EXPECT_EQ(byDefault.Root().GetKind(), 2);
  EXPECT_EQ(byDefault.Path(), u"");
}

// The user's legacy tree: two levels, values of each type, one of 0 bytes,
// and a key without anything in it.
void seedLegacyUserTree(ScopedRegistry& reg) {
  const std::string base = "Software\\Oskwell\\Quillmark\\Sitecaster";
  // The ASSERT_ macros return without a value, so this helper has to stay void. A failed seed ends
  // the helper, not the test that called it.
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, base, "Title", "My pages"), 0);
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, base, "Thumbs", 7), 0);
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, base, "Blob", lx::kRegBinary, "\x01\x02\x03"), 0);
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, base, "Nothing", lx::kRegBinary, ""), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, base + "\\Servers\\one", "Host", "ftp.example"), 0);
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, base + "\\Servers\\one", "Zero", lx::kRegSz, ""), 0);
  // The seed calls above each name a value, so a key without values has to be added to the tree by
  // hand.
  ASSERT_TRUE(
      lx::RegistryStore::update(RegistryRoot::CurrentUser, [&](lx::RegistryKey& t, bool* ch) {
        t.addSubkey("Software").addSubkey("Oskwell").addSubkey("Quillmark").addSubkey("Sitecaster").addSubkey("Bare");
        *ch = true;
        return 0;
      }) == 0);
  // A sibling outside the moved key, to show that the move takes just the key that was asked for.
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\Oskwell\\Other", "v", "stays"), 0);
}

TEST(RegSection, KindTwoMovesALegacyTreeToTheCurrentRoot) {
  ScopedRegistry reg;
  seedLegacyUserTree(reg);
  RegSection section(RegRoot(RegRoot::RegRootUserLegacy), u"Quillmark\\Sitecaster");
  // This question writes: Exists finds nothing under the current root, copies the legacy tree
  // there, removes the old one and leaves the section on the new path.
  EXPECT_EQ(section.Exists(), 1);
  EXPECT_EQ(section.Path(), u"Software\\Halvorn\\Quillmark\\Sitecaster");

  const std::string now = "Software\\Halvorn\\Quillmark\\Sitecaster";
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, now, "Title"), "My pages");
  lx::RegistryValue v;
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, now, "Thumbs", &v), 0);
  EXPECT_EQ(v.type, lx::kRegDword);
  // The length 4 is needed because a string built from the literal alone would end at the first
  // zero byte. 7 is stored low byte first as 07 00 00 00.
  EXPECT_EQ(v.data, std::string("\x07\0\0\0", 4));
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, now, "Blob", &v), 0);
  EXPECT_EQ(v.type, lx::kRegBinary);
  EXPECT_EQ(v.data, "\x01\x02\x03");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, now + "\\Servers\\one", "Host"), "ftp.example");
  // Values of 0 bytes are left behind, and so is a key with nothing in it.
  EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, now, "Nothing", &v), lx::kRegFileNotFound);
  EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, now + "\\Servers\\one", "Zero", &v), lx::kRegFileNotFound);
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, now + "\\Bare"));

  // The legacy copy is gone; what else lies under the legacy root stays.
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\Oskwell\\Quillmark\\Sitecaster"));
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\Oskwell\\Other", "v"), "stays");

  // A second section finds the key where it now is and moves nothing more.
  std::string before = rootFile(RegistryRoot::CurrentUser);
  RegSection again(RegRoot(RegRoot::RegRootUserLegacy), u"Quillmark\\Sitecaster");
  EXPECT_EQ(again.Exists(), 1);
  EXPECT_EQ(rootFile(RegistryRoot::CurrentUser), before);
}

TEST(RegSection, KindThreeReadsALegacyKeyInPlaceAndWritesNothing) {
  ScopedRegistry reg(lx::RegistryElevation::NotElevated);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Oskwell\\Quillmark\\Directories", "VexProgram",
                         "/opt/quillmark"),
            0);
  // Taken after the seeding, so the later comparisons cover just what the sections do.
  std::string machine = rootFile(RegistryRoot::LocalMachine);
  RegSection section(RegRoot(RegRoot::RegRootMachineLegacy), u"Quillmark\\Directories");
  EXPECT_EQ(section.Exists(), 1);
  EXPECT_EQ(section.Path(), u"Software\\Oskwell\\Quillmark\\Directories");
  // EnumValue is given no buffer size, so the caller must supply kRegNameUnits units.
  char16_t name[kRegNameUnits];
  ASSERT_EQ(section.EnumValue(0, name), 1);
  EXPECT_EQ(std::u16string(name), u"VexProgram");
  // Index 1 is past the single value; 0 is the normal end of an enumeration.
  EXPECT_EQ(section.EnumValue(1, name), 0);
  EXPECT_EQ(rootFile(RegistryRoot::LocalMachine), machine);
  // The user's root is checked too, since a machine key copied there would leave the machine's
  // file unchanged.
  EXPECT_EQ(rootFile(RegistryRoot::CurrentUser), "");

  RegSection none(RegRoot(RegRoot::RegRootMachineLegacy), u"Quillmark\\Nowhere");
  EXPECT_EQ(none.Exists(), 0);
  // Found in neither tree, the section ends on the current root, not on the legacy path it tried
  // last.
  EXPECT_EQ(none.Path(), u"Software\\Halvorn\\Quillmark\\Nowhere");
  none.Open();  // read-only and missing: stays closed, makes nothing
  EXPECT_EQ(none.Handle(), nullptr);
  EXPECT_EQ(rootFile(RegistryRoot::LocalMachine), machine);
}

TEST(RegSection, DeleteTreeTakesEverythingAndStopsAtASubkeyThatStays) {
  ScopedRegistry reg;
  for (const char* key : {"Software\\T\\a\\x", "Software\\T\\a\\y", "Software\\T\\b", "Software\\T\\c"})
    ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, key, "v", "1"), 0);
  RegSection whole(RegRoot(0), u"Software\\T\\a");
  EXPECT_TRUE(whole.DeleteTree());
  EXPECT_EQ(subkeysOf(RegistryRoot::CurrentUser, "Software\\T"), (std::vector<std::string>{"b", "c"}));

  // "b" cannot be deleted: the walk ends there instead of meeting it for ever.
  lx::setRegistryAccessHook([](RegistryRoot, const std::string& path, lx::REGSAM access) {
    // True denies the call. Just the delete right on "b" is refused, so the key can still be
    // opened for reading while the tree is walked.
    return access == lx::kRegDelete && lx::equalNoCase(path, "Software\\T\\b");
  });
  RegSection top(RegRoot(0), u"Software\\T");
  EXPECT_FALSE(top.DeleteTree());
  // "b" stays and so must its parent, as a key is deleted after its subkeys.
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\T\\b"));
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\T"));
  EXPECT_EQ(lx::getLastError(), static_cast<uint32_t>(lx::kRegAccessDenied));
  // The hook would go on refusing "b"; with it gone, the same section object can finish the
  // deletion.
  lx::setRegistryAccessHook(nullptr);
  EXPECT_TRUE(top.DeleteTree());
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\T"));
  EXPECT_FALSE(top.DeleteTree());  // nothing left to delete
}

TEST(RegSection, AccessDeniedShowsOneBoxPerProcess) {
  ScopedRegistry reg;
  SetHostLibraryFolder(LXTEST_HOSTLIB_DIR);
  // An earlier test in this process may have used up the single box.
  RegSection::ResetAccessDeniedReport();
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\Locked\\one", "v", "1"), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\Locked\\two", "v", "1"), 0);
  lx::setRegistryAccessHook([](RegistryRoot, const std::string& path, lx::REGSAM) {
    // "Software\Locked" is 8 + 1 + 6 = 15 units, so both keys below it match. The access mask is
    // ignored, which denies reading as well.
    return lx::compareNoCase(path.substr(0, 15), "Software\\Locked") == 0;
  });
  lxtest::CapturedBoxes boxes;
  // Cleared so that the 5 checked below must come from these probes.
  lx::setLastError(0);
  RegSection one(RegRoot(0), u"Software\\Locked\\one");
  RegSection two(RegRoot(0), u"Software\\Locked\\two");
  EXPECT_EQ(one.Exists(), 0);
  EXPECT_EQ(two.Exists(), 0);
  // Two sections were refused but one box appeared, and its text names the first key.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Settings Error");
  EXPECT_EQ(boxes.boxes()[0].text, "Attention:\n " + lx::win32ErrorText(5) +
                                       " \nThe settings key Software\\Locked\\one may not be read here.");
  EXPECT_EQ(lx::getLastError(), 5u);
  // With no rights left the section counts as read-only, which makes RegValue::Store return
  // without trying to write.
  EXPECT_EQ(one.AccessMask(), 0u);
  EXPECT_TRUE(one.IsReadOnly());

  // Without the host's libraries the box has texts of its own.
  RegSection::ResetAccessDeniedReport();
  // No libraries can be loaded from this folder, so the caption changes from "Settings Error" to
  // the built-in "Internal Error".
  SetHostLibraryFolder("/nonexistent");
  RegSection three(RegRoot(0), u"Software\\Locked\\two");
  EXPECT_EQ(three.Exists(), 0);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].caption, "Internal Error");
  EXPECT_NE(boxes.boxes()[1].text.find("Software\\Locked\\two"), std::string::npos);
  SetHostLibraryFolder("");
}

TEST(RegSection, CopyTreeFromCopiesKeysAndValuesButNotEmptyOnes) {
  ScopedRegistry reg;
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\From\\k1\\k2", "deep", "d"), 0);
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, "Software\\From", "n", 42), 0);
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, "Software\\From", "empty", lx::kRegBinary, ""), 0);
  RegSection from(RegRoot(0), u"Software\\From");
  RegSection to(RegRoot(0), u"Software\\To");
  // The target key does not exist yet; the copy has to make it.
  to.CopyTreeFrom(from);
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\To\\k1\\k2", "deep"), "d");
  lx::RegistryValue v;
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, "Software\\To", "n", &v), 0);
  // 42 is 0x2a, stored low byte first.
  EXPECT_EQ(v.data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, "Software\\To", "empty", &v), lx::kRegFileNotFound);
  // A plain copy leaves the source in place, unlike the move made for kind 2.
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\From\\k1\\k2"));
}

TEST(RegSection, EnumerationOfAMissingKeyGivesNothing) {
  ScopedRegistry reg;
  // Kind 1 is read-only, so opening the missing key does not create it.
  RegSection missing(RegRoot(1), u"Software\\Nowhere");
  char16_t name[kRegNameUnits];
  EXPECT_EQ(missing.EnumSubKey(0, name), 0);
  EXPECT_EQ(missing.EnumValue(0, name), 0);
  EXPECT_EQ(missing.Exists(), 0);
  // The section has no open key here, so the flush fails on the handle; the error is reported and
  // does not reach the caller as an exception.
  missing.Flush();
  EXPECT_EQ(lx::getLastError(), static_cast<uint32_t>(lx::kRegInvalidHandle));
}

}  // namespace
