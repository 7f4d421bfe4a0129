/*
 * Checks the registry tree first as a bare RegistryKey in memory, then through its files. The file
 * tests put a ScopedRegistry in place before any call that reaches a root's file, and the
 * elevation setting they rely on is process-wide. They write through RegistryStore::update or the
 * path-level calls, then look at the outcome twice where it matters: through a fresh read of the
 * tree and through the raw bytes on disk. One test forks writers to exercise the lock between
 * processes.
 */
#include "platform/registry_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_registry.h"

namespace {

using lx::RegistryKey;
using lx::RegistryRoot;
using lx::RegistryStore;
using lx::RegistryValue;

// Names come out in index order, so a single vector comparison checks both which subkeys exist and
// how they are sorted.
std::vector<std::string> subkeyNames(const RegistryKey& key) {
  std::vector<std::string> names;
  for (const auto& k : key.subkeys()) names.push_back(k->name());
  return names;
}

std::vector<std::string> valueNames(const RegistryKey& key) {
  std::vector<std::string> names;
  for (const auto& v : key.values()) names.push_back(v.name);
  return names;
}

TEST(RegistryStore, KeysSortWithoutRegardToCaseAndValuesKeepTheirOrder) {
  RegistryKey root;
  // The names are added out of order and in mixed case, so neither insertion order nor a plain
  // byte sort gives the expected list.
  for (const char* name : {"beta", "Alpha", "_under", "Zulu", "ÉCOLE", "delta"}) root.addSubkey(name);
  // The same name in other letters is the same key, spelt as first made.
  root.addSubkey("ALPHA").setValue("x", lx::kRegSz, "");
  // "_under" after "Zulu" pins the folding to upper case: '_' is 0x5F, above 'Z' (0x5A) but below
  // 'z' (0x7A), so folding to lower case would swap the two. The six names also show that "ALPHA"
  // added no seventh key.
  EXPECT_EQ(subkeyNames(root), (std::vector<std::string>{"Alpha", "beta", "delta", "Zulu", "_under", "ÉCOLE"}));
  ASSERT_NE(root.find("alpha"), nullptr);
  EXPECT_NE(root.find("alpha")->value("X"), nullptr);
  EXPECT_NE(root.find("école"), nullptr);

  RegistryKey& key = root.addSubkey("k");
  key.setValue("second", lx::kRegDword, "1234");
  key.setValue("First", lx::kRegSz, "a");
  // The unnamed value takes its place in the order like any other; it is not moved to the front.
  key.setValue("", lx::kRegSz, "b");
  key.setValue("SECOND", lx::kRegBinary, "zz");  // keeps its place and its spelling
  EXPECT_EQ(valueNames(key), (std::vector<std::string>{"second", "First", ""}));
  EXPECT_EQ(key.value("second")->type, lx::kRegBinary);
  EXPECT_EQ(key.value("second")->data, "zz");
  EXPECT_TRUE(key.removeValue("first"));
  // The second removal finds nothing, and the values left close up without changing their order.
  EXPECT_FALSE(key.removeValue("first"));
  EXPECT_EQ(valueNames(key), (std::vector<std::string>{"second", ""}));
}

TEST(RegistryStore, PathsSplitAtBackslashesPassingOverEmptyParts) {
  // Leading, doubled and trailing separators yield no empty names. The views point into the path
  // passed in, so that text must outlive the result; here it is a literal.
  EXPECT_EQ(lx::splitRegistryPath("\\Software\\\\Halvorn\\"), (std::vector<std::string_view>{"Software", "Halvorn"}));
  EXPECT_TRUE(lx::splitRegistryPath("").empty());
  RegistryKey root;
  root.addSubkey("a").addSubkey("B");
  // Comparing pointers shows that the path walk and the single-name lookup reach the same key
  // object, not merely keys of equal name.
  EXPECT_EQ(root.find("A\\b"), root.find("a")->subkey("b"));
  EXPECT_EQ(root.find(""), &root);
  EXPECT_EQ(root.find("a\\c"), nullptr);
}

TEST(RegistryStore, WhatIsWrittenReadsBackTheSameAfterAReload) {
  lxtest::ScopedRegistry reg;
  // Every byte the file escapes; key names hold no backslash.
  const std::string odd = std::string("%\"[]\\=\n\t\x7f", 9) + "ü";
  // The explicit length has to match the bytes of the literal: four punctuation marks, '=',
  // newline, tab and 0x7F make 8. The backslash is left out because find() would split the name
  // there.
  const std::string oddKey = std::string("%\"[]=\n\t\x7f", 8) + "ü";
  const std::string allBytes = [] {
    std::string s;
    // The counter is an int because an unsigned char would wrap at 255 and the loop would not end.
    // The bytes include 0, so the data must be carried by length and not as a C string.
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
  }();
  ASSERT_EQ(RegistryStore::update(RegistryRoot::CurrentUser,
                                  [&](RegistryKey& root, bool* changed) {
                                    root.setValue("top", lx::kRegDword, "\x01\x02\x03\x04");
                                    // The reference stays good while further subkeys are added,
                                    // since the parent holds its subkeys by unique_ptr and only
                                    // the pointers move.
                                    RegistryKey& k = root.addSubkey("Software").addSubkey(oddKey);
                                    k.setValue(odd, lx::kRegBinary, allBytes);
                                    k.setValue("", lx::kRegSz, lx::registryStringData("dflt"));
                                    k.setValue("empty", lx::kRegBinary, "");
                                    // This type is none of the kReg constants: types are stored as
                                    // plain 32-bit numbers and must come back unchanged.
                                    k.setValue("many", 0x12345678u, "x");
                                    root.addSubkey("Software").addSubkey("lonely");
                                    *changed = true;
                                    return 0;
                                  }),
            0);
  std::string file = lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser));
  // The signature line is 18 characters and its newline, hence 19.
  EXPECT_EQ(file.substr(0, 19), "lexcore registry 1\n");

  int32_t r = RegistryStore::read(RegistryRoot::CurrentUser, [&](const RegistryKey& root) {
    EXPECT_EQ(root.value("top")->data, "\x01\x02\x03\x04");
    const RegistryKey* k = root.find("software\\" + oddKey);
    EXPECT_NE(k, nullptr);
    // ASSERT macros return void and cannot be used in a lambda that returns a code. A missing key
    // therefore answers 1, which read() passes on and the check of r reports.
    if (!k) return 1;
    EXPECT_EQ(k->name(), oddKey);
    EXPECT_EQ(valueNames(*k), (std::vector<std::string>{odd, "", "empty", "many"}));
    EXPECT_EQ(k->value(odd)->data, allBytes);
    EXPECT_EQ(k->value(odd)->type, lx::kRegBinary);
    // Four letters at two bytes each and a two-byte terminator make 10 bytes; the length is given
    // because the text holds nulls.
    EXPECT_EQ(k->value("")->data, std::string("d\0f\0l\0t\0\0\0", 10));
    EXPECT_EQ(k->value("empty")->data, "");
    EXPECT_EQ(k->value("many")->type, 0x12345678u);
    EXPECT_NE(root.find("Software\\lonely"), nullptr);  // a key without values stays
    return 0;
  });
  EXPECT_EQ(r, 0);
  // Only the root's file and its lock file are left in the folder.
  std::set<std::string> names;
  // Collected into a set because directory_iterator promises no order. A temporary file left over
  // from the replacing rename would show up here.
  for (const auto& e : std::filesystem::directory_iterator(reg.folder())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"HKEY_CURRENT_USER", "HKEY_CURRENT_USER.lock"}));
}

