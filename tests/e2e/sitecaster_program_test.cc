// The publishing program as the host starts it: "sitecaster -prefs" and
// "sitecaster HANDOFF", with Qt's offscreen platform and a home and registry
// of the test's own.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry_store.h"
#include "support/program_run.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace {

// Starts the real program in a throwaway home and registry, then checks what it leaves behind:
// exit code, registry values and files. The handoff tests first seed() the options, then write a
// list and the files it names, and then call sitecaster(), which returns once the process has
// ended. The registry is a fixture member, so it is in place before any seeding or start. The last
// test goes on to read the published pages through a browser and follows their links from page to
// page.
const std::string kKey = "Software\\Halvorn\\Quillmark\\Sitecaster";

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return lstat(path.c_str(), &st) == 0;
}

class SitecasterProgram : public ::testing::Test {
 protected:
  // Builds one shell line: variable assignments, wrapper, program, arguments. The wrapper stands
  // after the assignments, so a command such as timeout inherits them and hands them on, and it
  // must end in a blank to stay apart from the program's name. Arguments go in unquoted, so a
  // caller must quote a path that holds blanks.
  lxtest::ProgramRun sitecaster(const std::string& arguments, const std::string& wrapper = "") {
    return lxtest::runCommand("QT_QPA_PLATFORM=offscreen HOME='" + home_.path() + "' XDG_CONFIG_HOME='" +
                              home_.file("config") + "' XDG_RUNTIME_DIR= DBUS_SESSION_BUS_ADDRESS='unix:path=" +
                              home_.file("no-bus") + "' " + wrapper + "'" SITECASTER_PROGRAM "' " + arguments);
  }
  // An ASSERT in a helper leaves only the helper: after a failed write the test is marked failed
  // but still runs on.
  void seed(const std::string& sub, const std::string& name, const std::string& value) {
    ASSERT_EQ(lx::registrySetValue(lx::RegistryRoot::CurrentUser, kKey + "\\" + sub, name, lx::kRegSz,
                                   lx::registryStringData(value)),
              0);
  }

  lxtest::ScopedRegistry registry_;  // LEXCORE_REGISTRY reaches the program
  lxtest::TempDir home_;
};

