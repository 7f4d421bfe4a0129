/*
 * Checks the setting groups against a registry that each test sets up through ScopedRegistry,
 * seeding values by full key path and reading them back through the aggregates. The preference
 * tables pair each field with its expected default and drive one loop per value type. Other tests
 * look at the store itself, to show which reads write and which leave it untouched. The
 * desktop-delivery answer outlives a ScopedRegistry, because it is kept for the whole process.
 */
#include "host_config.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

// The registry calls used here take the whole path in UTF-8, vendor part included, where the code
// under test names only what follows the vendor.
const std::string kPrefs = "Software\\Halvorn\\Quillmark\\Quillmark User Preferences";

// The user's preferences and their defaults, group by group.
struct TextDefault {
  // A pointer to member names the field without an instance, so one loop can read every row from
  // the same prefs object. The field's type is part of the pointer's type, which is why texts,
  // numbers and switches need a struct and a table each.
  RegKeySTR HostUserPreferences::*value;
  std::u16string def;
};
struct NumberDefault {
  RegKeyDWORD HostUserPreferences::*value;
  int32_t def;
};
struct SwitchDefault {
  RegKeyBOOL HostUserPreferences::*value;
  int32_t def;
};

// The defaults are written out again here and not taken from the constructor, so a default changed
// by accident shows as a failure. A new preference needs a row in the table of its type.
const TextDefault kTexts[] = {
    {&HostUserPreferences::NewItemUnits, u""},
    {&HostUserPreferences::NewItemResolution, u"200"},
    {&HostUserPreferences::NewItemWidth, u"1700"},
    {&HostUserPreferences::NewItemHeight, u"2000"},
    {&HostUserPreferences::ImpExpDir, u""},
    {&HostUserPreferences::ImportFormat, u""},
    {&HostUserPreferences::ExportFormat, u""},
    {&HostUserPreferences::ImageSizeResolutionUnits, u""},
    {&HostUserPreferences::ImageSize2ResolutionUnits, u""},
    {&HostUserPreferences::ImageSizeWidthUnits, u""},
    {&HostUserPreferences::NewItemNameFormat, u""},
    {&HostUserPreferences::NewItemNameFormatCustomPattern, u""},
    {&HostUserPreferences::DefaultNewFolderName, u""},
    {&HostUserPreferences::ImportPDFPageFolder, u""},
    {&HostUserPreferences::ScanDocName, u""},
    {&HostUserPreferences::ScanPrefixName, u""},
    {&HostUserPreferences::ScanSuffixName, u""},
    {&HostUserPreferences::ScanSeparatorName, u" "},
};
const NumberDefault kNumbers[] = {
    {&HostUserPreferences::NewItemImageType, 1},  {&HostUserPreferences::JpegQuality, 90},
    {&HostUserPreferences::JpegQualityRadio, 0},  {&HostUserPreferences::ExportImageResolution, 0},
    {&HostUserPreferences::ExportImageColor, 0},  {&HostUserPreferences::DefaultFolderColor, 0x96FFFF},
    {&HostUserPreferences::UntitledNameIndex, 0}, {&HostUserPreferences::UntitledNameDayno, 0},
    {&HostUserPreferences::ArrangeBy, 0},         {&HostUserPreferences::PDFNormalRenderRes, 200},
    {&HostUserPreferences::PageLensPDFRes, 3},    {&HostUserPreferences::PageLensCustomPDFRes, 0},
    {&HostUserPreferences::DefaultZoom, 0},       {&HostUserPreferences::ItemCount, 1000},
    {&HostUserPreferences::PDFEImageType, 2},     {&HostUserPreferences::PDFEResolution, 2},
    {&HostUserPreferences::StarterHWnd, 0},       {&HostUserPreferences::ItemDoubleClickAction, 0},
    {&HostUserPreferences::SaveAsPDFFlavor, 0},   {&HostUserPreferences::SaveAsPDFOptimizeImage, 1},
    {&HostUserPreferences::PrintDrvrOutFmt, 1},   {&HostUserPreferences::ItemNumbering, 0},
    {&HostUserPreferences::PDFSecurity, 0},
};
const SwitchDefault kSwitches[] = {
    {&HostUserPreferences::SaveAllForAllItems, 1},
    {&HostUserPreferences::OleEmbedFullSize, 1},
    {&HostUserPreferences::DoAutoSave, 0},
    {&HostUserPreferences::UseMRC, 0},
    {&HostUserPreferences::AutoLaunchForeignItem, 0},
    {&HostUserPreferences::ShowGrayDesktopBackground, 0},
    {&HostUserPreferences::NewItemNameFormatDayLeadingZeroes, 0},
    {&HostUserPreferences::OpenMultiInstance, 0},
    {&HostUserPreferences::NewItemNameFormatUseCustom, 0},
    {&HostUserPreferences::ShowNewFolderDlg, 1},
    {&HostUserPreferences::AutoArrange, 0},
    {&HostUserPreferences::DoNotDeleteTempFiles, 0},
    {&HostUserPreferences::PrintablePDFNote, 1},
    {&HostUserPreferences::PrintablePDFText, 1},
    {&HostUserPreferences::PrintablePDFHighlight, 1},
    {&HostUserPreferences::PrintablePDFLine, 1},
    {&HostUserPreferences::PrintablePDFScribble, 1},
    {&HostUserPreferences::PrintablePDFStamp, 1},
    {&HostUserPreferences::FileNameExtension, 0},
    {&HostUserPreferences::PropPaneShowed, 0},
    {&HostUserPreferences::ShowPageTitles, 1},
    {&HostUserPreferences::ShowToolTips, 1},
    {&HostUserPreferences::ApplyDefaultPage, 1},
    {&HostUserPreferences::PDFESearchable, 0},
    {&HostUserPreferences::PDFECopy, 1},
    {&HostUserPreferences::PDFEDefault, 0},
    {&HostUserPreferences::PDFEDontShow, 0},
    {&HostUserPreferences::DoNotShowStarter, 0},
    {&HostUserPreferences::NewStyleThumbs, 1},
    {&HostUserPreferences::TruncateLongItemName, 1},
    {&HostUserPreferences::DeleteOCRCacheRecursive, 1},
    {&HostUserPreferences::ScanDocNameIsCustom, 1},
    {&HostUserPreferences::ScanPrefixNameIsCustom, 0},
};

