/*
 * Runs the shell namespace helpers on real files in temporary directories and checks both their
 * answers and who owns the memory. CountingAllocator shows whether blocks are left over after
 * success and failure, and AnsweringFolder feeds StrRetToString the kinds of answer chosen by the
 * test. Items that the tests receive are freed with the allocator that the call used.
 */
#include "shell_namespace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "platform/user_folders.h"
#include "support/fake_opener.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// live is the number of blocks given out and not yet returned. Freeing null leaves it alone, so it
// reads 0 only when allocations and frees match.
class CountingAllocator : public lx::ShellAllocator {
 public:
  void* alloc(size_t bytes) override {
    ++live;
    return std::malloc(bytes);
  }
  void free(void* block) override {
    if (block) --live;
    std::free(block);
  }
  int live = 0;
};

// A folder that answers display names of a chosen kind.
class AnsweringFolder : public lx::ShellFolder {
 public:
  // The base class gets a path only because it needs one; the name answers come from the override
  // below. It fills both the text and the offset, and kind_ alone decides which of them is read.
  AnsweringFolder(uint32_t kind) : lx::ShellFolder("/"), kind_(kind) {}
  lx::HRESULT getDisplayNameOf(const uint8_t*, uint32_t, lx::StrRet* out) override {
    out->type = kind_;
    std::strcpy(out->text, "in place");
    out->offset = 3;
    return lx::S_OK;
  }

 private:
  uint32_t kind_;
};

TEST(ShellNamespace, ParentFolderAndItemOfAPath) {
  lxtest::TempDir dir;
  dir.write("a/b/file.txt", "x");
  CountingAllocator mine;
  std::unique_ptr<lx::ShellFolder> folder;
  uint8_t* item = nullptr;
  ASSERT_EQ(GetParentFolderAndItem(nullptr, u(dir.file("a/b/file.txt")), &folder, &item, &mine), lx::S_OK);
  EXPECT_EQ(folder->path(), dir.file("a/b"));
  EXPECT_EQ(lx::itemIdName(item), "file.txt");
  // The item takes 3 + 8 + 1 = 12 bytes, with the name starting at byte 3 and ending in a zero;
  // the last 2 are the closing zero word, 14 in all.
  EXPECT_EQ(lx::itemIdListSize(item), 3 + std::strlen("file.txt") + 1 + 2);
  EXPECT_EQ(mine.live, 1);  // only the item handed out is left
  mine.free(item);

  std::u16string name;
  ASSERT_EQ(GetShellDisplayName(u(dir.file("a/b")), &name), lx::S_OK);
  EXPECT_EQ(name, u"b");
  // folder and item still hold the values of the first call, so the null checks below show that a
  // failing call clears its outputs.
  EXPECT_EQ(GetParentFolderAndItem(nullptr, u(dir.file("missing/x")), &folder, &item, &mine), lx::hresultFromWin32(2));
  EXPECT_EQ(folder, nullptr);
  EXPECT_EQ(item, nullptr);
  // The root parses to an empty list, which is refused; the count of 0 below shows that this list
  // was freed as well.
  EXPECT_EQ(GetParentFolderAndItem(nullptr, u"/", &folder, &item, &mine), lx::E_INVALIDARG);
  EXPECT_EQ(mine.live, 0);

  uint8_t* list = nullptr;
  ASSERT_EQ(ParseShellPath(u(dir.file("a/b/file.txt")), &list), lx::S_OK);
  const uint8_t* last = list;
  while (lx::itemIdSize(NextItemId(last))) last = NextItemId(last);
  EXPECT_EQ(lx::itemIdName(last), "file.txt");
  lx::shellAllocator()->free(list);
}

