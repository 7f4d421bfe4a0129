/*
 * Checks the registry calls end to end: keys and values go in through one call and are read back
 * through another, often with the W call on one side and the A call on the other, so that both
 * views of the same store are compared. Each test declares its ScopedRegistry before any Key, so
 * the handles are closed before that object goes away. Where a test needs keys without a handle,
 * it seeds them straight through the store's functions. Setup that later steps rest on uses
 * ASSERT, which ends the test at once.
 */
#include "platform/win_registry.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "support/scoped_registry.h"

namespace {

using namespace lx;
using lxtest::ScopedRegistry;

// An open key closed at the end of the scope.
struct Key {
  // Null means there is nothing to close. Tests pass &h straight to the open calls, so give each
  // Key at most one successful open: a second would overwrite the first handle and leave it open.
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// Lists the subkey names in UTF-8 by raising the index until a call answers something other than
// 0. An error ends the list just as its end does, so names must fit the 64 bytes with their null.
std::vector<std::string> subkeysOf(HKEY key) {
  std::vector<std::string> names;
  char name[64];
  for (uint32_t i = 0;; ++i) {
    // Set afresh on each pass, because the call replaces the buffer's size with the length of the
    // name it found.
    uint32_t size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
    names.emplace_back(name, size);
  }
  return names;
}

TEST(WinRegistry, KeysAreMadeOpenedAndReadWithoutRegardToCase) {
  ScopedRegistry reg;
  Key made;
  uint32_t disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Halvorn\\Quillmark", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &made.h, &disposition),
            0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const char16_t text[] = u"11.1";
  // Sizes are in bytes and include the null: four characters and the null make 5 units, so 10
  // bytes are stored, and the query below must report the same 10.
  ASSERT_EQ(RegSetValueExW(made.h, u"Version", 0, REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof text), 0);

  Key again;
  // Creating a key that exists only opens it. The other spelling must lead to the key made above,
  // which the disposition and the value read through this handle both show.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\halvorn\\QUILLMARK", 0, nullptr, 0, KEY_READ, nullptr,
                            &again.h, &disposition),
            0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  char16_t got[16] = {};
  uint32_t size = sizeof got, type = 0;
  ASSERT_EQ(RegQueryValueExW(again.h, u"VERSION", nullptr, &type, reinterpret_cast<uint8_t*>(got), &size), 0);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(std::u16string(got), u"11.1");

