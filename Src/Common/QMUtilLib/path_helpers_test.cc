/*
 * Checks the path and name helpers against literal expectations, and the file system helpers
 * against real trees in temporary folders. The string tests run tables or short sequences in which
 * one buffer passes from step to step, so their order matters. The file tests build a tree with
 * links, pipes or restricted modes, call the helper once or twice and then look at what is left on
 * disk. Checks that depend on a denied access run through runUnprivileged, because permission bits
 * do not stop root.
 */
#include "path_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/disk_space.h"
#include "platform/unicode_text.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// Flattens a tree into one set, so that a single comparison finds missing, extra and altered
// entries alike. An entry reads "sub/", "a.txt = content" or "name -> link", with its path
// relative to root.
std::set<std::string> treeOf(const std::string& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // The link test has to come first: is_directory follows links, so a link to a folder would
    // otherwise be listed as a folder.
    if (it->is_symlink())
      rel += " -> link";
    else if (it->is_directory())
      rel += "/";
    else
      rel += " = " + lxtest::readFile(it->path().string());
    out.insert(rel);
  }
  return out;
}

TEST(PathHelpers, NamesAndFoldersOfPaths) {
  struct Case {
    std::u16string path, name, stripped, ext, noExt, appended, trimmed;
  };
  // The last dot is looked for in the whole text and not just in the name. So "a.b/c" has the
  // extension ".b/c" and becomes "a" without it, and a caller that wants the name's own extension
  // must take the name part first.
  const Case cases[] = {
      {u"/home/u/doc.tif", u"doc.tif", u"/home/u/", u".tif", u"/home/u/doc", u"/home/u/doc.tif/", u"/home/u/doc.tif"},
      {u"/home/u/", u"", u"/home/u/", u"", u"/home/u/", u"/home/u/", u"/home/u"},
      {u"/", u"", u"/", u"", u"/", u"/", u"/"},
      {u"plain", u"plain", u"plain", u"", u"plain", u"plain/", u"plain"},
      {u"a.b/c", u"c", u"a.b/", u".b/c", u"a", u"a.b/c/", u"a.b/c"},
      {u"", u"", u"", u"", u"", u"/", u""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(lx::utf16ToUtf8(c.path));
    EXPECT_EQ(GetFileNamePart(c.path), c.name);
    EXPECT_EQ(StripFileName(c.path), c.stripped);
    EXPECT_EQ(GetFileExtension(c.path), c.ext);
    EXPECT_EQ(RemoveFileExtension(c.path), c.noExt);
    EXPECT_EQ(AppendBackslash(c.path), c.appended);
    EXPECT_EQ(RemoveTrailingBackslash(c.path), c.trimmed);
    EXPECT_EQ(GetPathRoot(c.path), u"");
    EXPECT_EQ(GetPathWithoutRoot(c.path), c.path);
    EXPECT_FALSE(IsUncPath(c.path));
  }
  EXPECT_TRUE(IsRootPath(u"/"));
  EXPECT_FALSE(IsRootPath(u"a"));
  EXPECT_FALSE(IsRootPath(u"/a"));
  EXPECT_EQ(LastChar(u"ab"), u'b');
  EXPECT_EQ(LastChar(u""), 0);
  // Both sides bring a separator or neither does in these two joins, yet exactly one stands
  // between folder and name in each result.
  EXPECT_EQ(JoinPath(u"/srv", u"/pages/a.htm"), u"/srv/pages/a.htm");
  EXPECT_EQ(JoinPath(u"/srv/", u"a.htm"), u"/srv/a.htm");
  EXPECT_EQ(MakeDocumentPath(u"/desk", u"Letter"), u"/desk/Letter.vex");
  EXPECT_TRUE(IsSameFolder(u"/a/b", u"/a/b/"));
  EXPECT_FALSE(IsSameFolder(u"/a/B", u"/a/b"));  // names are bytes
  EXPECT_EQ(GetFileNamePart(u"https://example.org/pics/one.jpg"), u"one.jpg");
  EXPECT_TRUE(IsWebUrl(u"http://x"));
  EXPECT_TRUE(IsWebUrl(u"https://x"));
  EXPECT_FALSE(IsWebUrl(u"HTTP://x"));
  EXPECT_FALSE(IsWebUrl(u"ftp://x"));
  EXPECT_EQ(GetLongPathForm(u"/tmp/Some Name"), u"/tmp/Some Name");
}

TEST(PathHelpers, InPlaceFormsStayInsideTheirBuffers) {
  char16_t path[16] = u"/a/b/name.txt";
  // The dot of "/a/b/name.txt" is at index 9. It is overwritten with the null, so the second call
  // finds no dot and answers null.
  EXPECT_EQ(CutAtLastDot(path), path + 9);
  EXPECT_EQ(std::u16string(path), u"/a/b/name");
  EXPECT_EQ(CutAtLastDot(path), nullptr);
  // Works on what the cut above left, "/a/b/name". The last separator is at index 4 and stays in
  // the text; the null goes behind it.
  EXPECT_EQ(CutAfterLastBackslash(path), path + 4);
  EXPECT_EQ(std::u16string(path), u"/a/b/");
  char16_t none[] = u"plain";
  EXPECT_EQ(CutAfterLastBackslash(none), nullptr);
  EXPECT_EQ(FindLastDot(none), nullptr);

  // Growing: a buffer with room, then one without (left unchanged).
  char16_t folder[6] = u"/a/bc";
  // "/a/bc" takes 5 units and its null a sixth. One more separator would need 7, so the buffer of
  // 6 has to stay as it was.
  EXPECT_FALSE(AppendBackslash(folder, 6));
  EXPECT_EQ(std::u16string(folder), u"/a/bc");
  char16_t roomy[8] = u"/a/bc";
  EXPECT_TRUE(AppendBackslash(roomy, 8));
  EXPECT_EQ(std::u16string(roomy), u"/a/bc/");
  RemoveTrailingBackslash(roomy);
  EXPECT_EQ(std::u16string(roomy), u"/a/bc");
  char16_t root[] = u"/";
  RemoveTrailingBackslash(root);
  EXPECT_EQ(std::u16string(root), u"/");

  // The text has 8 units and two ampersands: 8 + 2 + 1 for the null makes 11, one more than the
  // buffer holds.
  char16_t amp[10] = u"R&D & Co";
  EXPECT_FALSE(EscapeAmpersands(amp, 10));  // needs 11 units
  EXPECT_EQ(std::u16string(amp), u"R&D & Co");
  char16_t ampRoom[16] = u"R&D & Co";
  EXPECT_TRUE(EscapeAmpersands(ampRoom, 16));
  EXPECT_EQ(std::u16string(ampRoom), u"R&&D && Co");
  EXPECT_EQ(EscapeAmpersands(std::u16string(u"&&")), u"&&&&");

  char16_t name[5];
  // A guard unit just behind the 4 units the helper is told of. It must survive the call, which
  // has room for "lon" and the null.
  name[4] = u'#';
  GetFileNamePartN(u"/x/longname", 4, name);
  EXPECT_EQ(std::u16string(name), u"lon");
  EXPECT_EQ(name[4], u'#');
}

TEST(PathHelpers, NamesForFiles) {
  EXPECT_TRUE(HasInvalidFileNameChar(u"a:b"));
  EXPECT_TRUE(HasInvalidFileNameChar(u"a\\b"));
  EXPECT_FALSE(HasInvalidFileNameChar(u"a-b c.txt"));
  EXPECT_EQ(ReplaceInvalidFileNameChars(std::u16string(u"\\/:*?\"<>|x"), u'_'), u"_________x");
  // A replacement of 0 changes nothing; writing it would put a null in the middle of the name.
  EXPECT_EQ(ReplaceInvalidFileNameChars(std::u16string(u"a?b"), 0), u"a?b");
  char16_t buffer[] = u"what?<now>";
  ReplaceInvalidFileNameChars(buffer, u'-');
  EXPECT_EQ(std::u16string(buffer), u"what--now-");

  struct Order {
    std::u16string a, b;
    int32_t ascending;
  };
  // The names decide before the extensions do. "a.b.c" splits into "a.b" and ".c" and so comes
  // after "a.b", which splits into "a" and ".b". With equal names, no extension sorts before any
  // extension.
  const Order orders[] = {
      {u"apple.txt", u"Banana.txt", -1},
      {u"b.TXT", u"B.txt", 0},
      {u"a.doc", u"a.bmp", 1},
      {u"a", u"a.b", -1},
      {u"a.b.c", u"a.b", 1},
  };
  for (const Order& o : orders) {
    EXPECT_EQ(CompareFileNames(o.a, o.b, true), o.ascending) << lx::utf16ToUtf8(o.a);
    // Descending order is the exact negative, so equal names stay at 0 both ways.
    EXPECT_EQ(CompareFileNames(o.a, o.b, false), -o.ascending) << lx::utf16ToUtf8(o.a);
  }
  EXPECT_TRUE(ExtensionInList(u".JPG", u".bmp;.jpg;"));
  // The search is for ".jp;" with its semicolon, which keeps a shortened extension from matching
  // inside ".jpg;".
  EXPECT_FALSE(ExtensionInList(u".jp", u".bmp;.jpg;"));
  EXPECT_FALSE(ExtensionInList(u".jpg", u".bmp;.jpg"));  // the last needs its ";"

  struct Type {
    std::u16string ext;
    int32_t type;
  };
  for (const Type& t : {Type{u".TIFF", kFileTypeImage}, Type{u".doc", kFileTypeOther}, Type{u".PDF", kFileTypePdf},
                        Type{u".vex", kFileTypeHostDocument}, Type{u".xif", kFileTypeImage}, Type{u"", kFileTypeOther}})
    EXPECT_EQ(FileTypeOfExtension(t.ext), t.type) << lx::utf16ToUtf8(t.ext);
}

TEST(PathHelpers, ModuleRelativePathsAreBesideTheProgram) {
  // The link /proc/self/exe leads to the running test program, so its parent is the folder the
  // helper has to put in front.
  std::string folder = fs::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(GetModuleRelativePath(u"quillmrk.chm"), u(folder + "/quillmrk.chm"));
  EXPECT_EQ(GetModuleRelativePath(u"/usr/share/help.chm"), u"/usr/share/help.chm");
  std::u16string help = u"old";
  SetAppHelpFile(&help, u"quillmrk.chm");
  EXPECT_EQ(help, u(folder + "/quillmrk.chm"));
}

TEST(PathHelpers, PathExistsIsZeroOnlyForWhatIsNotThere) {
  lxtest::TempDir dir;
  std::string file = dir.write("f.txt", "x");
  ASSERT_EQ(symlink("/nonexistent/target", dir.file("dangling").c_str()), 0);
  EXPECT_EQ(PathExists(u(file)), 1);
  EXPECT_EQ(PathExists(u(dir.path())), 1);
  EXPECT_EQ(PathExists(u(dir.file("dangling"))), 1);  // the link itself is there
  EXPECT_EQ(PathExists(u(dir.file("missing"))), 0);   // ENOENT
  EXPECT_EQ(PathExists(u(file + "/below")), 0);       // ENOTDIR
  EXPECT_EQ(PathExists(u"/nonexistent-share/folder/file"), 0);

  // A look that is denied (EACCES) is no proof that the file is missing.
  std::string inside = dir.write("locked/inside.txt", "x");
  // Without search permission on the folder, lstat of a name inside it fails with EACCES although
  // the file is there.
  chmod(dir.file("locked").c_str(), 0);
  int exists = lxtest::runUnprivileged([&] {
    struct stat st;
    // Confirms that the look is really denied. The answer 100 can be mistaken for neither 0 nor 1,
    // so a setup that denies nothing fails the test instead of passing it.
    if (lstat(inside.c_str(), &st) == 0 || errno != EACCES) return 100;  // not denied after all
    return PathExists(u(inside));
  });
  // The mode is restored before the expectation, so the folder can be entered again whatever the
  // outcome.
  chmod(dir.file("locked").c_str(), 0700);
  EXPECT_EQ(exists, 1);
}

TEST(PathHelpers, FreeSpaceAndDriveTypes) {
  // Static, so that the probe below can read it without a capture; the value set after the probe
  // is installed is the one it reports.
  static uint64_t blocks;
  lx::DiskSpaceProbe before = lx::setDiskSpaceProbe([](const char*, lx::DiskSpace* out) {
    out->bytesPerBlock = 4096;
    out->freeBlocks = blocks;
    return 0;
  });
  blocks = 3000000;
  uint64_t free = 0;
  EXPECT_TRUE(GetFreeDiskSpace(u"/any", &free));
  // The product is 12,288,000,000, more than 32 bits can hold, so a multiplication done in 32 bits
  // would show here.
  EXPECT_EQ(free, 4096ull * 3000000ull);
  lx::setDiskSpaceProbe([](const char*, lx::DiskSpace*) { return EIO; });
  EXPECT_FALSE(GetFreeDiskSpace(u"/any", &free));
  // The probe is process-wide state; the earlier one goes back so that later code asks it again.
  lx::setDiskSpaceProbe(before);

  EXPECT_EQ(GetPathDriveType(u"/nonexistent/folder"), DRIVE_NO_ROOT_DIR);
  lxtest::TempDir dir;
  EXPECT_FALSE(IsNetworkPath(u(dir.path())));
  EXPECT_FALSE(IsOnIfsVolume(u(dir.path())));
  // A memory file system from the mount table, when one can be looked at.
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest;
  // Takes three fields of a mount line and drops the rest. The first tmpfs that can be read
  // decides the test; where there is none, the loop ends and nothing is checked.
  while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
    if (type != "tmpfs" || access(point.c_str(), R_OK) != 0) continue;
    EXPECT_EQ(GetPathDriveType(u(point)), DRIVE_RAMDISK) << point;
    return;
  }
}