// Get is what writes a default back, so the loops have to read every field before the store is
// counted.
TEST(HostConfig, EveryPreferenceAnswersItsDefaultAndWritesItBack) {
  ScopedRegistry reg;
  HostUserPreferences prefs;
  size_t count = 0;
  for (const TextDefault& t : kTexts) {
    // The value's name is added to the message because the loop's line alone would not tell which
    // row failed.
    EXPECT_EQ(std::u16string((prefs.*t.value).Get()), t.def) << lx::utf16ToUtf8((prefs.*t.value).Name());
    ++count;
  }
  for (const NumberDefault& n : kNumbers) {
    EXPECT_EQ((prefs.*n.value).Get(), n.def) << lx::utf16ToUtf8((prefs.*n.value).Name());
    ++count;
  }
  for (const SwitchDefault& s : kSwitches) {
    EXPECT_EQ((prefs.*s.value).Get(), s.def) << lx::utf16ToUtf8((prefs.*s.value).Name());
    ++count;
  }
  // 18 texts, 23 numbers and 33 switches make 74. Adding a row means raising this count and the
  // one of stored values together.
  EXPECT_EQ(count, 74u);
  size_t stored = 0;
  // If the key is not found, stored stays 0 and the check below fails, so a missing key cannot
  // pass unnoticed.
  lx::RegistryStore::read(RegistryRoot::CurrentUser, [&](const lx::RegistryKey& tree) {
    if (const lx::RegistryKey* key = tree.find(kPrefs)) stored = key->values().size();
    return 0;
  });
  EXPECT_EQ(stored, 74u);  // every name distinct, every one written
}

