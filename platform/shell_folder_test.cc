/*
 * Runs the folder calls against real trees in temporary directories. Lists are read back through
 * itemIdSize and itemIdName rather than by comparing bytes, and each test frees the items and wide
 * texts it receives. The last test uses a fake opener to see which path the "open" verb passes on.
 */
#include "platform/shell_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "support/fake_opener.h"
#include "support/temp_dir.h"

namespace {

using namespace lx;

// Steps from item to item by the size word, the same walk bindToFolder makes, and stops at the
// zero word.
std::vector<std::string> namesOf(const uint8_t* list) {
  std::vector<std::string> names;
  for (const uint8_t* item = list; itemIdSize(item); item += itemIdSize(item)) names.push_back(itemIdName(item));
  return names;
}

// Counts what it hands out and takes back.
class CountingAllocator : public ShellAllocator {
 public:
  void* alloc(size_t bytes) override {
    ++live;
    return std::malloc(bytes);
  }
  void free(void* block) override {
    --live;
    std::free(block);
  }
  // Blocks handed out and not yet returned; 0 means that everything came back.
  int live = 0;
};

TEST(ShellFolder, PathsParseIntoOneItemPerComponent) {
  lxtest::TempDir dir;
  dir.write("a/b c/file.txt", "x");
  auto desktop = ShellFolder::desktop();
  uint8_t* list = nullptr;
  // The doubled slash and the "." must leave no items behind.
  ASSERT_EQ(desktop->parseDisplayName(utf8ToUtf16(dir.path() + "/a//b c/./file.txt"), &list), S_OK);
  std::vector<std::string> expected;
  // A list made by the desktop starts at the root, so the temporary directory's own components
  // come first. Starting at 1 skips the leading slash.
  for (size_t pos = 1; pos < dir.path().size();) {
    size_t cut = dir.path().find('/', pos);
    if (cut == std::string::npos) cut = dir.path().size();
    expected.push_back(dir.path().substr(pos, cut - pos));
    pos = cut + 1;
  }
  for (const char* part : {"a", "b c", "file.txt"}) expected.push_back(part);
  EXPECT_EQ(namesOf(list), expected);
  // Each item: its size word, the folder mark, the name and its null.
  size_t total = 2;
  // "b c", for example, adds 3 + 3 + 1 = 7 bytes.
  for (const std::string& name : expected) total += 3 + name.size() + 1;
  EXPECT_EQ(itemIdListSize(list), total);
  shellAllocator()->free(list);

  // list still holds the address freed above, so the null check below proves that a failed call
  // overwrites it.
  EXPECT_EQ(desktop->parseDisplayName(utf8ToUtf16(dir.path() + "/missing"), &list), hresultFromWin32(2));
  EXPECT_EQ(list, nullptr);
  // Below another folder, names are relative to it.
  ShellFolder a(dir.path() + "/a");
  ASSERT_EQ(a.parseDisplayName(u"b c/file.txt", &list), S_OK);
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"b c", "file.txt"}));
  shellAllocator()->free(list);
  // An absolute path is refused by a folder other than the root, even though the path exists.
  EXPECT_EQ(a.parseDisplayName(utf8ToUtf16(dir.path()), &list), E_INVALIDARG);

  CountingAllocator mine;
  ASSERT_EQ(desktop->parseDisplayName(utf8ToUtf16(dir.path()), &list, &mine), S_OK);
  // A list is a single block however many components it has, so one free releases it.
  EXPECT_EQ(mine.live, 1);
  mine.free(list);
}

TEST(ShellFolder, FoldersBindNameAndDescribeTheirItems) {
  lxtest::TempDir dir;
  // The tree covers three cases: sub holds a folder, empty holds only a file, and plain.txt is no
  // folder at all.
  dir.write("top/sub/deep/x", "x");
  dir.write("top/plain.txt", "x");
  dir.write("top/empty/.keep", "");
  ShellFolder top(dir.path() + "/top");

  std::vector<uint8_t*> items;
  ASSERT_EQ(top.enumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
  ASSERT_EQ(items.size(), 3u);
  // Name order, which differs from the order in which the files were written.
  EXPECT_EQ(itemIdName(items[0]), "empty");
  EXPECT_EQ(itemIdName(items[1]), "plain.txt");
  EXPECT_EQ(itemIdName(items[2]), "sub");

  uint32_t attributes = 0;
  ASSERT_EQ(top.getAttributesOf(items[2], &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
  // The .keep file is not a folder, so SFGAO_HASSUBFOLDER must be missing here.
  ASSERT_EQ(top.getAttributesOf(items[0], &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FILESYSTEM | SFGAO_FOLDER);
  ASSERT_EQ(top.getAttributesOf(items[1], &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FILESYSTEM);

  StrRet name;
  ASSERT_EQ(top.getDisplayNameOf(items[1], SHGDN_NORMAL, &name), S_OK);
  ASSERT_EQ(name.type, STRRET_OFFSET);
  // The offset counts from the start of the item, and the name's zero byte lets it be read in
  // place.
  EXPECT_STREQ(reinterpret_cast<const char*>(items[1]) + name.offset, "plain.txt");
  ASSERT_EQ(top.getDisplayNameOf(items[1], SHGDN_FORPARSING, &name), S_OK);
  ASSERT_EQ(name.type, STRRET_WSTR);
  EXPECT_EQ(std::u16string(name.wide), utf8ToUtf16(dir.path() + "/top/plain.txt"));
  // The full path was allocated for the caller, unlike the offset form above, which needs no free.
  shellAllocator()->free(name.wide);

  std::unique_ptr<ShellFolder> sub;
  ASSERT_EQ(top.bindToFolder(items[2], &sub), S_OK);
  EXPECT_EQ(sub->path(), dir.path() + "/top/sub");
  EXPECT_EQ(top.bindToFolder(items[1], &sub), E_INVALIDARG);
  // sub held a folder from the successful bind, so this shows that a failure clears it.
  EXPECT_EQ(sub, nullptr);

  std::vector<uint8_t*> folders;
  ASSERT_EQ(top.enumObjects(SHCONTF_FOLDERS, &folders), S_OK);
  // empty and sub; plain.txt is filtered out.
  EXPECT_EQ(folders.size(), 2u);
  // Both calls used the default allocator, so the shell's allocator takes the items back.
  for (uint8_t* item : items) shellAllocator()->free(item);
  for (uint8_t* item : folders) shellAllocator()->free(item);
}

TEST(ShellFolder, TheOpenVerbHandsThePathToTheDesktopsOpener) {
  lxtest::TempDir dir;
  lxtest::FakeOpener opener;
  dir.write("docs/a b.txt", "x");
  ShellFolder docs(dir.path() + "/docs");
  std::vector<uint8_t*> items;
  ASSERT_EQ(docs.enumObjects(SHCONTF_NONFOLDERS, &items), S_OK);
  ASSERT_EQ(items.size(), 1u);
  std::unique_ptr<ShellContextMenu> menu;
  ASSERT_EQ(docs.getContextMenu(items[0], &menu), S_OK);
  InvokeCommandInfo info;
  // A verb other than "open" must be refused; the same menu then still serves the valid verb.
  info.verb = "Properties";
  EXPECT_EQ(menu->invokeCommand(info), E_INVALIDARG);
  info.verb = "open";
  ASSERT_EQ(menu->invokeCommand(info), S_OK);
  // The space in the file name must arrive intact, as part of one path.
  EXPECT_EQ(opener.opened(), "1|" + dir.path() + "/docs/a b.txt|");
  shellAllocator()->free(items[0]);
}

}  // namespace
