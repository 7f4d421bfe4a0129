/*
 * Collects a document's name, hit word numbers and word-map pairs, and turns them into one text
 * file. The whole text is built in memory before a file is created, and writing leaves the
 * collected data as it was, so the same object can be changed and written again.
 */
#include "SEARCH/pdf_highlight_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "OBJECTS/engine_dirs.h"

PdfHighlightFile::PdfHighlightFile()
    : fileName_(1024), hits_(20, 5), hitCount_(0), pageMap_(40, 10), pageMapCount_(0) {}

void PdfHighlightFile::addHit(int32_t wordNumber) {
  if (hits_.put(hitCount_, wordNumber) == 0) ++hitCount_;
}

void PdfHighlightFile::addPageMapEntry(int32_t wordNumber, int32_t position) {
  // The higher slot of the pair goes first: if the array cannot take it, the pair is not counted
  // and the next one reuses the slots.
  if (pageMap_.put(2 * pageMapCount_ + 1, position) != 0) return;
  pageMap_.put(2 * pageMapCount_, wordNumber);
  ++pageMapCount_;
}

void PdfHighlightFile::defaultOutputName(DString& out) {
  PrivateDirPath path("~lxpdf.tmp");
  out.assign(path.text());
}

namespace {

void appendLine(std::string& text, const char* line) {
  text += line;
  text += "\r\n";
}

void appendNumberLine(std::string& text, int32_t value) { appendLine(text, std::to_string(value).c_str()); }

}  // namespace

int PdfHighlightFile::write(const char* outputName) const {
  if (!outputName || !*outputName) return -1;
  std::string text;
  appendLine(text, "Lexhound Highlight File");
  appendLine(text, "[File]");
  appendLine(text, fileName_.text());
  appendLine(text, "[Hits]");
  appendNumberLine(text, hitCount_);
  for (int32_t i = 0; i < hitCount_; ++i) appendNumberLine(text, hits_.get(i));
  appendLine(text, "[PageMap]");
  appendNumberLine(text, pageMapCount_);
  for (int32_t i = 0; i < pageMapCount_; ++i) {
    std::string line = std::to_string(pageMap_.get(2 * i + 1));
    line += ' ';
    line += std::to_string(pageMap_.get(2 * i));
    appendLine(text, line.c_str());
  }

  std::string work(outputName);
  work += ".XXXXXX";
  int fd = mkstemp(work.data());
  if (fd < 0) return -1;
  // mkstemp makes a file that only its owner can read; this lets others read it too.
  fchmod(fd, 0644);
  size_t done = 0;
  while (done < text.size()) {
    // One call may write less than asked, so the loop goes on from done. An error ends it with
    // done short of the size, which makes ok false.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == text.size();
  // An error of an earlier write may show only at close, so it is checked before the rename
  // replaces the old output.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(work.c_str(), outputName) != 0) ok = false;
  if (!ok) {
    ::unlink(work.c_str());
    return -1;
  }
  return 0;
}
