/*
 * Runs the flat handles against a scoped registry and compares their answers with what the
 * registry's own functions find. The tests go from a DWORD default that Get writes, through values
 * stored by one handle and read by a fresh one, to the type of a raw value and the copying and
 * deleting of key trees. Operations are called as h->Get(h), since a plain function pointer does
 * not know which handle it was taken from.
 */
#include "reg_setting_handles.h"

#include <gtest/gtest.h>

#include <string>

#include "source/OBJECTS/le_coding.h"
#include "support/captured_boxes.h"
#include "support/scoped_registry.h"

namespace {

using lx::RegistryRoot;
using lxtest::ScopedRegistry;

const char16_t* kKey = u"Software\\Halvorn\\Quillmark\\LinkSettings\\Handles";
// The same key as kKey, in the narrow text that the direct registry functions take.
const std::string kStoredKey = "Software\\Halvorn\\Quillmark\\LinkSettings\\Handles";

TEST(RegSettingHandles, ADwordOnAMissingValueAnswersItsDefaultAndWritesItWhereTheRootAllows) {
  struct Case {
    int32_t kind;
    RegistryRoot root;
    bool written;
  } cases[] = {{RegRoot::RegRootUser, RegistryRoot::CurrentUser, true},
               {RegRoot::RegRootMachine, RegistryRoot::LocalMachine, false},
               {RegRoot::RegRootUserLegacy, RegistryRoot::CurrentUser, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new registry for each case: the first and third share CurrentUser, and a Count left by the
    // first would spoil the third.
    ScopedRegistry reg;
    DwordSettingHandle* h = CreateDwordSetting(c.kind, kKey, u"Count", 41);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Get(h), 41);
    lx::RegistryValue v;
    // Zero means found, so this compares whether the value is there with whether it should be.
    // Under the machine root the default is answered but not stored.
    ASSERT_EQ(lx::registryGetValue(c.root, kStoredKey, "Count", &v) == 0, c.written);
    if (c.written) {
      EXPECT_EQ(v.type, lx::kRegDword);
      EXPECT_EQ(lx::getU32(reinterpret_cast<const uint8_t*>(v.data.data())), 41u);
      EXPECT_EQ(h->Exists(h), 1);
    }
    // Copied out first, because h is null after the first call and h->destroy could not be read
    // again.
    auto* destroy = h->destroy;
    destroy(&h);
    EXPECT_EQ(h, nullptr);
    destroy(&h);  // a variable already null: nothing
    destroy(nullptr);
  }
}

TEST(RegSettingHandles, TypedValuesSetAndGetThroughTheirHandles) {
  ScopedRegistry reg;
  DwordSettingHandle* number = CreateDwordSetting(RegRoot::RegRootUser, kKey, u"Number", 1);
  // A negative number checks the way through a DWORD: -5 is held as 0xFFFFFFFB and must come back
  // as -5.
  number->Set(number, -5);
  BoolSettingHandle* flag = CreateBoolSetting(RegRoot::RegRootUser, kKey, u"Flag", 0);
  EXPECT_EQ(flag->Get(flag), 0);
  flag->Set(flag, 1);
  StringSettingHandle* text = CreateStringSetting(RegRoot::RegRootUser, kKey, u"Text", u"none");
  EXPECT_EQ(std::u16string(text->Get(text)), u"none");
  text->Set(text, u"Gr\u00fc\u00dfe");
  BinarySettingHandle* bytes = CreateBinarySetting(RegRoot::RegRootUser, kKey, u"Bytes");
  RegKeyBIN::Bytes missing = bytes->Get(bytes);
  EXPECT_EQ(missing.data, nullptr);
  EXPECT_EQ(missing.length, 0u);
  // The zero in the middle shows that the length, not an end mark, decides how much is stored.
  const uint8_t stored[] = {1, 0, 255, 7};
  bytes->Set(bytes, stored, sizeof stored);
  // Destroyed before the values are read again, so no object can answer from what it still holds.
  number->destroy(&number);
  flag->destroy(&flag);
  text->destroy(&text);
  bytes->destroy(&bytes);

  // Fresh handles read what the others stored.
  number = CreateDwordSetting(RegRoot::RegRootUser, kKey, u"Number", 1);
  flag = CreateBoolSetting(RegRoot::RegRootUser, kKey, u"Flag", 0);
  text = CreateStringSetting(RegRoot::RegRootUser, kKey, u"Text", u"none");
  bytes = CreateBinarySetting(RegRoot::RegRootUser, kKey, u"Bytes");
  EXPECT_EQ(number->Get(number), -5);
  EXPECT_EQ(flag->Get(flag), 1);
  EXPECT_EQ(std::u16string(text->Get(text)), u"Gr\u00fc\u00dfe");
  RegKeyBIN::Bytes got = bytes->Get(bytes);
  ASSERT_EQ(got.length, sizeof stored);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data), got.length),
            std::string(reinterpret_cast<const char*>(stored), sizeof stored));
  EXPECT_EQ(bytes->Exists(bytes), 1);
  number->destroy(&number);
  flag->destroy(&flag);
  text->destroy(&text);
  bytes->destroy(&bytes);
  EXPECT_EQ(text, nullptr);
}

