#include "publishing/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/unicode_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::u16string u(const std::string& s) { return lx::utf8ToUtf16(s); }

// Stand-ins of the desktop's tools first on PATH: each writes its arguments,
// one a line, to a file of its name in the log folder.
class DesktopTools {
 public:
  DesktopTools() : path_("PATH", (dir_.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()) {
    tool("xdg-open", "");
    // The type is known for an existing .htm file; the program for it only
    // when the handler file exists.
    tool("xdg-mime",
         "if [ \"$2\" = filetype ]; then [ -e \"$3\" ] || exit 2; case \"$3\" in *.htm) echo text/html;; esac; "
         "else [ -e '" +
             dir_.file("handler") + "' ] && cat '" + dir_.file("handler") + "'; fi; exit 0");
    tool("my-editor", "");
  }

  void setHandler(const std::string& program) { dir_.write("handler", program); }
  // The arguments a tool got, once it has run (it may run detached).
  std::string argumentsOf(const std::string& tool) const {
    std::string path = dir_.file("log/" + tool);
    for (int tries = 0; tries < 500 && access((path + ".done").c_str(), F_OK) != 0; ++tries) usleep(10000);
    return lxtest::readFile(path);
  }
  const lxtest::TempDir& dir() const { return dir_; }

 private:
  void tool(const std::string& name, const std::string& body) {
    std::string log = dir_.file("log/" + name);
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log + "'\n" + body + "\ntouch '" + log + ".done'\n";
    std::string path = dir_.write("bin/" + name, script);
    dir_.write("log/.keep", "");
    chmod(path.c_str(), 0755);
  }

  lxtest::TempDir dir_;
  lxtest::ScopedEnv path_;
};

TEST(DesktopLauncher, AProgramIsFoundByTheFilesType) {
  DesktopTools tools;
  std::string page = tools.dir().write("web/Page1.htm", "<HTML></HTML>");
  DesktopLauncher launcher;
  EXPECT_FALSE(launcher.HasProgramFor(u(page)));  // no program for text/html
  tools.setHandler("browser.desktop\n");
  EXPECT_TRUE(launcher.HasProgramFor(u(page)));
  EXPECT_FALSE(launcher.HasProgramFor(u(tools.dir().file("web/gone.htm"))));  // type unknown
  std::string other = tools.dir().write("web/notes.xyz", "x");
  EXPECT_FALSE(launcher.HasProgramFor(u(other)));
}

TEST(DesktopLauncher, TargetsAndPathsReachTheProgramAsOneArgument) {
  DesktopTools tools;
  DesktopLauncher launcher;
  const std::string odd = tools.dir().file("my pages/it's \"$(touch pwned)\"; ls.htm");
  ASSERT_TRUE(launcher.Open(u(odd)));
  EXPECT_EQ(tools.argumentsOf("xdg-open"), odd + "\n");

  ASSERT_TRUE(launcher.Start(u(tools.dir().file("bin/my-editor")), u(odd)));
  EXPECT_EQ(tools.argumentsOf("my-editor"), odd + "\n");
  EXPECT_NE(access("pwned", F_OK), 0);

  EXPECT_FALSE(launcher.Start(u(tools.dir().file("bin/no-such-editor")), u"x"));
  EXPECT_FALSE(launcher.Open(u""));
}

}  // namespace
