/*
 * Checks the typed registry values end to end: what they answer, what they write back and under
 * which root it lands. Registry contents are seeded raw, often with sizes or types that a typed
 * value would not write itself, and results are read back past the class. Since a value remembers
 * both its data and whether it exists, several tests use a second object or FreeData to force a
 * real read.
 */
#include "reg_value.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_libraries.h"
#include "platform/unicode_text.h"
#include "platform/win32_error.h"
#include "reg_key_str.h"
#include "support/captured_boxes.h"
#include "support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

// Splits the units by hand, low byte first, so "a" becomes 61 00 on any machine. No terminator is
// added; callers append two zero bytes where they want one.
std::string utf16le(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

TEST(RegValue, DefaultsAreWrittenBackOnlyOnReadWriteRoots) {
  struct Case {
    int32_t kind;
    RegistryRoot root;
    std::string stored;  // where a write-back lands
    bool written;
  };
  // Kinds 0 and 1 use the path as given. Kinds 2 and 3 find the key in neither vendor tree and so
  // end below the current root.
  const Case cases[] = {
      {0, RegistryRoot::CurrentUser, "Quillmark\\Prefs", true},
      {1, RegistryRoot::LocalMachine, "Quillmark\\Prefs", false},
      {2, RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\Prefs", true},
      {3, RegistryRoot::LocalMachine, "Software\\Halvorn\\Quillmark\\Prefs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Made anew for each kind, so that a default written in one round is not found in the next.
    ScopedRegistry reg;
    RegKeyDWORD quality(RegRoot(c.kind), u"Quillmark\\Prefs", u"JpegQuality", 90);
    EXPECT_EQ(quality.Get(), 90);
    lx::RegistryValue v;
    // Looks at the place where a write-back would land; on the read-only kinds the value must be
    // missing there although Get answered 90.
    int32_t r = lx::registryGetValue(c.root, c.stored, "JpegQuality", &v);
    EXPECT_EQ(r == 0, c.written);
    if (r == 0) {
      EXPECT_EQ(v.type, lx::kRegDword);
      // 90 is 0x5a, stored low byte first in four bytes.
      EXPECT_EQ(v.data, std::string("\x5a\0\0\0", 4));
    }
    RegKeySTR text(RegRoot(c.kind), u"Quillmark\\Prefs", u"Name", u"Untitled");
    EXPECT_EQ(std::u16string(text.Get()), u"Untitled");
    EXPECT_EQ(ScopedRegistry::text(c.root, c.stored, "Name"), c.written ? "Untitled" : "<missing>");
    EXPECT_EQ(std::u16string(text.Get()), u"Untitled");  // later Gets answer from the cache
  }
}

TEST(RegValue, StoredValuesAreReadAndSetValuesStored) {
  ScopedRegistry reg;
  // The same 32 bits read as a signed number: 0xFFFFFFFE is -2.
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, "Software\\V", "n", 0xFFFFFFFE), 0);
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, "Software\\V", "path", lx::kRegExpandSz,
                     utf16le(u"%HOME%/x") + std::string(2, '\0')),
            0);
  RegKeyDWORD n(RegRoot(0), u"Software\\V", u"n", 5);
  EXPECT_EQ(n.Get(), -2);
  RegKeySTR path(RegRoot(0), u"Software\\V", u"path", u"");
  // The variable comes back as it was stored, not expanded.
  EXPECT_EQ(std::u16string(path.Get()), u"%HOME%/x");  // REG_EXPAND_SZ reads as text

  RegKeyBOOL flag(RegSection(RegRoot(0), u"Software\\V"), u"flag", 0);
  flag.Set(1);
  // A second object has a cache of its own, so the 1 must come from the registry.
  RegKeyBOOL again(RegRoot(0), u"Software\\V", u"flag", 0);
  EXPECT_EQ(again.Get(), 1);
  RegKeySTR copy(path);
  EXPECT_EQ(std::u16string(copy.Get()), u"%HOME%/x");
}

TEST(RegValue, ADwordReadAsTextIsReplacedByTheDefault) {
  ScopedRegistry reg;
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, "Software\\V", "Title", 3), 0);
  RegKeySTR title(RegRoot(0), u"Software\\V", u"Title", u"Pages");
  EXPECT_EQ(title.Exists(), 0);  // of another type, so missing as a text
  EXPECT_EQ(std::u16string(title.Get()), u"Pages");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\V", "Title"), "Pages");

  // A value that changes type under a loaded one fails its next load with
  // 1629 and is written over in the same way.
  RegKeySTR name(RegRoot(0), u"Software\\V", u"Name", u"dflt");
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\V", "Name", "text"), 0);
  EXPECT_EQ(std::u16string(name.Get()), u"text");
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, "Software\\V", "Name", 9), 0);
  // Drops the data but not the remembered "present". Load therefore gets past Exists, and the type
  // check after the read is what fails.
  name.FreeData();
  lx::setLastError(0);
  EXPECT_EQ(std::u16string(name.Get()), u"dflt");
  EXPECT_EQ(lx::getLastError(), 1629u);
  lx::RegistryValue v;
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, "Software\\V", "Name", &v), 0);
  // The write-back uses the expected type, so the stored number turns into a text again.
  EXPECT_EQ(v.type, lx::kRegSz);
}