TEST_F(SitecasterProgram, PrefsSetsUpTheFirstRunLoadsItsTextsAndWaitsInTheSheet) {
  // Nobody answers the sheet: the program is still waiting when stopped.
  lxtest::ProgramRun run = sitecaster("-prefs", "timeout 5 ");
  // 124 is the status timeout returns when it had to stop the command, so any exit of the
  // program's own within five seconds fails here.
  EXPECT_EQ(run.exitCode, 124) << run.out;
  EXPECT_EQ(run.out.find("cannot be loaded"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("not available"), std::string::npos) << run.out;
  EXPECT_EQ(lxtest::ScopedRegistry::text(lx::RegistryRoot::CurrentUser, kKey + "\\Backgrounds", "DefaultBg"),
            "Sprinkle.jpg");
  EXPECT_TRUE(exists(home_.file("config/Halvorn/Quillmark/11/Backgrounds/Sprinkle.jpg")));
}

TEST_F(SitecasterProgram, AHandoffRunEndsWithItsCleanUp) {
  seed("Options", "Show Options", "False");
  seed("Options", "Prompt for Captions", "0");
  seed("Options", "Launch", "HTML Editor");
  seed("Options", "HTML Editor", "/bin/true");
  seed("Options\\LAN", "Web Server Folder", home_.file("web"));
  std::string picture = home_.write("handoff/a.jpg", "picture");
  std::string outside = home_.write("mine/b.jpg", "the user's own");
  // The list names both pictures in the same way, but a.jpg lies in the list's folder and b.jpg
  // outside it. The clean-up has to remove the first along with the list and leave the second with
  // its bytes unchanged.
  std::string list = home_.write(
      "handoff/list with blanks.ini",
      "[Items]\nTotalItems=1\nTotalPages=2\n[Item1]\nFiles=2\nPage1File=" + picture + "\nPage2File=" + outside + "\n");
  lxtest::ProgramRun run = sitecaster("'" + list + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(exists(home_.file("web/Page1.htm"))) << run.out;
  EXPECT_FALSE(exists(list));
  EXPECT_FALSE(exists(picture));
  EXPECT_EQ(lxtest::readFile(outside), "the user's own");
}

// A page as the browser loads it.
std::string browserDom(const std::string& page) {
  // Chromium refuses to start as root with its sandbox on, as happens in many containers.
  const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
  lxtest::ProgramRun run = lxtest::runCommand("chromium --headless --disable-gpu" + sandbox + " --dump-dom 'file://" +
                                              page + "' 2>/dev/null");
  // A failed browser run gives an empty string, which the caller must test for, since it would
  // otherwise look like a page without addresses.
  return run.exitCode == 0 ? run.out : std::string();
}

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the sign: "%20" becomes the byte 32, a blank, while a cut-off
    // "%2" at the end is copied as it stands. The two must be hex digits, as stoi throws when it
    // finds none.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every address of the page's links, pictures and background.
std::vector<std::string> addresses(const std::string& dom) {
  std::vector<std::string> found;
  // Matching double quotes is enough because the browser writes its dump with them, however the
  // page itself was quoted. Group 1 is the address without its quotes.
  static const std::regex attribute("(?:href|src|background)=\"([^\"]*)\"", std::regex::icase);
  for (std::sregex_iterator it(dom.begin(), dom.end(), attribute), end; it != end; ++it)
    found.push_back((*it)[1].str());
  return found;
}

TEST_F(SitecasterProgram, ALanPublicationLoadsInTheBrowserWithEveryLinkAndPictureFound) {
  if (lxtest::runCommand("command -v chromium && command -v gm").exitCode != 0)
    GTEST_SKIP() << "chromium or gm is not installed";
  seed("Options", "Show Options", "False");
  seed("Options", "Prompt for Captions", "0");
  seed("Options", "Link", "Hypertext");
  seed("Options", "Launch", "HTML Editor");
  seed("Options", "HTML Editor", "/bin/true");
  seed("Options\\LAN", "Web Server Folder", home_.file("web"));
  // The seeds above stand for an earlier run: its first-run set-up is done.
  const std::string program = SITECASTER_PROGRAM;
  seed("Previews", "Path", program.substr(0, program.rfind('/')) + "/Sitecaster/Previews");
  // The placeholder brings the folder into being, since gm writes its picture only into a folder
  // that exists. It is unlinked once the pictures are made, so the handoff holds no stray file.
  home_.write("handoff/Report_Dir/.keep", "");
  for (const char* picture : {"handoff/beach.jpg", "handoff/forest.jpg", "handoff/Report_Dir/Report001.gif"})
    ASSERT_EQ(lxtest::runCommand("gm convert -size 64x48 gradient:red-blue '" + home_.file(picture) + "'").exitCode, 0);
  unlink(home_.file("handoff/Report_Dir/.keep").c_str());
  home_.write("handoff/Report_Dir/index.htm",
              "<html><body><a href=\"Report001.htm\">Page 1</a><a href=\"../Report.htm\">Whole</a></body></html>\n");
  home_.write("handoff/Report_Dir/Report001.htm", "<html><body><IMG src=\"Report001.gif\"></body></html>\n");
  std::string report =
      home_.write("handoff/Report.htm", "<html><head><title>R</title></head><body><p>The report</p></body></html>\n");
  // TotalPages is the sum over the items: two pictures and one report make 3. The first title
  // carries a tag, an ampersand and quotes to show that it gets escaped.
  std::string list = home_.write(
      "handoff/list.ini",
      "[Items]\nTotalItems=2\nTotalPages=3\n[Item1]\nFiles=2\nStackTitle=<b>Trip & \"more\"</b>\n"
      "Page1Title=Sea & sand\nPage1File=" +
          home_.file("handoff/beach.jpg") + "\nPage2Title=Forest walk\nPage2File=" + home_.file("handoff/forest.jpg") +
          "\n[Item2]\nFiles=1\nStackTitle=Report\nPage1Title=The report\nPage1File=" + report +
          "\nPage1Folder=Report_Dir\nPage1OCR=Quillmark\n");
  // A box nobody answers would keep it waiting.
  lxtest::ProgramRun run = sitecaster("'" + list + "'", "timeout 60 ");
  ASSERT_EQ(run.exitCode, 0) << run.out;

  const std::string web = home_.file("web");
  const std::string dom = browserDom(web + "/Page1.htm");
  ASSERT_FALSE(dom.empty());
  // The title shows as text: the markup is in the text, not in the tree.
  EXPECT_NE(dom.find("<h1>&lt;b&gt;Trip &amp; \"more\"&lt;/b&gt;</h1>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<b>Trip"), std::string::npos) << dom;

  // Every address of the main page and of the pages it links is there.
  std::set<std::string> visited;
  std::vector<std::string> pages = {web + "/Page1.htm"};
  int checked = 0;
  while (!pages.empty()) {
    const std::string page = pages.back();
    pages.pop_back();
    // Pages may link back to each other, so one already seen is dropped here, which lets the walk
    // end.
    if (!visited.insert(page).second) continue;
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    for (const std::string& address : addresses(browserDom(page))) {
      // Addresses are resolved against the folder of the page that holds them, so one that is not
      // relative would be reported as not found.
      const std::string target = folder + percentDecoded(address);
      EXPECT_TRUE(exists(target)) << address << " of " << page;
      ++checked;
      if (target.size() > 4 && target.substr(target.size() - 4) == ".htm" && target.find(web) == 0)
        pages.push_back(target);
    }
  }
  // Two pictures with their pages and pictures, the rendition and its pages,
  // and the background of each page.
  EXPECT_GE(visited.size(), 5u);
  // The lower bounds keep the walk from passing by finding nothing: pages without addresses would
  // leave the loop with no check made.
  EXPECT_GE(checked, 8);
  EXPECT_TRUE(exists(web + "/Report_Dir/but-next.gif"));
  EXPECT_FALSE(exists(home_.file("handoff/Report_Dir/index.htm")));  // moved
}

}  // namespace