TEST(ShellNamespace, DisplayNamesOfEachKind) {
  // The size word says 14 and the name starts at offset 3, so up to 11 bytes may be read; the zero
  // at byte 13 ends the text after 10, giving "offset nam". The last two bytes close the list.
  uint8_t item[16] = {14, 0, 0, 'o', 'f', 'f', 's', 'e', 't', ' ', 'n', 'a', 'm', 0, 0, 0};
  struct Case {
    uint32_t kind;
    lx::HRESULT hr;
    std::u16string text;
  };
  // Kind 7 is none of the handled ones, so the call fails and text stays empty.
  for (const Case& c : {Case{lx::STRRET_OFFSET, lx::S_OK, u"offset nam"}, Case{lx::STRRET_CSTR, lx::S_OK, u"in place"},
                        Case{7, lx::E_FAIL, u""}}) {
    AnsweringFolder folder(c.kind);
    std::u16string text;
    EXPECT_EQ(StrRetToString(&folder, item, lx::SHGDN_NORMAL, &text), c.hr) << c.kind;
    EXPECT_EQ(text, c.text) << c.kind;
  }
  lx::ShellFolder root("/");
  uint8_t* list = nullptr;
  ASSERT_EQ(ParseShellPath(u"/tmp", &list), lx::S_OK);
  std::u16string text;
  ASSERT_EQ(StrRetToString(&root, list, lx::SHGDN_FORPARSING, &text), lx::S_OK);  // a wide answer
  EXPECT_EQ(text, u"/tmp");
  lx::shellAllocator()->free(list);
}

TEST(ShellNamespace, FoldersButNotZipFiles) {
  lxtest::TempDir dir;
  dir.write("plain/x", "x");
  dir.write("archive.ZIP", "PK");
  dir.write("folder.zip/inside", "x");
  dir.write("note.txt", "x");
  // The file system decides, not the extension: a directory named like an archive counts as a
  // folder, and an archive file does not.
  EXPECT_TRUE(IsShellFolder(u(dir.file("plain"))));
  EXPECT_TRUE(IsShellFolder(u(dir.file("folder.zip"))));  // a real folder of that name
  EXPECT_FALSE(IsShellFolder(u(dir.file("archive.ZIP"))));
  EXPECT_FALSE(IsShellFolder(u(dir.file("note.txt"))));
  EXPECT_FALSE(IsShellFolder(u(dir.file("missing"))));
}

TEST(ShellNamespace, ChildFoldersAreFoundByTheirParsingName) {
  lxtest::TempDir dir;
  dir.write("top/sub/x", "x");
  dir.write("top/file", "x");
  lx::ShellFolder top(dir.file("top"));
  uint8_t* item = nullptr;
  ASSERT_EQ(FindChildItem(&top, u(dir.file("top/sub")), &item), lx::S_OK);
  EXPECT_EQ(lx::itemIdName(item), "sub");
  lx::shellAllocator()->free(item);
  // item still points at the block freed above; the call sets it to null before it searches.
  EXPECT_EQ(FindChildItem(&top, u(dir.file("top/file")), &item), lx::hresultFromWin32(2));  // not a folder
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(FindChildItem(&top, u"sub", &item), lx::hresultFromWin32(2));  // the full name is asked for
  std::unique_ptr<lx::ShellFolder> sub;
  ASSERT_EQ(BindToChildFolder(&top, u(dir.file("top/sub")), &sub), lx::S_OK);
  EXPECT_EQ(sub->path(), dir.file("top/sub"));
}

TEST(ShellNamespace, VerbsAndSpecialFolders) {
  lxtest::TempDir dir;
  lxtest::FakeOpener opener;
  std::string doc = dir.write("docs/letter.txt", "x");
  EXPECT_EQ(InvokeShellVerb(nullptr, u(doc), u"open", nullptr), lx::S_OK);
  EXPECT_EQ(opener.opened(), "1|" + doc + "|");
  // The file exists, so this refusal comes from the verb; in the next call the path already fails
  // to parse and no verb is run.
  EXPECT_EQ(InvokeShellVerb(nullptr, u(doc), u"print", u"-x"), lx::E_INVALIDARG);
  EXPECT_EQ(InvokeShellVerb(nullptr, u(dir.file("none")), u"open", nullptr), lx::hresultFromWin32(2));

  // Both variables point into the temporary directory, so the answer does not depend on the
  // settings of the user who runs the test. $HOME in the file below then expands to that
  // directory.
  lxtest::ScopedEnv home("HOME", dir.path().c_str());
  lxtest::ScopedEnv config("XDG_CONFIG_HOME", dir.file("config").c_str());
  dir.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  std::u16string text;
  ASSERT_EQ(GetSpecialFolderPath(nullptr, lx::kFolderDocuments, &text), lx::S_OK);
  EXPECT_EQ(text, u(dir.path() + "/Dokumente"));
  EXPECT_EQ(GetSpecialFolderPath(nullptr, 0x0003, &text), lx::E_FAIL);
}

}  // namespace
