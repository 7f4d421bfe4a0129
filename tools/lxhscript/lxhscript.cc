// lxhscript: runs one script file of the engine's script language and exits
// with the script's outcome (0 when every statement succeeded, 1 when one
// failed or the script could not be run, 2 when the engine could not be set
// up or the command line is wrong). What the script's log says, listings
// included, is printed as the script runs.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "API/lxh_api.h"
#include "API/lxh_init_info.h"

namespace {

const char kUsage[] =
    "Usage: lxhscript [--home DIR] [--private DIR] SCRIPT\n"
    "\n"
    "Runs SCRIPT, a file of engine statements, and prints its log. The log is\n"
    "also kept beside the script, with the extension \".log\". The exit code is\n"
    "0 when every statement succeeded, 1 when one failed (a first word that is\n"
    "no command fails) or the script could not be run, 2 when the engine could\n"
    "not be set up or the command line is wrong.\n"
    "\n"
    "  --home DIR     the engine's data folder (default: the library's folder)\n"
    "  --private DIR  the per-user work folder (default: $LXHDIR, else\n"
    "                 $XDG_DATA_HOME/lexcore, else ~/.local/share/lexcore)\n"
    "  --help         this text\n"
    "\n"
    "Set LXH_NO_SYSTEM=1 to refuse the script's SYSTEM statements.\n"
    "\n"
    "Example script (index a folder, then search it):\n"
    "\n"
    "  LEXHOUND SCRIPT\n"
    "  SET INDEXNAME Notes\n"
    "  SET INDEXPATH %HOME%/notes-index\n"
    "  SET DOCPATH %HOME%/notes\n"
    "  SET FILTER *.txt\n"
    "  CREATE\n"
    "  ADD\n"
    "  SET INDEXES Notes\n"
    "  SET REQUEST \"apple and pear\"\n"
    "  SEARCH\n";

// Prints what was added to the log since the last call, line ends made LF.
struct LogPrinter {
  std::string path;
  long offset = 0;

  void drain() {
    const char* log = std::getenv("LOG");
    if (!log || !*log) return;
    if (path != log) {
      path = log;
      offset = 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    if (std::fseek(f, offset, SEEK_SET) == 0) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        for (size_t i = 0; i < n; ++i)
          if (buffer[i] != '\r') std::fputc(buffer[i], stdout);
        offset += static_cast<long>(n);
      }
    }
    std::fclose(f);
    std::fflush(stdout);
  }
};

LogPrinter gPrinter;

// Every log line arrives here just before it is written: what the file holds
// by now (the lines before it and any listing) is printed.
void onScriptLine(void*, int32_t, const char*) { gPrinter.drain(); }

void onMessage(void*, const char* text) {
  if (!text) return;
  if (text[0] == '$' && text[1]) text += text[2] == ' ' ? 3 : 2;
  std::fprintf(stderr, "lxhscript: %s\n", text);
}

int32_t onQuestion(void*, const char* text) {
  onMessage(nullptr, text);
  return 1;
}

bool makeFolders(const std::string& path) {
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) partial += path[i];
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string defaultPrivateFolder() {
  if (const char* dir = std::getenv("LXHDIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lexcore";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/lexcore";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string home, privateDir, script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((arg == "--home" || arg == "--private") && i + 1 < argc) {
      (arg == "--home" ? home : privateDir) = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "lxhscript: unknown option %s\n\n%s", arg.c_str(), kUsage);
      return 2;
    } else if (script.empty()) {
      script = arg;
    } else {
      std::fprintf(stderr, "lxhscript: one script at a time\n\n%s", kUsage);
      return 2;
    }
  }
  if (script.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (privateDir.empty()) privateDir = defaultPrivateFolder();
  if (privateDir.empty() || !makeFolders(privateDir)) {
    std::fprintf(stderr, "lxhscript: cannot use the private folder \"%s\"\n", privateDir.c_str());
    return 2;
  }
  if (home.size() > 511 || privateDir.size() > 511) {
    std::fputs("lxhscript: folder names are limited to 511 characters\n", stderr);
    return 2;
  }

  lxhInitInfo info;
  std::strcpy(info.WorkDir, privateDir.c_str());
  std::strcpy(info.HomeDir, home.c_str());
  info.pShowErrorFn = onMessage;
  info.pShowInfoFn = onMessage;
  info.pAskYesNoFn = onQuestion;
  info.pScriptOutputFn = onScriptLine;
  int16_t result = -1;
  lxhsDoInit(&info, &result);
  if (result != 0) {
    std::fprintf(stderr, "lxhscript: the engine could not be set up (private folder \"%s\")\n", privateDir.c_str());
    return 2;
  }
  unsetenv("LOG");
  int16_t outcome = -1;
  lxhsRunScript(script.c_str(), &outcome);
  gPrinter.drain();
  int16_t done = 0;
  lxhsDoShutDown(&done);
  return outcome == 0 ? 0 : 1;
}