TEST(RegistryStore, AnUpdateThatChangesNothingOrFailsWritesNothing) {
  lxtest::ScopedRegistry reg;
  ASSERT_EQ(lx::registrySetValue(RegistryRoot::CurrentUser, "a", "v", lx::kRegSz, "x"), 0);
  // Taken after one real write, so there is a file whose bytes can be compared after both updates.
  std::string before = lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser));
  EXPECT_EQ(RegistryStore::update(RegistryRoot::CurrentUser,
                                  [](RegistryKey& root, bool*) {
                                    // The tree is altered but *changed is left alone, so the
                                    // alteration must be dropped although fn answers 0.
                                    root.addSubkey("unsaved");
                                    return 0;
                                  }),
            0);
  EXPECT_EQ(RegistryStore::update(RegistryRoot::CurrentUser,
                                  [](RegistryKey& root, bool* changed) {
                                    root.addSubkey("unsaved");
                                    *changed = true;
                                    // A failing code outweighs *changed, and update() hands that
                                    // same code back to its caller.
                                    return lx::kRegAccessDenied;
                                  }),
            lx::kRegAccessDenied);
  EXPECT_EQ(lxtest::readFile(lx::registryRootFile(RegistryRoot::CurrentUser)), before);
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, "unsaved"));
}