  Key missing;
  // A failed open leaves the handle null, so the Key has nothing to close at the end of the scope.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &missing.h), kRegFileNotFound);
  EXPECT_EQ(missing.h, nullptr);
  EXPECT_EQ(RegQueryValueExW(again.h, u"Nothing", nullptr, nullptr, nullptr, &size), kRegFileNotFound);
}

TEST(WinRegistry, QueriesAnswerTheSizeAndMoreDataWhenTheBufferIsSmall) {
  ScopedRegistry reg;
  Key k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Sizes", &k.h), 0);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(RegSetValueExA(k.h, "bin", 0, REG_BINARY, bytes, sizeof bytes), 0);
  // Null data of size 0 stores a value that exists but is empty, which is not the same as a
  // missing value.
  ASSERT_EQ(RegSetValueExA(k.h, "none", 0, REG_BINARY, nullptr, 0), 0);

  uint32_t size = 0, type = 0;
  EXPECT_EQ(RegQueryValueExA(k.h, "bin", nullptr, &type, nullptr, &size), 0);
  EXPECT_EQ(size, sizeof bytes);
  // Filled with 9, a byte the stored data does not hold, so that a partial copy would show: the
  // first byte would turn into 1.
  uint8_t small[4] = {9, 9, 9, 9};
  // The size is both input and output. The query before left 6 in it, so it must be set to the
  // real room of 4 or the call would believe the data fits.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k.h, "bin", nullptr, &type, small, &size), kRegMoreData);
  EXPECT_EQ(size, sizeof bytes);
  EXPECT_EQ(small[0], 9);  // nothing copied
  uint8_t room[8] = {};
  size = sizeof room;
  EXPECT_EQ(RegQueryValueExA(k.h, "bin", nullptr, &type, room, &size), 0);
  EXPECT_EQ(std::memcmp(room, bytes, sizeof bytes), 0);

  // An empty value succeeds, takes the size from 8 down to 0 and still reports its type.
  size = sizeof room;
  EXPECT_EQ(RegQueryValueExA(k.h, "none", nullptr, &type, room, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(type, REG_BINARY);
  // A buffer without a size is refused, as the call could not tell how much room there is.
  EXPECT_EQ(RegQueryValueExA(k.h, "bin", nullptr, &type, room, nullptr), kRegInvalidParameter);
}

TEST(WinRegistry, AnsiCallsSpeakUtf8AndStoreUtf16) {
  ScopedRegistry reg;
  Key k;
  // RegCreateKeyA asks for KEY_ALL_ACCESS, which includes write rights, so the machine root
  // refuses it here. The handle is then free for the next call.
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "x", &k.h), kRegAccessDenied);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Texts", &k.h), 0);
  const char utf8[] = "Grüße €";  // 2 + 3 byte sequences
  // The text takes 11 bytes in UTF-8 and 12 with its null. Stored as UTF-16 it is 7 units and the
  // null, 16 bytes, so the two queries below must report different sizes for one value.
  ASSERT_EQ(RegSetValueExA(k.h, "name", 0, REG_SZ, reinterpret_cast<const uint8_t*>(utf8), sizeof utf8), 0);

  // Stored as UTF-16 with its null...
  char16_t wide[16] = {};
  uint32_t size = sizeof wide;
  ASSERT_EQ(RegQueryValueExW(k.h, u"name", nullptr, nullptr, reinterpret_cast<uint8_t*>(wide), &size), 0);
  EXPECT_EQ(std::u16string(wide), u"Grüße €");
  EXPECT_EQ(size, (std::u16string(u"Grüße €").size() + 1) * 2);

  // ... and read through the ANSI query as UTF-8, its size in UTF-8 bytes.
  size = 0;
  ASSERT_EQ(RegQueryValueExA(k.h, "name", nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, sizeof utf8);
  char back[32] = {};
  // Too small for the 12 bytes needed. The size answered must again be the UTF-8 one, not the 16
  // bytes that are stored.
  size = 6;
  EXPECT_EQ(RegQueryValueExA(k.h, "name", nullptr, nullptr, reinterpret_cast<uint8_t*>(back), &size), kRegMoreData);
  EXPECT_EQ(size, sizeof utf8);
  size = sizeof back;
  ASSERT_EQ(RegQueryValueExA(k.h, "name", nullptr, nullptr, reinterpret_cast<uint8_t*>(back), &size), 0);
  EXPECT_STREQ(back, utf8);

  // Other types pass through both ways unchanged.
  const uint8_t dword[] = {0x31, 0, 0x32, 0};
  // These four bytes would read as "12" in UTF-16, so a query that converted by content rather
  // than by type would hand back something else.
  ASSERT_EQ(RegSetValueExA(k.h, "n", 0, REG_DWORD, dword, 4), 0);
  uint8_t got[4] = {};
  size = 4;
  ASSERT_EQ(RegQueryValueExA(k.h, "n", nullptr, nullptr, got, &size), 0);
  EXPECT_EQ(std::memcmp(got, dword, 4), 0);

  // Names of values and keys come out in UTF-8 too.
  Key sub;
  ASSERT_EQ(RegCreateKeyExW(k.h, u"Ünter", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.h, nullptr), 0);
  EXPECT_EQ(subkeysOf(k.h), std::vector<std::string>{"Ünter"});
  char name[16];
  uint32_t nameSize = sizeof name;
  // Index 0 is the value set first, "name", although "n" would sort before it. The size comes back
  // as 4, without the null.
  ASSERT_EQ(RegEnumValueA(k.h, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(name, nameSize), "name");
}

TEST(WinRegistry, EnumerationWalksSortedKeysAndValuesInTheirOrder) {
  ScopedRegistry reg;
  Key k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Walk", &k.h), 0);
  // Made out of order and in mixed case. A plain byte sort would put "Beta" and "QuillmarkZ" ahead
  // of "alpha", so the list expected below holds only if case is ignored.
  for (const char* name : {"quillmark", "Beta", "QuillmarkZ", "alpha"}) {
    Key sub;
    ASSERT_EQ(RegCreateKeyA(k.h, name, &sub.h), 0);
  }
  EXPECT_EQ(subkeysOf(k.h), (std::vector<std::string>{"alpha", "Beta", "quillmark", "QuillmarkZ"}));
  // Values, unlike subkeys, keep the order they were set in, and z, A, m differs from a sorted
  // order with or without case.
  for (const char* name : {"z", "A", "m"}) ASSERT_EQ(RegSetValueExA(k.h, name, 0, REG_SZ, nullptr, 0), 0);

  std::vector<std::string> values;
  for (uint32_t i = 0;; ++i) {
    char name[8];
    uint32_t size = sizeof name;
    int32_t r = RegEnumValueA(k.h, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    // Only the end code stops this loop. Any other failure reaches the ASSERT instead of passing
    // for a short list.
    if (r == kRegNoMoreItems) break;
    ASSERT_EQ(r, 0);
    values.emplace_back(name, size);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"z", "A", "m"}));

  // A name that does not fit its buffer (null included) answers more data.
  char16_t tiny[6];
  // Counted in units, not bytes: "alpha" needs 5 and one for the null, so 5 is refused and 6 is
  // enough, after which the size reads 5.
  uint32_t size = 5;
  EXPECT_EQ(RegEnumKeyExW(k.h, 0, tiny, &size, nullptr, nullptr, nullptr, nullptr), kRegMoreData);
  size = 6;
  EXPECT_EQ(RegEnumKeyExW(k.h, 0, tiny, &size, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::u16string(tiny), u"alpha");
  size = 6;
  // Four subkeys have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExW(k.h, 4, tiny, &size, nullptr, nullptr, nullptr, nullptr), kRegNoMoreItems);

  // longestData starts at 7 because the expected answer is 0: the call has to write it, not leave
  // it alone.
  uint32_t subKeys = 0, longestKey = 0, values2 = 0, longestName = 0, longestData = 7;
  ASSERT_EQ(RegQueryInfoKeyW(k.h, &subKeys, &longestKey, &values2, &longestName, &longestData), 0);
  EXPECT_EQ(subKeys, 4u);
  EXPECT_EQ(longestKey, 10u);  // "QuillmarkZ"
  EXPECT_EQ(values2, 3u);
  EXPECT_EQ(longestName, 1u);
  EXPECT_EQ(longestData, 0u);
}

TEST(WinRegistry, CallsNeedTheRightsTheKeyWasOpenedWith) {
  ScopedRegistry reg;
  // Makes the whole path, so "Software\\R" exists too. The value sits in "sub" and not in R
  // itself.
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\R\\sub", "v", REG_SZ, ""), 0);
  Key readOnly, writeOnly;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_READ, &readOnly.h), 0);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\R", 0, KEY_SET_VALUE, &writeOnly.h), 0);
  const uint8_t byte = 1;
  EXPECT_EQ(RegSetValueExA(readOnly.h, "v", 0, REG_BINARY, &byte, 1), kRegAccessDenied);
  // R has no value "v", so a refusal here instead of kRegFileNotFound shows that the right is
  // checked before the value is looked up. The query through writeOnly below shows the same.
  EXPECT_EQ(RegDeleteValueA(readOnly.h, "v"), kRegAccessDenied);
  Key child;
  EXPECT_EQ(RegCreateKeyExA(readOnly.h, "new", 0, nullptr, 0, KEY_READ, nullptr, &child.h, nullptr), kRegAccessDenied);
  EXPECT_EQ(RegCreateKeyExA(readOnly.h, "sub", 0, nullptr, 0, KEY_READ, nullptr, &child.h, nullptr),
            0);  // an existing key opens without the right to make one

  uint32_t size = 0;
  EXPECT_EQ(RegQueryValueExA(writeOnly.h, "v", nullptr, nullptr, nullptr, &size), kRegAccessDenied);
  char name[8];
  size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(writeOnly.h, 0, name, &size, nullptr, nullptr, nullptr, nullptr), kRegAccessDenied);
  EXPECT_EQ(RegSetValueExA(writeOnly.h, "w", 0, REG_BINARY, &byte, 1), 0);
}