TEST(RegSettingHandles, ARawHandleOfAnyTypeTakesTheStoredTypeWhenItLoads) {
  ScopedRegistry reg;
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, kStoredKey, "Name", "abc"), 0);
  RawSettingHandle* raw = CreateRawSetting(RegRoot::RegRootUser, kKey, u"Name", 0);
  ASSERT_NE(raw, nullptr);
  // No type is known until the value is loaded; GetData below loads it and takes over the stored
  // type.
  EXPECT_EQ(raw->GetType(raw), 0u);
  uint32_t length = 0;
  const uint8_t* data = raw->GetData(raw, &length);
  ASSERT_NE(data, nullptr);
  // The data is 8 bytes, or 4 units: "abc" and its closing zero. The explicit 4 keeps that zero in
  // the expected string.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data), length / 2), std::u16string(u"abc\0", 4));
  EXPECT_EQ(raw->GetType(raw), lx::kRegSz);

  const uint8_t other[] = {9, 8};
  raw->SetData(raw, other, sizeof other);
  lx::RegistryValue v;
  ASSERT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, kStoredKey, "Name", &v), 0);
  EXPECT_EQ(v.type, lx::kRegSz) << "stored with the type it took";
  EXPECT_EQ(v.data, std::string("\x09\x08"));
  EXPECT_EQ(raw->Exists(raw), 1);
  raw->Delete(raw);
  EXPECT_NE(lx::registryGetValue(RegistryRoot::CurrentUser, kStoredKey, "Name", &v), 0);
  raw->destroy(&raw);
  EXPECT_EQ(raw, nullptr);
}

TEST(RegSettingHandles, SectionsCreateEnumerateCopyAndDelete) {
  ScopedRegistry reg;
  // Catches message boxes; finding none at the end shows that the copy reported no failure.
  lxtest::CapturedBoxes boxes;
  const std::string source = kStoredKey + "\\Source";
  ASSERT_EQ(reg.seedText(RegistryRoot::CurrentUser, source + "\\Child", "Leaf", "1"), 0);
  ASSERT_EQ(reg.seedDword(RegistryRoot::CurrentUser, source, "Top", 2), 0);

  // The joined text lives until the end of this statement, which is enough because the creator
  // copies it.
  RegSectionHandle* from = CreateRegSectionHandle(RegRoot::RegRootUser, (std::u16string(kKey) + u"\\Source").c_str());
  RegSectionHandle* to = CreateRegSectionHandle(RegRoot::RegRootUser, (std::u16string(kKey) + u"\\Copy").c_str());
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(from->Exists(from), 1);
  char16_t name[kRegNameUnits];
  ASSERT_EQ(from->EnumSubKey(from, 0, name), 1);
  EXPECT_EQ(std::u16string(name), u"Child");
  // Child is the single subkey, so index 1 is past the end.
  EXPECT_EQ(from->EnumSubKey(from, 1, name), 0);
  ASSERT_EQ(from->EnumValue(from, 0, name), 1);
  EXPECT_EQ(std::u16string(name), u"Top");

  to->Create(to);
  to->CopyTreeFrom(to, from);
  to->Flush(to);
  EXPECT_EQ(ScopedRegistry::text(RegistryRoot::CurrentUser, kStoredKey + "\\Copy\\Child", "Leaf"), "1");
  EXPECT_EQ(to->DeleteTree(to), 1);
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, kStoredKey + "\\Copy"));
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, source));
  // A null source is ignored, here with the target key already deleted.
  to->CopyTreeFrom(to, nullptr);
  from->destroy(&from);
  to->destroy(&to);
  EXPECT_EQ(from, nullptr);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