TEST(RegistryStore, DamagedFilesAreRefusedAndNeverWrittenOver) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each entry spoils one thing in an otherwise plausible file. "cut short" lacks just its final
  // newline, 4294967296 is one more than a uint32_t holds, and the doubled backslash in "empty key
  // name" is refused here although splitRegistryPath passes over empty parts.
  const Case cases[] = {
      {"another signature", "lexcore registry 2\n[a]\n"},
      {"cut short", "lexcore registry 1\n[a]\n\"v\"=1:00"},
      {"value before any key", "lexcore registry 1\n\"v\"=1:00\n"},
      {"odd hex", "lexcore registry 1\n[a]\n\"v\"=1:0\n"},
      {"bad hex digit", "lexcore registry 1\n[a]\n\"v\"=1:0g\n"},
      {"no type", "lexcore registry 1\n[a]\n\"v\"=:00\n"},
      {"type too large", "lexcore registry 1\n[a]\n\"v\"=4294967296:00\n"},
      {"unclosed name", "lexcore registry 1\n[a]\n\"v=1:00\n"},
      {"bad escape", "lexcore registry 1\n[a%4]\n"},
      {"raw quote in a key", "lexcore registry 1\n[a\"b]\n"},
      {"empty key name", "lexcore registry 1\n[a\\\\b]\n"},
      {"stray line", "lexcore registry 1\nhello\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lxtest::ScopedRegistry reg;
    std::string path = lx::registryRootFile(RegistryRoot::CurrentUser);
    {
      // The inner block closes the stream, so the bytes are on disk before the store reads them.
      std::ofstream out(path, std::ios::binary);
      out << c.bytes;
    }
    lx::RegistryValue v;
    // Even where the damage lies elsewhere than in the value asked for, the answer is kRegCorrupt
    // and not kRegFileNotFound.
    EXPECT_EQ(lx::registryGetValue(RegistryRoot::CurrentUser, "a", "v", &v), lx::kRegCorrupt);
    EXPECT_EQ(lx::registrySetValue(RegistryRoot::CurrentUser, "a", "w", lx::kRegSz, ""), lx::kRegCorrupt);
    EXPECT_EQ(lxtest::readFile(path), c.bytes);
  }
}

