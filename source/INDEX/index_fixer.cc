#include "INDEX/index_fixer.h"

#include <cstdlib>
#include <cstring>

#include "IO/io_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/xstring.h"

namespace {
constexpr const char* kSignature = "Lexhound Index FInfo";
}

int IndexFixer::open(const char* indexFolder) {
  folder_.assign(indexFolder ? indexFolder : "");
  XString path(folder_.text());
  if (!path.isEmpty() && path.text()[path.length() - 1] != '/') path.appendChar('/');
  path.appendText("INDEX_X.IX");
  IOFile f;
  if (f.open(path.text(), kOpenRead | kOpenEngineFile) != 0) return -1;
  XString line(512);
  const int32_t got = f.getline(line);
  f.close();
  if (got < 0 || strncmp(line.text(), kSignature, strlen(kSignature)) != 0) return -1;
  const char* p = line.text() + strlen(kSignature);
  char* end = nullptr;
  int32_t* fields[] = {&refsLength_, &updates_, &keyFileVersion_, &docCount_};
  for (int32_t* field : fields) {
    *field = static_cast<int32_t>(strtol(p, &end, 10));
    p = end;
  }
  flags_ = static_cast<uint32_t>(strtoul(p, &end, 10));
  return 0;
}

int IndexFixer::fix(const char* indexFolder) {
  debugLog("IndexFixer::fix...");
  if (open(indexFolder) != 0) {
    debugLog("IndexFixer::fix aborted, read failed");
    return 0;
  }
  debugLog("IndexFixer::fix... Done");
  return 0;
}