TEST(PathHelpers, FoldersThatCannotBeWrittenAreReadOnly) {
  lxtest::TempDir dir;
  EXPECT_EQ(IsFolderReadOnly(u(dir.path())), 0);
  EXPECT_EQ(IsFolderReadOnly(u(dir.file("missing"))), 1);  // nothing can be made there
  fs::create_directory(dir.file("ro"));
  // The unprivileged check has to pass through the temporary folder to reach "ro", so others need
  // search permission on it.
  chmod(dir.path().c_str(), 0755);
  chmod(dir.file("ro").c_str(), 0555);
  EXPECT_EQ(lxtest::runUnprivileged([&] { return IsFolderReadOnly(u(dir.file("ro"))); }), 1);
  EXPECT_EQ(lxtest::runUnprivileged([] { return IsFolderReadOnly(u"/"); }), 1);
  chmod(dir.file("ro").c_str(), 0755);
}

TEST(PathHelpers, DeleteFolderTreeRemovesLinksWithoutFollowingThem) {
  lxtest::TempDir dir;
  dir.write("outside/keep.txt", "keep");
  dir.write("tree/a.txt", "a");
  dir.write("tree/sub/deeper/b.txt", "b");
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("tree/sub/link").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("outside/keep.txt").c_str(), dir.file("tree/filelink").c_str()), 0);
  // Removing an entry takes write permission on its folder, which this mode withholds from an
  // ordinary user. The read-only mode of a.txt below does not matter for its removal.
  chmod(dir.file("tree/sub/deeper").c_str(), 0555);  // its entries go all the same
  chmod(dir.file("tree/a.txt").c_str(), 0444);
  EXPECT_EQ(DeleteFolderTree(u(dir.file("tree") + "/")), 1);
  EXPECT_FALSE(fs::exists(dir.file("tree")));
  EXPECT_EQ(lxtest::readFile(dir.file("outside/keep.txt")), "keep");
  // The folder went with the first call, so there is nothing left to delete and the answer is 0.
  EXPECT_EQ(DeleteFolderTree(u(dir.file("tree"))), 0);

  // A link named as the folder goes as a link.
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("alias").c_str()), 0);
  EXPECT_EQ(DeleteFolderTree(u(dir.file("alias"))), 1);
  // symlink_status looks at the link itself; a plain exists would ask about the folder it points
  // to.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("alias"))));
  EXPECT_EQ(lxtest::readFile(dir.file("outside/keep.txt")), "keep");
}