TEST(RegistryStore, TheMachineRootIsWritableOnlyWhenElevated) {
  lxtest::ScopedRegistry reg(lx::RegistryElevation::NotElevated);
  EXPECT_FALSE(lx::registryMachineWritable());
  EXPECT_EQ(lx::registrySetValue(RegistryRoot::LocalMachine, "Software", "v", lx::kRegSz, ""), lx::kRegAccessDenied);
  // The other two roots stay writable without elevation.
  EXPECT_EQ(lx::registrySetValue(RegistryRoot::ClassesRoot, "CLSID", "v", lx::kRegSz, ""), 0);
  EXPECT_EQ(lx::registrySetValue(RegistryRoot::CurrentUser, "Software", "v", lx::kRegSz, ""), 0);

  lx::setRegistryElevation(lx::RegistryElevation::Elevated);
  EXPECT_EQ(lx::registrySetValue(RegistryRoot::LocalMachine, "Software", "v", lx::kRegSz, ""), 0);
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE"));

  lx::setRegistryElevation(lx::RegistryElevation::FromProcess);
  // Compared with geteuid() rather than a fixed answer, so the test holds for root and for
  // ordinary users.
  EXPECT_EQ(lx::registryMachineWritable(), geteuid() == 0);
}

TEST(RegistryStore, DeletingATreeTakesEverythingBelowIt) {
  lxtest::ScopedRegistry reg;
  ASSERT_EQ(lx::registrySetValue(RegistryRoot::CurrentUser, "a\\b\\c", "v", lx::kRegSz, ""), 0);
  ASSERT_EQ(lx::registrySetValue(RegistryRoot::CurrentUser, "a\\d", "v", lx::kRegSz, ""), 0);
  EXPECT_EQ(lx::registryDeleteTree(RegistryRoot::CurrentUser, "A\\B"), 0);
  EXPECT_FALSE(lx::registryKeyExists(RegistryRoot::CurrentUser, "a\\b"));
  EXPECT_TRUE(lx::registryKeyExists(RegistryRoot::CurrentUser, "a\\d"));
  EXPECT_EQ(lx::registryDeleteTree(RegistryRoot::CurrentUser, "a\\b"), lx::kRegFileNotFound);
  // An empty path names the root itself, which cannot be deleted; that is a bad parameter and not
  // a missing key.
  EXPECT_EQ(lx::registryDeleteTree(RegistryRoot::CurrentUser, ""), lx::kRegInvalidParameter);
}

// Each of several processes writes keys of its own, all at once, and every
// key and value of each reaches the file.
TEST(RegistryStore, ProcessesWritingAtOnceLoseNothing) {
  lxtest::ScopedRegistry reg;
  constexpr int kWriters = 3;
  constexpr int kKeys = 60;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kKeys; ++i) {
        std::string key = "Software\\w" + std::to_string(w) + "\\k" + std::to_string(i);
        // Failures are counted rather than asserted, because gtest results recorded in a child do
        // not reach the parent. The exit status carries them instead.
        failures += lx::registrySetValue(RegistryRoot::CurrentUser, key, "n", lx::kRegDword,
                                         std::string(4, static_cast<char>(i))) != 0;
        // All writers also add values to one shared key, so an update working from a stale tree
        // would drop another writer's values.
        failures += lx::registrySetValue(RegistryRoot::CurrentUser, "Software\\shared",
                                         "w" + std::to_string(w) + "_" + std::to_string(i), lx::kRegSz, "x") != 0;
      }
      // _exit ends the child without running the rest of the test, destructors or exit handlers,
      // which belong to the parent.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // All children are reaped before the tree is read, so the counts below are final.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int32_t r = RegistryStore::read(RegistryRoot::CurrentUser, [&](const RegistryKey& root) {
    const RegistryKey* shared = root.find("Software\\shared");
    EXPECT_NE(shared, nullptr);
    if (!shared) return 1;
    // 3 writers times 60 distinct names give 180 values; a lost update leaves fewer.
    EXPECT_EQ(shared->values().size(), static_cast<size_t>(kWriters * kKeys));
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kKeys; ++i) {
        const RegistryKey* k = root.find("Software\\w" + std::to_string(w) + "\\k" + std::to_string(i));
        EXPECT_TRUE(k && k->value("n") && k->value("n")->data == std::string(4, static_cast<char>(i))) << w << " " << i;
      }
    }
    return 0;
  });
  EXPECT_EQ(r, 0);
}

}  // namespace