TEST(WinRegistry, TheMachineRootOpensForWritingOnlyWhenElevated) {
  ScopedRegistry reg(RegistryElevation::NotElevated);
  // Seeding works on the machine root even while it is not elevated, since it does not go through
  // a key handle.
  ASSERT_EQ(reg.seedText(RegistryRoot::LocalMachine, "Software\\Halvorn", "v", "x"), 0);
  Key k;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &k.h), kRegAccessDenied);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &k.h), 0);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Halvorn"), kRegAccessDenied);
  const uint8_t byte = 1;
  // A predefined root used directly as the handle is bound by the same rule as an opened key.
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "top", 0, REG_BINARY, &byte, 1), kRegAccessDenied);

  // Elevation is looked at when a call is made, so the open and the deletion refused above now
  // succeed.
  setRegistryElevation(RegistryElevation::Elevated);
  Key w;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &w.h), 0);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Halvorn"), 0);
}

TEST(WinRegistry, DeletionTakesOnlyKeysWithoutSubkeys) {
  ScopedRegistry reg;
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\D\\inner", "v", REG_SZ, ""), 0);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), kRegAccessDenied);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D\\none"), kRegFileNotFound);
  // An empty path would name the root itself, which cannot be deleted this way.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), kRegInvalidParameter);
  Key d;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\D", 0, KEY_READ, &d.h), 0);
  // The path is relative to the open key and matches in any case. A handle opened with KEY_READ is
  // enough, as deleting a key does not ask for a right of the parent handle.
  EXPECT_EQ(RegDeleteKeyW(d.h, u"INNER"), 0);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), 0);
  // The open handle now names a deleted key.
  uint32_t size = 0;
  EXPECT_EQ(RegQueryValueExA(d.h, "v", nullptr, nullptr, nullptr, &size), kRegKeyDeleted);
  EXPECT_EQ(RegDeleteValueA(HKEY_CURRENT_USER, "absent"), kRegFileNotFound);
}