TEST(RegValue, StoredTextsAreReadNoFurtherThanTheirSize) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
    bool box;
  };
  // Whole units before the first null count. Seven bytes hold three units and a stray byte, giving
  // "abc"; one byte holds no unit, giving an empty text. Both raise the box, as does a missing
  // terminator. A value of 0 bytes is an empty text, not the default, and raises none. The last
  // row has no terminator either, yet gives a shortened text without a box.
  const Case cases[] = {
      {"terminated", utf16le(u"abc") + std::string(2, '\0'), u"abc", false},
      {"no terminator", utf16le(u"abc"), u"abc", true},
      {"odd size", utf16le(u"abc") + std::string(1, '\0'), u"abc", true},
      {"one byte", std::string(1, 'a'), u"", true},
      {"no bytes", "", u"", false},
      {"stops at a null", utf16le(u"ab") + std::string(2, '\0') + utf16le(u"cd") + std::string(2, '\0'), u"ab", false},
      {"the mail client's name", utf16le(u"Microsoft Outlook 2000"), u"Microsoft Outlook", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRegistry reg;
    SetHostLibraryFolder(LXTEST_HOSTLIB_DIR);
    ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, "Software\\S", "t", lx::kRegSz, c.bytes), 0);
    lxtest::CapturedBoxes boxes;
    // Cleared for each row, so the 24 checked below belongs to this read.
    lx::setLastError(0);
    RegKeySTR t(RegRoot(0), u"Software\\S", u"t", u"default");
    EXPECT_EQ(std::u16string(t.Get()), c.text);
    ASSERT_EQ(boxes.boxes().size(), c.box ? 1u : 0u);
    if (c.box) {
      // The box shows the text as it was cut, after the message for error 24.
      EXPECT_EQ(boxes.boxes()[0].text, "Attention:\n " + lx::win32ErrorText(24) + " \n" + lx::utf16ToUtf8(c.text));
      EXPECT_EQ(boxes.boxes()[0].caption, "Settings Error");
      EXPECT_EQ(lx::getLastError(), 24u);
    }
    SetHostLibraryFolder("");
  }
}

TEST(RegValue, AValueMissingFromTheCurrentKeyIsReadFromTheLegacyOne) {
  ScopedRegistry reg;
  // With this key present under the current root the legacy tree is not moved, so "b" can be
  // reached just by looking up the single value in the legacy key.
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\P", "a", "new"), 0);
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\Oskwell\\Quillmark\\P", "b", "old"), 0);
  RegKeySTR b(RegRoot(2), u"Quillmark\\P", u"b", u"none");
  EXPECT_EQ(std::u16string(b.Get()), u"old");
  // The section stays where the value was found.
  EXPECT_EQ(b.Section().Path(), u"Software\\Oskwell\\Quillmark\\P");
  // Writing it puts it below the current root.
  b.Set(u"changed");
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\Halvorn\\Quillmark\\P", "b"), "changed");
  // The old value is neither changed nor removed.
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, "Software\\Oskwell\\Quillmark\\P", "b"), "old");
}

TEST(RegValue, BinaryAndRawValues) {
  ScopedRegistry reg;
  RegKeyBIN missing(RegRoot(0), u"Software\\B", u"none");
  RegKeyBIN::Bytes got = missing.Get();
  // Without a default there is nothing to write back, and null tells a missing value from an empty
  // one.
  EXPECT_EQ(got.data, nullptr);
  EXPECT_EQ(got.length, 0u);

  RegKeyBIN blob(RegRoot(0), u"Software\\B", u"blob");
  const uint8_t bytes[] = {0, 1, 2, 0xFF};
  blob.Set(bytes, sizeof bytes);
  RegKeyBIN back(RegRoot(0), u"Software\\B", u"blob");
  // The pointer leads into the cache of "back", which must outlive its use.
  got = back.Get();
  ASSERT_EQ(got.length, sizeof bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data), got.length),
            std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));

  // A value of 0 bytes loads as one zero byte of size 0.
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, "Software\\B", "zero", lx::kRegBinary, ""), 0);
  RegValue zero(RegRoot(0), u"Software\\B", u"zero", lx::REG_BINARY);
  // Any number but 0, to show that GetData sets the size.
  uint32_t size = 99;
  const uint8_t* data = zero.GetData(&size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(data[0], 0);

  // Expected type 0 takes any type and adopts the stored one on load.
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, "Software\\B", "any", "x"), 0);
  RegValue any(RegRoot(0), u"Software\\B", u"any", 0);
  // Asking for the type probes the value but does not load it, so the 0 stays until GetData.
  EXPECT_EQ(any.GetType(), 0u);
  ASSERT_NE(any.GetData(&size), nullptr);
  EXPECT_EQ(any.GetType(), lx::REG_SZ);
  any.Delete();
  // Delete forgot the remembered state, so this answer comes from a new probe.
  EXPECT_EQ(any.Exists(), 0);
  lx::RegistryValue v;
  EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, "Software\\B", "any", &v), lx::kRegFileNotFound);
}

TEST(RegValue, AShortDwordIsReadNoFurtherThanItsSize) {
  ScopedRegistry reg;
  // Two bytes, low one first: 0x07 + 0x01 * 256 = 0x0107. The two upper bytes come from the zeroed
  // buffer in Get, and the short value is not taken for a missing one.
  ASSERT_EQ(reg.seed(RegistryRoot::CurrentUser, "Software\\D", "n", lx::kRegDword, "\x07\x01"), 0);
  RegKeyDWORD n(RegRoot(0), u"Software\\D", u"n", 0);
  EXPECT_EQ(n.Get(), 0x0107);
}

}  // namespace
