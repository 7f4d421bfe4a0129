/*
 * Checks PathName and isUrl, mainly by running tables of input paths and expected results through
 * one method at a time. Where a method writes to an out parameter, that text usually starts as
 * "junk", so an emptied result can be told from one that was never written. Only the full-path
 * test touches the file system: it moves the process into a temporary folder and back.
 */
#include "OBJECTS/path_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace {

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(PathName, CapacityFromText) {
  std::string longText(600, 'a');
  PathName p(longText.c_str());
  // The capacity counts the terminating zero, so 511 of the 600 characters survive.
  EXPECT_EQ(p.capacity(), 512);
  EXPECT_EQ(p.length(), 511);
  PathName q(XString("/x/y"));
  EXPECT_STREQ(q, "/x/y");
  PathName r(q);
  EXPECT_STREQ(r, "/x/y");
  r = "/z";
  EXPECT_STREQ(r, "/z");
  r = XString("rel");
  EXPECT_STREQ(r, "rel");
  char buf[16];
  // Over a caller buffer the limit is that buffer's size: 16 bytes hold 15 characters and the
  // zero, so the assignment stops after "/a/b/c/d/e/f/g/".
  PathName over(buf, sizeof buf);
  over = "/a/b/c/d/e/f/g/h/i";
  EXPECT_STREQ(buf, "/a/b/c/d/e/f/g/");
}

TEST(PathName, FileNameDirectoryAndSplit) {
  PathCase names[] = {{"/a/b.txt", "b.txt"}, {"b.txt", "b.txt"}, {"/a/", ""}, {"", ""}, {"/", ""}};
  PathCase dirs[] = {{"/a/b.txt", "/a"}, {"/b.txt", "/"}, {"b.txt", ""}, {"a/b/c", "a/b"}, {"", ""}};
  for (const PathCase& c : names) {
    XString out("junk");
    PathName(c.path).getFileName(out);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
  for (const PathCase& c : dirs) {
    XString out("junk");
    PathName(c.path).getDirectory(out);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
  // Source and destination are the same object here, so the cut must not destroy text it still has
  // to read.
  PathName self("/data/docs/a.txt");
  self.getDirectory(self);
  EXPECT_STREQ(self, "/data/docs");

  XString dir, name;
  PathName("/data/docs/a.txt").split(dir, name);
  EXPECT_STREQ(dir, "/data/docs");
  EXPECT_STREQ(name, "a.txt");
}

TEST(PathName, RemoveAndKeepComponents) {
  PathCase removed[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"a", "a"}, {"a/b/", "a/b"}, {"/", "/"}};
  for (const PathCase& c : removed) {
    PathName p(c.path);
    p.removeLastComponent();
    EXPECT_STREQ(p, c.expected) << c.path;
  }
  PathCase kept[] = {{"/a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"/a/", ""}};
  for (const PathCase& c : kept) {
    PathName p(c.path);
    p.keepFileName();
    EXPECT_STREQ(p, c.expected) << c.path;
  }
}

TEST(PathName, Extensions) {
  PathCase exts[] = {{"/a/b.doc", "doc"}, {"/a/b.tar.gz", "gz"}, {"/a/.profile", "profile"}};
  for (const PathCase& c : exts) {
    XString out("junk");
    PathName(c.path).getExtension(out);
    EXPECT_STREQ(out, c.expected) << c.path;
  }
  // One text serves both calls: the first has to leave "junk" alone, though a folder name contains
  // a dot, and the second has to empty it.
  XString out("junk");
  PathName("/a.d/b").getExtension(out);
  EXPECT_STREQ(out, "junk") << "no dot in the last component: out unchanged";
  PathName("").getExtension(out);
  EXPECT_STREQ(out, "");

  const char* sources[] = {"/a/b.doc", "/a/b"};
  for (const char* src : sources) {
    for (const char* ext : {"txt", ".txt"}) {
      PathName p(src);
      p.setExtension(ext);
      EXPECT_STREQ(p, "/a/b.txt") << src << " + " << ext;
    }
  }
  PathName dotted("/a.d/b");
  dotted.setExtension("txt");
  EXPECT_STREQ(dotted, "/a.d/b.txt");
  PathName empty;
  empty.setExtension("txt");
  EXPECT_STREQ(empty, "");
}

TEST(PathName, AppendComponentAndRoot) {
  PathCase cases[] = {{"/", "/x"}, {"/data", "/data/x"}, {"/data/", "/data/x"}, {"", "/x"}, {"rel", "rel/x"}};
  for (const PathCase& c : cases) {
    PathName p(c.path);
    p.appendComponent("x");
    EXPECT_STREQ(p, c.expected) << c.path;
  }
  XString root("junk");
  PathName("/usr/lib").getRoot(root);
  EXPECT_STREQ(root, "/");
  PathName("usr/lib").getRoot(root);
  EXPECT_STREQ(root, "");
  PathName("C:/x").getRoot(root);
  EXPECT_STREQ(root, "") << "no drive letters";
  EXPECT_FALSE(PathName("//server/share").isUncPath());
}

TEST(PathName, NamesAreNeverCaseMapped) {
  PathName p("/Data/Report.DOC");
  p.setExtension("TXT");
  XString name;
  p.getFileName(name);
  EXPECT_STREQ(name, "Report.TXT");
}

TEST(PathName, MakeFullPath) {
  lxtest::TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  char cwd[4096];
  // The folder is read back because getcwd returns a path free of symbolic links, which can differ
  // from the name given to chdir.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string here = cwd;

  PathName rel("sub/./x/../a.txt");
  rel.makeFullPath();
  EXPECT_EQ(std::string(rel.text()), here + "/sub/a.txt");
  PathName up("..");
  up.makeFullPath();
  // The parent is the text before the last slash, but a folder directly under the root keeps one
  // character: "/x" gives "/".
  EXPECT_EQ(std::string(up.text()), here.substr(0, here.rfind('/') == 0 ? 1 : here.rfind('/')));
  // The working folder belongs to the whole process, so later tests would run in the temporary one
  // without this.
  ASSERT_EQ(chdir(old), 0);

  // A ".." at the root stays there, so "/a/../../b" gives "/b"; a trailing slash survives.
  PathCase absolute[] = {{"/a//b/./c/", "/a/b/c/"}, {"/a/../../b", "/b"}, {"/", "/"}, {"/..", "/"}};
  for (const PathCase& c : absolute) {
    PathName p(c.path);
    p.makeFullPath();
    EXPECT_STREQ(p, c.expected) << c.path;
  }
}

TEST(PathName, IsUrl) {
  EXPECT_TRUE(isUrl("http://host/x"));
  EXPECT_TRUE(isUrl("db://a"));
  EXPECT_FALSE(isUrl("/data/a:b"));
  EXPECT_FALSE(isUrl(nullptr));
}

}  // namespace