TEST(HostConfig, AUserWithoutPreferencesGetsTheKeyOnFirstRead) {
  ScopedRegistry reg;
  // Checked before anything is read, so that the key found later must come from the Get below.
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, kPrefs));
  HostUserPreferences prefs;
  EXPECT_EQ(prefs.JpegQuality.Get(), 90);
  lx::RegistryValue v;
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, kPrefs, "JpegQuality", &v), 0);
  EXPECT_EQ(v.type, lx::kRegDword);
  // 90 is 0x5a, stored as a DWORD with its lowest byte first. The length 4 is given because a
  // plain literal would end at the first null byte.
  EXPECT_EQ(v.data, std::string("\x5a\0\0\0", 4));
  // Only the value that was read is written: building the aggregate stores nothing for its other
  // fields.
  EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, kPrefs, "ItemCount", &v), lx::kRegFileNotFound);

  // 3 differs from the default 0, so the answer below can only come from the stored value.
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, kPrefs, "ItemNumbering", 3), 0);
  HostUserPreferences again;
  EXPECT_EQ(again.ItemNumbering.Get(), 3);
}

// The value is seeded below the legacy vendor's key alone, so finding it shows that the machine's
// root falls back to that tree.
TEST(HostConfig, LegacyMachineDirectoriesAreReadInPlace) {
  ScopedRegistry reg;
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Oskwell\\Quillmark\\Directories", "VexProgram",
                         "/opt/oskwell/quillmark"),
            0);
  // The whole file is kept as text, so that any write to the machine's root, be it a copied value
  // or a stored default, shows in the comparison below.
  std::string machine = lxtest::readFile(lx::registryRootFile(RegistryRoot::LocalMachine));
  HostDirectories dirs;
  EXPECT_EQ(std::u16string(dirs.VexProgram.Get()), u"/opt/oskwell/quillmark");
  // Missing in both trees, so this read answers the default, the case in which a user's value
  // would be written.
  EXPECT_EQ(std::u16string(dirs.VexData.Get()), u"");
  EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::LocalMachine)), machine);
  // Has to come before the read of QuillmarkFolder, which creates the user's key.
  EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser)), "");
  // A folder of the user's is written back below the user's root.
  EXPECT_EQ(std::u16string(dirs.QuillmarkFolder.Get()), u"");
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\Directories"));
}

TEST(HostConfig, FeatureBits) {
  struct Case {
    uint32_t features;
    int32_t bit0, bit1, bit2;
  };
  // 5 is binary 101 and 2 is 010, so each bit is seen both set and clear. 0xFFFFFFF8 has all but
  // the lowest three bits set and shows that higher bits do not leak into the answers.
  for (const Case& c : {Case{5, 1, 0, 1}, Case{2, 0, 1, 0}, Case{0xFFFFFFF8, 0, 0, 0}}) {
    // Made anew for each case, so a seeded value does not carry over into the next one.
    ScopedRegistry reg;
    ASSERT_EQ(
        reg.seedDword(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Version", "Features", c.features), 0);
    EXPECT_EQ(HasFeatureBit0(), c.bit0) << c.features;
    EXPECT_EQ(HasFeatureBit1(), c.bit1) << c.features;
    EXPECT_EQ(HasFeatureBit2(), c.bit2) << c.features;
  }
  // With nothing seeded, Features takes its default 0.
  ScopedRegistry none;
  EXPECT_EQ(HasFeatureBit0(), 0);
}

TEST(HostConfig, TheImportFiltersFolder) {
  struct Case {
    const char* inso;       // null: no value
    const char* utilities;  // null: no value
    std::u16string folder;
  };
  // In order: an empty Inso falls back, without doubling the slash; a missing Inso falls back,
  // with the slash added; a set Inso wins and loses its trailing slash; with neither value only
  // "/Inso" is left.
  const Case cases[] = {
      {"", "/opt/qm/utilities/", u"/opt/qm/utilities/Inso"},
      {nullptr, "/opt/qm/utilities", u"/opt/qm/utilities/Inso"},
      {"/opt/filters/", "/opt/qm/utilities", u"/opt/filters"},
      {nullptr, nullptr, u"/Inso"},
  };
  for (const Case& c : cases) {
    ScopedRegistry reg;
    const std::string key = "Software\\Halvorn\\Quillmark\\Directories";
    // A null pointer skips the seeding, which keeps a missing value apart from one that is there
    // but empty.
    if (c.inso) {
      ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, key, "Inso", c.inso), 0);
    }
    if (c.utilities) {
      ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, key, "VexUtilities", c.utilities), 0);
    }
    EXPECT_EQ(GetImportFiltersFolder(), c.folder);
  }
}

