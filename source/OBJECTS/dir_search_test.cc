/*
 * Tests the filters, the walk and the list lines on real trees of files, links, pipes and sockets
 * under a temporary folder. listed returns names relative to a base and checks the file counter,
 * while listRefusing collects what the refused callback is told. Where a result is not sorted
 * first, the expected list also fixes the order of the walk: entries come by name, and a subfolder
 * is finished before the entry after it. Tests of counters, progress or aborting set up a
 * DirSearch of their own.
 */
#include "OBJECTS/dir_search.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "OBJECTS/abort_checker.h"
#include "support/temp_dir.h"

namespace {

using lxtest::splitLines;

// Lists one folder selection with the given patterns; names relative to base.
std::vector<std::string> listed(const std::string& base, const std::string& folder, std::vector<const char*> include,
                                std::vector<const char*> exclude = {}) {
  DirSearch search(nullptr);
  for (const char* p : include) search.addInclude(p);
  for (const char* p : exclude) search.addExclude(p);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  search.listFolder(out, folder.c_str(), 0, files, bytes);
  std::vector<std::string> names;
  // A name under base loses base and the '/' after it, hence size() + 1; a name from elsewhere
  // stays whole and so shows up in the comparison.
  for (const std::string& l : splitLines(out.str()))
    names.push_back(l.rfind(base, 0) == 0 ? l.substr(base.size() + 1) : l);
  EXPECT_EQ(files, static_cast<int32_t>(names.size()));
  return names;
}

TEST(FilenameFilter, MatchesNamesAndPathsWithoutRegardToCase) {
  FilenameFilter f;
  f.add("*.txt");
  f.add("");
  // The empty pattern was skipped, so "*.txt" alone is counted.
  EXPECT_EQ(f.count(), 1);
  EXPECT_TRUE(f.matches("/docs/a.TXT"));
  EXPECT_FALSE(f.matches("/docs/a.doc"));

  FilenameFilter any;
  any.add("*.*");
  EXPECT_TRUE(any.matches("/docs/README"));
  FilenameFilter noExt;
  // "*." selects names without an extension: README is tried as "readme.", while "readme.txt" does
  // not end in a dot.
  noExt.add("*.");
  EXPECT_TRUE(noExt.matches("/docs/README"));
  EXPECT_FALSE(noExt.matches("/docs/readme.txt"));
  FilenameFilter path;
  // The '/' makes this pattern apply to the whole path, and "OLD" is lower-cased when added, so it
  // finds the folder "old" but not the name "older.txt".
  path.add("*/OLD/*");
  EXPECT_TRUE(path.matches("/docs/old/a.txt"));
  EXPECT_FALSE(path.matches("/docs/older.txt"));
}

TEST(DirSearch, SubfoldersOnlyWithTheMarker) {
  lxtest::TempDir t;
  t.write("docs/a.txt", "a");
  t.write("docs/sub/b.txt", "b");
  t.write("docs/sub/deeper/c.txt", "c");
  std::string docs = t.file("docs");
  EXPECT_EQ(listed(t.path(), docs, {"*"}), (std::vector<std::string>{"docs/a.txt"}));
  EXPECT_EQ(listed(t.path(), docs + "<+>", {"*"}),
            (std::vector<std::string>{"docs/a.txt", "docs/sub/b.txt", "docs/sub/deeper/c.txt"}));
  // The blanks at the end are trimmed, and this second form of the marker gives the same three
  // files.
  EXPECT_EQ(listed(t.path(), docs + "\"+\"  ", {"*"}).size(), 3u);
  // At the start of the text "<+>" is no marker (and no folder either).
  EXPECT_TRUE(listed(t.path(), "<+>" + docs, {"*"}).empty());
}

TEST(DirSearch, IncludeAndExcludePatterns) {
  lxtest::TempDir t;
  t.write("docs/a.TXT", "a");
  t.write("docs/b.doc", "b");
  t.write("docs/old/a.txt", "old");
  t.write("docs/README", "r");
  std::string docs = t.file("docs") + "<+>";
  // Both a.TXT and old/a.txt pass the include pattern, and the exclude pattern then drops the
  // second by its folder. The listed name keeps its capitals, because matching works on a
  // lower-cased copy.
  EXPECT_EQ(listed(t.path(), docs, {"*.txt"}, {"*/old/*"}), (std::vector<std::string>{"docs/a.TXT"}));
  EXPECT_EQ(listed(t.path(), docs, {"*.txt", "*.doc"}),
            (std::vector<std::string>{"docs/a.TXT", "docs/b.doc", "docs/old/a.txt"}));
  EXPECT_EQ(listed(t.path(), docs, {"*."}), (std::vector<std::string>{"docs/README"}));
  EXPECT_TRUE(listed(t.path(), docs, {}).empty());  // an empty include list matches nothing
}

TEST(DirSearch, StopsSixtyFourLevelsDown) {
  lxtest::TempDir t;
  std::string rel;
  // The number in a file's name tells its level: depth 0 of the walk finds f1 and depth 63 finds
  // f64, while the six levels below are not opened.
  for (int level = 1; level <= 70; ++level) {
    rel += "d/";
    t.write(rel + "f" + std::to_string(level) + ".txt", "x");
  }
  std::vector<std::string> names = listed(t.path(), t.path() + "/d<+>", {"*"});
  // Level 1 is the starting folder; 63 levels below it are walked.
  ASSERT_EQ(names.size(), 64u);
  std::vector<std::string> files;
  for (const std::string& n : names) files.push_back(n.substr(n.rfind('/') + 1));
  // The folder "d" sorts before the file beside it, so the deepest comes first.
  EXPECT_EQ(files.front(), "f64.txt");
  // A level's file is reached only after the folder beside it is finished, so the files come out
  // from the deepest up.
  EXPECT_EQ(files.back(), "f1.txt");
}

TEST(DirSearch, LinksBackToAWalkedFolderAreNotFollowed) {
  lxtest::TempDir t;
  t.write("docs/a.txt", "a");
  t.write("docs/sub/b.txt", "b");
  t.write("elsewhere/e.txt", "e");
  // Two links back up would otherwise make the walk grow without end.
  ASSERT_EQ(symlink(t.file("docs").c_str(), t.file("docs/sub/up1").c_str()), 0);
  ASSERT_EQ(symlink(t.file("docs").c_str(), t.file("docs/sub/up2").c_str()), 0);
  // This link leads to a folder that is not being walked, so it is followed and e.txt is listed
  // under the link's name.
  ASSERT_EQ(symlink(t.file("elsewhere").c_str(), t.file("docs/out").c_str()), 0);
  EXPECT_EQ(listed(t.path(), t.file("docs") + "<+>", {"*"}),
            (std::vector<std::string>{"docs/a.txt", "docs/out/e.txt", "docs/sub/b.txt"}));
}

TEST(DirSearch, RefusesAFolderWithParentSteps) {
  lxtest::TempDir t;
  t.write("docs/a.txt", "a");
  t.write("secret/s.txt", "s");
  EXPECT_TRUE(listed(t.path(), t.file("docs/../secret"), {"*"}).empty());
  EXPECT_TRUE(listed(t.path(), t.file("docs/..") + "<+>", {"*"}).empty());
  // "..name" is one component of six characters, so the check for parent steps lets it through.
  EXPECT_EQ(listed(t.path(), t.file("docs/..name"), {"*"}).size(), 0u);  // simply missing
  // A single "." component is no parent step and does not stop the walk.
  EXPECT_EQ(listed(t.path(), t.file("./docs"), {"*"}).size(), 1u);
}

TEST(DirSearch, LinesWithDatesAndSizesAndTheProgressCallback) {
  lxtest::TempDir t;
  std::string f = t.write("docs/file.bin", std::string(1234, 'x'));
  t.write("docs/g.bin", "12");
  struct utimbuf when = {983628309, 983628309};  // 03/03/2001 14:05:09 UTC
  ASSERT_EQ(utime(f.c_str(), &when), 0);

  struct Progress {
    std::vector<int32_t> counts;
    static void call(void* ctx, int32_t* n) { static_cast<Progress*>(ctx)->counts.push_back(*n); }
  } progress;
  DirSearch search(nullptr);
  search.addInclude("*");
  search.setProgressCallback(&Progress::call, &progress);
  std::ostringstream out;
  // Starting above zero shows that listFolder adds to the counters: 5 + 2 files and 10 + 1234 + 2
  // bytes. The progress counts below still begin at 1, as they cover this listing alone.
  int32_t files = 5, bytes = 10;
  ASSERT_EQ(search.listFolder(out, t.file("docs").c_str(), DirSearch::kWithDates | DirSearch::kWithSizes, files, bytes),
            0);
  std::vector<std::string> got = splitLines(out.str());
  ASSERT_EQ(got.size(), 2u);
  // Only file.bin was given a fixed time; the line of g.bin carries the time of the run, so its
  // text is not compared here.
  EXPECT_EQ(got[0], "03/03/2001 14:05:09 1234 " + f);
  EXPECT_EQ(files, 7);
  EXPECT_EQ(bytes, 10 + 1234 + 2);
  EXPECT_EQ(progress.counts, (std::vector<int32_t>{1, 2}));

  std::ostringstream sizesOnly;
  search.listFolder(sizesOnly, t.file("docs").c_str(), DirSearch::kWithSizes, files, bytes);
  EXPECT_EQ(splitLines(sizesOnly.str())[1], "2 " + t.file("docs/g.bin"));
}

TEST(DirSearch, TheAbortCheckerEndsTheListing) {
  lxtest::TempDir t;
  for (int i = 0; i < 5; ++i) t.write("docs/f" + std::to_string(i), "x");
  struct Stopper : AbortChecker {
    int calls = 0;
    // Gives 0 for the first two calls and 1 from the third, so two files are written before the
    // listing stops.
    int checkAbort() override { return ++calls > 2; }
  } stopper;
  DirSearch search(&stopper);
  search.addInclude("*");
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  EXPECT_EQ(search.listFolder(out, t.file("docs").c_str(), 0, files, bytes), -1);
  EXPECT_EQ(splitLines(out.str()).size(), 2u);
  // The files listed before the stop are still added to the counter.
  EXPECT_EQ(files, 2);
  EXPECT_EQ(stopper.calls, 3);  // asked before every file
}

// The entries a listing refused: "why name" texts, sorted.
struct Refused {
  std::vector<std::string> names;
  // The number is the enumerator's position, so kUnsafeName gives "0 name" and kTooDeep "3 name".
  // Sorting the texts therefore groups them by reason first.
  static std::string of(RefusedFile why, const std::string& name) {
    return std::to_string(static_cast<int>(why)) + " " + name;
  }
  static void call(void* ctx, const char* name, RefusedFile why) {
    static_cast<Refused*>(ctx)->names.push_back(of(why, name));
  }
};

std::vector<std::string> listRefusing(const std::string& folder, Refused& refused, const char* include = "*") {
  DirSearch search(nullptr);
  search.addInclude(include);
  search.setRefusedNameCallback(&Refused::call, &refused);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  // Refused entries do not make the listing fail, so 0 is expected however many there are.
  EXPECT_EQ(search.listFolder(out, folder.c_str(), 0, files, bytes), 0);
  // Sorted by reason and name rather than left in walk order, so an expected list must be in that
  // order too.
  std::sort(refused.names.begin(), refused.names.end());
  return splitLines(out.str());
}

TEST(DirSearch, NamesThatCannotBeListedAreToldToTheCaller) {
  lxtest::TempDir t;
  const std::string good = t.write("docs/good.txt", "x");
  const std::string broken = t.write("docs/two\nlines", "x");
  const std::string edge = t.write("docs/edge ", "x");
  Refused refused;
  EXPECT_EQ(listRefusing(t.file("docs"), refused), std::vector<std::string>{good});
  // One name has a line break inside and the other a blank at its end; both give the same reason.
  std::vector<std::string> expected = {Refused::of(RefusedFile::kUnsafeName, broken),
                                       Refused::of(RefusedFile::kUnsafeName, edge)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(refused.names, expected);
}

TEST(DirSearch, PipesSocketsAndDevicesAreRefusedUnopened) {
  lxtest::TempDir t;
  const std::string good = t.write("docs/good.txt", "x");
  const std::string pipe = t.file("docs/a.pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string socketPath = t.file("docs/b.sock");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a fixed array that must also hold the ending null; a longer path would be cut by
  // snprintf, and the socket would be bound under another name.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string device = t.file("docs/null");
  // The entry is judged by what the link leads to, a device, and not by being a link.
  ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
  Refused refused;
  // A pipe would hold the listing (and any reader) for ever if it were opened.
  EXPECT_EQ(listRefusing(t.file("docs"), refused), std::vector<std::string>{good});
  // The reason is the same for the three, so they sort by name: a.pipe, b.sock, null.
  EXPECT_EQ(refused.names, (std::vector<std::string>{Refused::of(RefusedFile::kNotRegular, pipe),
                                                     Refused::of(RefusedFile::kNotRegular, socketPath),
                                                     Refused::of(RefusedFile::kNotRegular, device)}));
  ::close(sock);
  // One the patterns do not select is not told of.
  Refused none;
  // The patterns are asked before the kind of file, so with "*.txt" the three special files are
  // passed over without a report.
  EXPECT_EQ(listRefusing(t.file("docs"), none, "*.txt"), std::vector<std::string>{good});
  EXPECT_TRUE(none.names.empty());
}

TEST(DirSearch, PathsTooLongAndFoldersTooDeepAreToldToTheCaller) {
  lxtest::TempDir t;
  const std::string base = t.file("docs");
  const std::string good = t.write("docs/good.txt", "x");
  // Names that make full paths of 511 bytes and of exactly 512.
  const std::string folder = base + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
  // The - 1 is for the '/' before the name. folder adds 402 bytes to base, which leaves 108 -
  // base.size() for this name, so base must be shorter than 108 bytes.
  const std::string fits = folder + "/" + std::string(511 - folder.size() - 1, 'f');
  const std::string tooLong = folder + "/" + std::string(512 - folder.size() - 1, 'g');
  // write takes a path relative to the temporary folder, so that folder and the '/' after it are
  // cut off.
  t.write(fits.substr(t.path().size() + 1), "x");
  t.write(tooLong.substr(t.path().size() + 1), "x");
  // A folder whose own path is too long to walk.
  const std::string longFolder = base + "/" + std::string(250, 'h') + "/" + std::string(250, 'i');
  // longFolder is 502 bytes longer than base, so a base of ten bytes or more brings it to 512. The
  // walk does not enter it, so it is reported once and j and x.txt are not mentioned.
  t.write(longFolder.substr(t.path().size() + 1) + "/j/x.txt", "x");
  // Files 70 levels down.
  std::string rel = "docs";
  for (int level = 1; level <= 70; ++level) rel += "/d";
  t.write(rel + "/deep.txt", "x");
  std::string lastWalked = base;
  // base is depth 0 and the 63rd "d" is depth 63, the last one opened. The "d" below it is
  // reported, and deep.txt is never reached.
  for (int level = 1; level <= 63; ++level) lastWalked += "/d";  // 63 levels below the start
  Refused refused;
  std::vector<std::string> names = listRefusing(base + "<+>", refused);
  std::sort(names.begin(), names.end());
  // fits comes first because its path goes on with 'a' after base, before the 'g' of good.txt.
  EXPECT_EQ(names, (std::vector<std::string>{fits, good}));
  std::vector<std::string> expected = {Refused::of(RefusedFile::kPathTooLong, longFolder),
                                       Refused::of(RefusedFile::kPathTooLong, tooLong),
                                       Refused::of(RefusedFile::kTooDeep, lastWalked + "/d")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(refused.names, expected);
}

TEST(DirSearch, NamesThatCannotBeListedAreNotCounted) {
  // A folder with good.txt and two names that cannot go on a list line:
  // one file listed, and only that one counted, with its bytes and its
  // progress call.
  lxtest::TempDir t;
  const std::string good = t.write("docs/good.txt", "xyz");
  // The sizes differ, 3 bytes against 7 and 5, so a total of 3 shows that neither refused file was
  // added.
  t.write("docs/two\nlines", "1234567");
  t.write("docs/edge ", "12345");
  struct Progress {
    std::vector<int32_t> counts;
    static void call(void* ctx, int32_t* n) { static_cast<Progress*>(ctx)->counts.push_back(*n); }
  } progress;
  Refused refused;
  DirSearch search(nullptr);
  search.addInclude("*");
  search.setRefusedNameCallback(&Refused::call, &refused);
  search.setProgressCallback(&Progress::call, &progress);
  std::ostringstream out;
  int32_t files = 0, bytes = 0;
  ASSERT_EQ(search.listFolder(out, t.file("docs").c_str(), 0, files, bytes), 0);
  EXPECT_EQ(splitLines(out.str()), std::vector<std::string>{good});
  EXPECT_EQ(refused.names.size(), 2u);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(bytes, 3);
  // One call with the value 1: a refused name makes no progress call.
  EXPECT_EQ(progress.counts, std::vector<int32_t>{1});
}

}  // namespace