TEST(WinRegistry, TreeDeletionTakesEverythingBelowUnlessOneKeyIsDenied) {
  ScopedRegistry reg;
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\T\\a\\deep", "v", REG_SZ, ""), 0);
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\T\\b", "v", REG_SZ, ""), 0);
  // Compares the exact spelling, so the deletion has to ask with the full path of each key below.
  // The denied key lies deep in one branch, and its sibling branch "b" must survive as well.
  setRegistryAccessHook([](RegistryRoot, const std::string& path, REGSAM) { return path == "Software\\T\\a\\deep"; });
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\T"), kRegAccessDenied);
  EXPECT_TRUE(registryKeyExists(RegistryRoot::CurrentUser, "Software\\T\\b"));  // nothing went
  setRegistryAccessHook(nullptr);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "software\\t"), 0);
  EXPECT_FALSE(registryKeyExists(RegistryRoot::CurrentUser, "Software\\T"));
  EXPECT_TRUE(registryKeyExists(RegistryRoot::CurrentUser, "Software"));
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\T"), kRegFileNotFound);
}

TEST(WinRegistry, ClosedAndForeignHandlesAreRefused) {
  ScopedRegistry reg;
  // A bare handle, because the test closes it by hand and goes on using the stale number.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\H", &k), 0);
  EXPECT_EQ(RegCloseKey(k), 0);
  EXPECT_EQ(RegCloseKey(k), kRegInvalidHandle);
  uint32_t size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, nullptr, &size), kRegInvalidHandle);
  EXPECT_EQ(RegFlushKey(k), kRegInvalidHandle);
  // The address of a local is a non-null pointer that was never handed out as a handle. It must be
  // refused by looking it up, not by reading what it points to.
  int local = 0;
  HKEY foreign = reinterpret_cast<HKEY>(&local);
  EXPECT_EQ(RegCloseKey(foreign), kRegInvalidHandle);
  EXPECT_EQ(RegOpenKeyExA(foreign, "x", 0, KEY_READ, &k), kRegInvalidHandle);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);  // predefined roots stay
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), 0);
}

TEST(WinRegistry, TheAccessHookDeniesTheKeysItNames) {
  ScopedRegistry reg;
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\Denied", "v", REG_SZ, ""), 0);
  ASSERT_EQ(registrySetValue(RegistryRoot::CurrentUser, "Software\\Open", "v", REG_SZ, ""), 0);
  std::vector<std::string> asked;
  // The hook gets the path in the caller's spelling, as asked.front() shows below, so it compares
  // without case. It holds a reference to the local list and must be removed before the test ends.
  setRegistryAccessHook([&](RegistryRoot root, const std::string& path, REGSAM) {
    asked.push_back(path);
    return root == RegistryRoot::CurrentUser && equalNoCase(path, "Software\\Denied");
  });
  Key k;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\denied", 0, KEY_READ, &k.h), kRegAccessDenied);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Denied"), kRegAccessDenied);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Open", 0, KEY_READ, &k.h), 0);
  EXPECT_EQ(asked.front(), "software\\denied");
  setRegistryAccessHook(nullptr);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Denied"), 0);
}

}  // namespace
