/*
 * Checks path editing, mostly with tables of a path, an argument and the expected text. The paths
 * need not exist, and the only outside state involved is TMPDIR, which one test changes and puts
 * back. The later tests also cover PathName's resolved and relative forms and the splitting done
 * by PathComponents.
 */
#include "OBJECTS/dfilename.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "OBJECTS/path_name.h"

namespace {

// One table row; arg is null where the operation takes no argument.
struct Case {
  const char* path;
  const char* arg;
  const char* expected;
};

TEST(DFilename, ComponentsWithBothSeparators) {
  DString out;
  DFilename("/a/b\\c.txt").getFileName(out);
  EXPECT_STREQ(out, "c.txt");
  DFilename("/a/b\\c.txt").getDirectory(out);
  EXPECT_STREQ(out, "/a/b");
  DFilename("plain").getFileName(out);
  EXPECT_STREQ(out, "plain");
  DFilename("plain").getDirectory(out);
  EXPECT_STREQ(out, "");
  DFilename("").getFileName(out);
  EXPECT_STREQ(out, "");
  DFilename("/top").getDirectory(out);
  EXPECT_STREQ(out, "/");

  DFilename p("/a/b/c");
  p.removeLastComponent();
  EXPECT_STREQ(p, "/a/b");
  p = "/a";
  p.removeLastComponent();
  EXPECT_STREQ(p, "/");

  Case appends[] = {{"", "x", "x"}, {"/", "x", "/x"}, {"/a", "x", "/a/x"}, {"a\\", "x", "a\\x"}};
  for (const Case& c : appends) {
    DFilename f(c.path);
    f.appendComponent(c.arg);
    EXPECT_STREQ(f, c.expected) << c.path;
  }
  // The third row has its dot in a folder name, which must not be taken for an extension, and an
  // empty path stays empty.
  Case exts[] = {{"/a/b.doc", "txt", "/a/b.txt"},
                 {"/a/b", ".txt", "/a/b.txt"},
                 {"/a.d\\b", "txt", "/a.d\\b.txt"},
                 {"", "txt", ""}};
  for (const Case& c : exts) {
    DFilename f(c.path);
    f.setExtension(c.arg);
    EXPECT_STREQ(f, c.expected) << c.path;
  }
  DFilename mixed("a/b\\c");
  mixed.replaceSeparators('|');
  EXPECT_STREQ(mixed, "a|b|c");
  mixed = "/x/y";
  mixed.getRoot(out);
  EXPECT_STREQ(out, "/");
  DFilename("x/y").getRoot(out);
  EXPECT_STREQ(out, "");
}

TEST(DFilename, TempPath) {
  const char* old = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may no longer hold the old value once setenv has
  // changed the variable.
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/var/tmpx", 1);
  DFilename f;
  f.makeTempPath("a.tmp");
  EXPECT_STREQ(f, "/var/tmpx/a.tmp");
  f.makeTempPath("  ");
  EXPECT_STREQ(f, "/var/tmpx/");
  unsetenv("TMPDIR");
  f.makeTempPath(nullptr);
  EXPECT_STREQ(f, "/tmp/");
  // With no earlier value the variable is already unset, so nothing has to be done.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
}

TEST(DFilename, Normalize) {
  // In a/../../x the first .. removes a and the second has nothing left to remove, so it is kept;
  // under a root, as in /../x, it is dropped.
  Case cases[] = {
      {"/a/./b/../c", nullptr, "/a/c"}, {"/a//b/", nullptr, "/a/b"},     {"/../x", nullptr, "/x"},
      {"a/../../x", nullptr, "../x"},   {"../../x", nullptr, "../../x"}, {"a/..", nullptr, ""},
      {"\\a\\b\\..", nullptr, "/a"},    {"./a", nullptr, "a"},
  };
  for (const Case& c : cases) {
    DFilename f(c.path);
    f.normalize();
    EXPECT_STREQ(f, c.expected) << c.path;
  }
}

TEST(DFilename, RelativeForms) {
  // Components are compared whole from the front: /data/docs/sub/a.txt shares two with /data/docs,
  // which leaves sub/a.txt.
  Case relative[] = {
      {"/data/img/a.gif", "/data/docs", "../img/a.gif"},
      {"/data/docs", "/data/docs", "."},
      {"/data/docs/sub/a.txt", "/data/docs", "sub/a.txt"},
      {"/data", "/data/docs", "../"},
      {"/x", "/data", "/x"},                       // nothing in common: unchanged
      {"/DATA/docs", "/data/docs", "/DATA/docs"},  // names are bytes, never folded
      {"data/x", "/data", "data/x"},               // one rooted, one not
      {"http://host/data/x", "http://host/data", "http://host/data/x"},
  };
  for (const Case& c : relative) {
    DFilename f(c.path);
    f.makeRelativeTo(c.arg);
    EXPECT_STREQ(f, c.expected) << c.path << " against " << c.arg;
  }
  // Joining /data and ../x.txt gives /data/../x.txt, where the .. cancels data.
  Case absolute[] = {
      {"../x.txt", "/data", "/x.txt"},
      {"/y", "/data", "/y"},
      {"sub/./a.txt", "/data/docs/", "/data/docs/sub/a.txt"},
      {"db://a", "/data", "db://a"},
  };
  for (const Case& c : absolute) {
    DFilename f(c.path);
    f.makeAbsolute(c.arg);
    EXPECT_STREQ(f, c.expected) << c.path << " against " << c.arg;
  }
  EXPECT_TRUE(isRelativePath("a/b"));
  EXPECT_TRUE(isRelativePath(""));
  EXPECT_FALSE(isRelativePath("/a"));
  EXPECT_FALSE(isRelativePath("ftp://x"));
}

TEST(DFilename, RoundTripThroughRelativeForm) {
  // The third path shares only srv with this base, so it becomes ../../c.ix and must climb out of
  // both folders on the way back.
  const char* base = "/srv/index/lib";
  const char* paths[] = {"/srv/index/lib/a.ix", "/srv/index/other/b.ix", "/srv/c.ix"};
  for (const char* p : paths) {
    DFilename f(p);
    f.makeRelativeTo(base);
    f.makeAbsolute(base);
    EXPECT_STREQ(f, p);
  }
}

TEST(PathNameForms, ResolvedAndRelative) {
  PathName p;
  p.setResolved("/data/docs", "../img/a.gif");
  EXPECT_STREQ(p, "/data/img/a.gif");
  p.setResolved("/data", "/abs/b");
  EXPECT_STREQ(p, "/abs/b");
  p.setRelative("/data/docs", "/data/img/a.gif");
  EXPECT_STREQ(p, "../img/a.gif");
  p.setRelative("/data", "http://host/x");
  EXPECT_STREQ(p, "http://host/x");
  std::string longName(600, 'n');
  p.setResolved("/data", longName.c_str());
  // The prefix /data/ and 600 letters make 606 characters, of which 511 are kept.
  EXPECT_EQ(p.length(), 511) << "clipped to the PathName's capacity";
}

TEST(PathComponents, Cutting) {
  // Doubled separators and the component holding one blank add nothing to the count.
  PathComponents c("//a\\\\b/ /c/");
  EXPECT_TRUE(c.rooted());
  ASSERT_EQ(c.count(), 3);
  EXPECT_STREQ(c.at(0), "a");
  EXPECT_STREQ(c.at(1), "b");
  EXPECT_STREQ(c.at(2), "c");
  PathComponents r("x/y");
  EXPECT_FALSE(r.rooted());
  EXPECT_EQ(r.count(), 2);
}

}  // namespace
