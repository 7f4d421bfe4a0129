#include "INDEX/ix_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "INDEX/index_library.h"
#include "INDEX/text_db.h"
#include "IO/index_info.h"
#include "OBJECTS/date_time.h"
#include "OBJECTS/message_texts.h"
#include "OBJECTS/xstring.h"

namespace {

void copyCut(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

void dateText(char* out, size_t size, uint32_t seconds) {
  out[0] = 0;
  if (seconds == 0) return;
  DateTime d;
  d.setFromTimeT(static_cast<int64_t>(seconds));
  if (d.isEmpty()) return;
  d.format(out, static_cast<int>(size), "H:Ma w d O y");
}

std::string grouped(int32_t n) {
  XString s;
  s.setGrouping(true);
  s.appendLong(n);
  return s.text();
}

}  // namespace

int IxInfo::fill(const char* indexName, const char* indexFolder) {
  *this = IxInfo();
  if (indexName != nullptr) {
    IndexLibrary& library = lx::indexLibrary();
    const int32_t i = library.findByName(indexName);
    if (i < 0) return -1;
    copyCut(name, sizeof name, library.getName(i));
    copyCut(folder, sizeof folder, library.getPath(i));
  }
  if (indexFolder != nullptr) copyCut(folder, sizeof folder, indexFolder);

  TextDB db;
  if (db.openAt(folder, TextDB::kRead, ixfInfo) != 0) {
    locked = TextDB::isLocked(folder) == 1 ? 1 : 0;
    copyCut(typeLine, sizeof typeLine, locked ? "[Index is locked]" : "[Unable to access index]");
    return -1;
  }
  const IndexInfo& h = db.info();
  XString type(256);
  type.appendText(lx::engineMessageText(257));
  if (h.Archive) type.appendText(lx::engineMessageText(258));
  type.appendText(lx::engineMessageText(h.CaseInsensitive ? 260 : 259));
  type.appendText(lx::engineMessageText(h.AccentInsensitive ? 262 : 261));
  type.appendText(h.RelativePaths ? " (relative paths)" : " (absolute paths)");
  copyCut(typeLine, sizeof typeLine, type.text());
  versionMajor = h.Version / 100;
  versionMinor = h.Version % 100;
  liveDocs = static_cast<int32_t>(h.DocCount - h.ObsoleteCount);
  obsoleteDocs = static_cast<int32_t>(h.ObsoleteCount);
  totalDocs = static_cast<int32_t>(h.DocCount);
  totalWords = static_cast<int32_t>(h.WordCount);
  dateText(created, sizeof created, h.Created);
  dateText(modified, sizeof modified, h.Modified);
  dateText(compressed, sizeof compressed, h.Compressed);
  valid = 1;
  return 0;
}

int IxInfo::getLine(XString& out, int n) const {
  out.clear();
  char line[512] = {};
  if (!valid) {
    if (n == 1) copyCut(line, sizeof line, locked ? "[Index is locked]" : "[Unable to access index]");
    out.appendText(line);
    return out.length();
  }
  switch (n) {
    case 1: copyCut(line, sizeof line, typeLine); break;
    case 2: std::snprintf(line, sizeof line, lx::engineMessageText(263), folder); break;
    case 3: std::snprintf(line, sizeof line, lx::engineMessageText(264), created, grouped(liveDocs).c_str()); break;
    case 4:
      std::snprintf(line, sizeof line, lx::engineMessageText(265), modified, grouped(obsoleteDocs).c_str());
      break;
    case 5: std::snprintf(line, sizeof line, lx::engineMessageText(266), compressed, grouped(totalDocs).c_str()); break;
    case 6:
      std::snprintf(line, sizeof line, lx::engineMessageText(267), versionMajor, versionMinor,
                    grouped(totalWords).c_str());
      break;
    case 7:
      std::snprintf(line, sizeof line, lx::engineMessageText(268),
                    grouped(TextDB::sumFileSizes(folder, ixfAllFiles)).c_str());
      break;
    default: copyCut(line, sizeof line, "???????"); break;
  }
  out.appendText(line);
  return out.length();
}
