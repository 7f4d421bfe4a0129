/*
 * Builds a plain-text table of the files a pattern selects and sends it to the debug log.
 * listDirectory appends a rule, the title, the folder with its pattern, a line per file and a
 * closing rule. logListing gathers that text first and logs it in a single call, and the other two
 * functions just choose its arguments.
 */
#include "OBJECTS/dir_listing.h"

#include "IO/d_file.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/dir_iterator.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/text_utils.h"

void listDirectory(DString& out, const char* title, const char* directory, const char* pattern, bool probe) {
  const char* pat = isBlank(pattern) ? "*.*" : pattern;
  XString rule;
  rule.appendRepeated('-', 55);
  out.appendText(rule.text()).appendText("\n");
  out.appendText(title ? title : "").appendText("\n");
  out.appendText(directory ? directory : "").appendText(" ").appendText(pat).appendText("\n");

  PathName search(directory ? directory : "");
  if (search.isBlank())
    search.assign(pat);  // the current folder
  else
    search.appendComponent(pat);
  DirIterator it;
  for (int rc = it.firstFile(search.text()); rc == 0; rc = it.next()) {
    XString line(1024);
    line.appendText(it.getShortName().text());
    // Padding to 20 plus the blank below lines the dates up: "a.txt" is followed by 15 + 1 blanks.
    line.padTo(20, ' ');
    line.appendChar(' ');
    appendDateTime(line, it.getModified());
    line.appendChar(' ');
    line.appendULong(it.getSize());
    // This blank is written even when no flag follows, so an unflagged line ends in a blank, or
    // shows two before the probe's text.
    line.appendChar(' ');
    const DirEntry& e = it.entry();
    if (e.directory) line.appendText("(dir)");
    if (e.readOnly) line.appendText("(ro)");
    if (e.hidden) line.appendText("(hid)");
    if (e.system) line.appendText("(sys)");
    if (probe) {
      DFile f;
      line.appendText(f.open(it.getName().text(), kOpenRead) == 0 ? " read access" : " read denied");
      f.close();
      DFile g;
      line.appendText(g.open(it.getName().text(), kOpenRead | kOpenWrite) == 0 ? " write access" : " write denied");
      g.close();
    }
    out.appendText(line.text()).appendText("\n");
  }
  out.appendText(rule.text()).appendText("\n");
}

void logListing(const char* title, const char* directory, const char* pattern, bool probe) {
  DString text(1024);
  listDirectory(text, title, directory, pattern, probe);
  debugLog(text.text());
}

void logDirectoryListing(const char* directory) { logListing("", directory, "*.*", false); }

void logHomeAndWorkDirectories(const char* home, const char* work) {
  // Each folder falls back on its own, so one may be given and the other left null.
  logListing("Home Directory", home ? home : lx::homeDirectory(), "*.*", false);
  logListing("Work Directory", work ? work : lx::privateDirectory(), "*.*", false);
}