TEST(PathHelpers, CopyFolderTreeCopiesTwoLevelsIntoTheDestination) {
  lxtest::TempDir dir;
  dir.write("src/pics/one.txt", "1");
  dir.write("src/pics/sub/two.txt", "2");
  dir.write("src/pics/sub/deeper/three.txt", "3");
  dir.write("outside/secret.txt", "secret");
  // The link and the pipe must both be missing from the copy. Following the link would bring
  // secret.txt along, and opening the pipe to read could wait for a writer without end.
  ASSERT_EQ(symlink(dir.file("outside").c_str(), dir.file("src/pics/sub/escape").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("src/pics/pipe").c_str(), 0600), 0);
  dir.write("dest/pics/one.txt", "old");  // replaced
  dir.write("dest/other.txt", "stays");

  // Final separators on either path make no difference: the tree lands in dest/pics. It is merged
  // with the folder already there, and other.txt beside it stays.
  EXPECT_EQ(CopyFolderTree(u(dir.file("src/pics/")), u(dir.file("dest/"))), 0u);
  EXPECT_EQ(treeOf(dir.file("dest")),
            (std::set<std::string>{"other.txt = stays", "pics/", "pics/one.txt = 1", "pics/sub/",
                                   "pics/sub/two.txt = 2", "pics/sub/deeper/", "pics/sub/deeper/three.txt = 3"}));

  // A file is copied into the destination under its own name.
  EXPECT_EQ(CopyFolderTree(u(dir.file("src/pics/one.txt")), u(dir.file("dest"))), 0u);
  EXPECT_EQ(lxtest::readFile(dir.file("dest/one.txt")), "1");
  // A missing source copies nothing and answers 0.
  EXPECT_EQ(CopyFolderTree(u(dir.file("nothing")), u(dir.file("dest"))), 0u);
  // A destination that is not there is a failure with its code.
  EXPECT_EQ(CopyFolderTree(u(dir.file("src/pics")), u(dir.file("nowhere/deep"))), 2u);
}

TEST(PathHelpers, CopyFolderTreeIntoItselfCopiesOnce) {
  lxtest::TempDir dir;
  dir.write("src/a.txt", "a");
  dir.write("src/inner/b.txt", "b");
  // The destination lies inside the source, so the copy makes inner/src while inner is still to be
  // copied. A walk that took that new folder for source content would go deeper without end; the
  // expected inner/src/inner holds only b.txt.
  EXPECT_EQ(CopyFolderTree(u(dir.file("src")), u(dir.file("src/inner"))), 0u);
  EXPECT_EQ(treeOf(dir.file("src")),
            (std::set<std::string>{"a.txt = a", "inner/", "inner/b.txt = b", "inner/src/", "inner/src/a.txt = a",
                                   "inner/src/inner/", "inner/src/inner/b.txt = b"}));
}

}  // namespace