TEST(HostConfig, ScannerHelpFilesEditionAndLiveUpdate) {
  ScopedRegistry reg;
  const std::string help = "Software\\Halvorn\\Quillmark\\ScannerHelpFiles";
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, help, "Model A", "/opt/help/a.chm"), 0);
  // Seeded between the two texts, so the test also shows that a skipped value does not end the
  // enumeration.
  ASSERT_EQ(reg.seedDword(RegistryRoot::LocalMachine, help, "Not text", 4), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, help, "Model B", "/opt/help/b.chm"), 0);
  // The old entry must be gone afterwards: the function replaces the list and does not append to
  // it.
  std::vector<std::u16string> list{u"stale"};
  ReadScannerHelpFiles(&list);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"/opt/help/a.chm", u"/opt/help/b.chm"}));

  // The next steps build on each other: no edition code, then an edition code without a pool
  // entry, then both. The first two answer 0 for different reasons.
  EXPECT_EQ(GetHostEditionCode(), u"");
  EXPECT_EQ(IsLiveUpdateRegistered(), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark", "EditionCode", "PRO"), 0);
  EXPECT_EQ(GetHostEditionCode(), u"PRO");
  EXPECT_EQ(IsLiveUpdateRegistered(), 0);
  // 7 and not 1, to show that the DWORD is passed on unchanged.
  ASSERT_EQ(reg.seedDword(RegistryRoot::ClassesRoot, "Updraft\\Product Pool", "PRO", 7), 0);
  EXPECT_EQ(IsLiveUpdateRegistered(), 7);

  // The key exists by now, with EditionCode in it, yet the values missing from it still answer
  // their defaults.
  HostVersionInfo info;
  EXPECT_EQ(std::u16string(info.ProductVersion.Get()), u"11.1");
  EXPECT_EQ(std::u16string(info.ProductName.Get()), u"Halvorn Quillmark 11.1");
}

TEST(HostConfig, DesktopDeliveryIsReadOncePerProcess) {
  ScopedRegistry reg;
  ASSERT_EQ(
      reg.seedDword(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Config", "DisableDesktopDelivery", 1),
      0);
  // Has to be the first call in the process that asks for this answer. Nothing resets the
  // remembered value, so an earlier call from another test would settle it before the seed above.
  EXPECT_TRUE(IsDesktopDeliveryDisabled());
  ASSERT_EQ(
      reg.seedDword(RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Config", "DisableDesktopDelivery", 0),
      0);
  EXPECT_TRUE(IsDesktopDeliveryDisabled());  // remembered
  HostConfig config;
  // The aggregate goes past the remembered answer and sees the 0 just stored.
  EXPECT_EQ(config.DisableDesktopDelivery.Get(), 0);
  EXPECT_EQ(config.Language.Get(), 1033);
  EXPECT_EQ(std::u16string(config.ResourceLibrary.Get()), u"QuillRes.dll");
}

}  // namespace
