/*
 * Checks the profile functions and IniFile against real files in a temporary folder, comparing
 * whole file contents byte for byte after writes. Files are written with mixed line ends, doubled
 * keys or UTF-16 text, then read back through the same functions a caller uses. The folder tests
 * set the environment through ScopedEnv, and the failure test changes folder permissions and puts
 * them back before it checks anything.
 */
#include "platform/profile_ini.h"

#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using lxtest::ScopedEnv;

// Each block gives the later variables a usable value or removes them, so the path that comes back
// shows which variable decided it.
TEST(ProfileIni, RegistryFolderFollowsTheEnvironmentInOrder) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv reg("LEXCORE_REGISTRY", "/srv/reg");
    // Also set, to show that LEXCORE_REGISTRY is taken first and has nothing appended to it,
    // unlike the XDG folder below.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(lx::registryFolder(), "/srv/reg");
    EXPECT_EQ(lx::winIniPath(), "/srv/reg/WIN.INI");
  }
  {
    ScopedEnv reg("LEXCORE_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(lx::registryFolder(), "/xdg/lexcore/registry");
  }
  {
    ScopedEnv reg("LEXCORE_REGISTRY", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(lx::registryFolder(), "/home/someone/.config/lexcore/registry");
  }
}

TEST(ProfileIni, ReadsSectionsAndKeysWithoutRegardToCase) {
  lxtest::TempDir dir;
  // LF and CR LF are mixed on purpose, and sTime stands in two sections, so a lookup that ran past
  // the end of its section would find the wrong value.
  std::string path = dir.write("WIN.INI",
                               "; regional settings\r\n"
                               "[intl]\r\n"
                               "  sDecimal = , \r\n"
                               "sTime=.\n"
                               "\n"
                               "[Other]\n"
                               "sTime=x\n");
  // "  sDecimal = , " must lose the blanks around both key and value to give just a comma.
  EXPECT_EQ(lx::profileString(path, "Intl", "SDECIMAL", "."), ",");
  EXPECT_EQ(lx::profileString(path, "INTL", "stime", ":"), ".");
  EXPECT_EQ(lx::profileString(path, "Other", "sTime", ":"), "x");
  EXPECT_EQ(lx::profileString(path, "Intl", "sDate", "/"), "/");
  EXPECT_EQ(lx::profileString(path, "Missing", "sTime", ":"), ":");
  EXPECT_EQ(lx::profileString(dir.file("none.ini"), "Intl", "sTime", ":"), ":");

  lx::IniFile ini;
  ASSERT_TRUE(ini.load(path));
  // Lists give names as the file spells them, "intl" and not "Intl", although lookups ignore case.
  EXPECT_EQ(ini.sections(), (std::vector<std::string>{"intl", "Other"}));
  EXPECT_EQ(ini.keys("Intl"), (std::vector<std::string>{"sDecimal", "sTime"}));
}

TEST(ProfileIni, IntegersFallBackOnlyWhenTheKeyIsMissing) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.ini", "[Intl]\niTime=1\niDate=junk\n");
  EXPECT_EQ(lx::profileInt(path, "Intl", "iTime", 0), 1);
  // "junk" is present but has no digits, so the answer is 0 and not the fallback 7.
  EXPECT_EQ(lx::profileInt(path, "Intl", "iDate", 7), 0);
  EXPECT_EQ(lx::profileInt(path, "Intl", "iLZero", 7), 7);
}

TEST(ProfileIni, WritesKeepOtherLinesAndEndInCrLf) {
  lxtest::TempDir dir;
  // Begins with LF line ends, so the comparison below also shows that untouched lines come out
  // with CR LF.
  std::string path = dir.write("a.ini", "; keep me\n[Intl]\nsTime=:\n\n[Next]\nx=1\n");
  // The key is asked for as STIME, yet the file keeps its own spelling, sTime.
  ASSERT_TRUE(lx::writeProfileString(path, "intl", "STIME", "."));
  // sDate is new and must go above the blank line that parts [Intl] from [Next].
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sDate", "-"));
  ASSERT_TRUE(lx::writeProfileString(path, "New", "k", "v"));
  EXPECT_EQ(lxtest::readFile(path),
            "; keep me\r\n[Intl]\r\nsTime=.\r\nsDate=-\r\n\r\n[Next]\r\nx=1\r\n[New]\r\nk=v\r\n");

  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", nullptr));
  // With both key and value null the [Next] header and its x=1 go; the blank line above them
  // belongs to [Intl] and stays.
  ASSERT_TRUE(lx::writeProfileString(path, "Next", nullptr, nullptr));
  EXPECT_EQ(lxtest::readFile(path), "; keep me\r\n[Intl]\r\nsDate=-\r\n\r\n[New]\r\nk=v\r\n");
}

TEST(ProfileIni, WriteCreatesTheFolderAndLeavesNoTemporaryFile) {
  lxtest::TempDir dir;
  // Neither reg nor deeper exists yet, so the first write has to make both.
  std::string folder = dir.path() + "/reg/deeper";
  std::string path = folder + "/WIN.INI";
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", "."));
  // The second write replaces an existing file, where the first had none to replace.
  ASSERT_TRUE(lx::writeProfileString(path, "Intl", "sTime", ","));
  EXPECT_EQ(lx::profileString(path, "Intl", "sTime", ":"), ",");
  std::vector<std::string> names;
  // Listing the folder would show a temporary file left behind under any name.
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"WIN.INI"});
}

TEST(ProfileIni, FailedWritesReportFalseAndKeepTheOldFile) {
  lxtest::TempDir dir;
  std::string blocker = dir.write("plain", "x");
  // A plain file stands where a folder is needed. load takes that as a missing file, so the false
  // comes from save.
  EXPECT_FALSE(lx::writeProfileString(blocker + "/a.ini", "S", "k", "v"));
  EXPECT_FALSE(lx::writeProfileString(dir.path(), "S", "k", "v"));  // a folder, not a file

  std::string path = dir.write("ro/a.ini", "[S]\nk=old\n");
  // 0500 still allows reading a.ini but no new entry in the folder, so the temporary file for the
  // replacement cannot be made there.
  chmod((dir.path() + "/ro").c_str(), 0500);
  bool wrote = lx::writeProfileString(path, "S", "k", "new");
  // Restored before the checks, so the folder can be written again whatever they find.
  chmod((dir.path() + "/ro").c_str(), 0700);
  if (geteuid() != 0) {
    EXPECT_FALSE(wrote);  // root may write into a read-only folder
  }
  // Checked for every user: if the write was refused, the old content must be whole.
  if (!wrote) {
    EXPECT_EQ(lxtest::readFile(path), "[S]\nk=old\n");
  }
}

TEST(ProfileIni, Utf16FilesReadLikeEightBitOnesAndStayUtf16) {
  lxtest::TempDir dir;
  std::u16string text = u"[Files]\r\nbild.tif=10, 20\r\nGr\u00fc\u00dfe=\u20ac\r\n";
  std::string bytes("\xFF\xFE", 2);
  // Low byte first: the euro sign, unit 0x20AC, is stored as AC 20.
  for (char16_t u : text) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  std::string path = dir.write("items.ini", bytes);
  // The section and key differ from the file in ASCII case only, and the blank inside "10, 20" is
  // part of the value.
  EXPECT_EQ(lx::profileString(path, "files", "BILD.TIF", ""), "10, 20");
  EXPECT_EQ(lx::profileString(path, "Files", "Gr\u00fc\u00dfe", ""), "\u20ac");

  ASSERT_TRUE(lx::writeProfileString(path, "Files", "new", "1,2,3"));
  std::string back = lxtest::readFile(path);
  ASSERT_GE(back.size(), 2u);
  EXPECT_EQ(back.substr(0, 2), std::string("\xFF\xFE", 2));
  // The text ends in CR LF and has no trailing blank line, so the new key is simply the next line,
  // encoded like the rest.
  std::u16string expected = text + u"new=1,2,3\r\n";
  std::string expectedBytes("\xFF\xFE", 2);
  for (char16_t u : expected) {
    expectedBytes.push_back(static_cast<char>(u & 0xFF));
    expectedBytes.push_back(static_cast<char>(u >> 8));
  }
  EXPECT_EQ(back, expectedBytes);
}

TEST(ProfileIni, TheFirstOfTwoEqualKeysWins) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.ini", "[S]\nkey=first\nKEY=second\n");
  EXPECT_EQ(lx::profileString(path, "S", "key", ""), "first");
  // The write must change the same line that a read finds: the first one, with its spelling "key",
  // while KEY=second stays.
  ASSERT_TRUE(lx::writeProfileString(path, "S", "Key", "changed"));
  EXPECT_EQ(lxtest::readFile(path), "[S]\r\nkey=changed\r\nKEY=second\r\n");
}

TEST(ProfileIni, BufferReadsAreCutToTheBufferAndAnswerTheCount) {
  lxtest::TempDir dir;
  std::string path = dir.write("a.ini", "[S]\nk=abcdef\n");
  struct Case {
    uint32_t size;
    int32_t count;
    const char* text;
  };
  // Size 7 just fits six characters and the null, 6 is the first size that cuts, and 1 leaves room
  // for the null alone.
  for (const Case& c : {Case{16, 6, "abcdef"}, Case{7, 6, "abcdef"}, Case{6, 5, "abcde"}, Case{1, 0, ""}}) {
    char buffer[32];
    // The fill makes a write past the given size visible; the largest size, 16, still leaves the
    // checked byte inside the array of 32.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(lx::profileStringToBuffer(path, "S", "k", "", buffer, c.size), c.count) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << c.size;  // nothing beyond the buffer
  }
  char buffer[8];
  EXPECT_EQ(lx::profileStringToBuffer(path, "S", "missing", "dflt", buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(lx::profileStringToBuffer(path, "S", "k", "", buffer, 0), 0);
}

TEST(ProfileIni, IntegersComeFromTheLeadingDigits) {
  lxtest::TempDir dir;
  // Each key stops the number differently: at a letter, at a comma after a sign, before the first
  // digit, at the end of the line, and beyond both limits of an int.
  std::string path = dir.write("a.ini", "[S]\na=12abc\nb=-7,5\nc=x12\nd=\ne=99999999999\nf=-99999999999\n");
  EXPECT_EQ(lx::profileInt(path, "S", "a", 99), 12);
  EXPECT_EQ(lx::profileInt(path, "S", "b", 99), -7);
  EXPECT_EQ(lx::profileInt(path, "S", "c", 99), 0);
  EXPECT_EQ(lx::profileInt(path, "S", "d", 99), 0);
  // Beyond an int: held at its limit, never wrapped.
  EXPECT_EQ(lx::profileInt(path, "S", "e", 99), INT_MAX);
  EXPECT_EQ(lx::profileInt(path, "S", "f", 99), INT_MIN);
  lx::IniFile ini;
  ASSERT_TRUE(ini.load(path));
  EXPECT_EQ(ini.getInt("s", "A", 99), 12);  // names without regard to case
  EXPECT_EQ(ini.getInt("S", "missing", 99), 99);
}

}  // namespace
