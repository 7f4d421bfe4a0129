/*
 * Turns the answers of a client object into input sources for the indexer, one for each successful
 * getNextDoc. A call first moves the client to its next document and only then reads the Doc
 * properties, since these describe the current one. Text, dates and names go into a new
 * TextInputSource, which fills the caller's record last and lives until that record's release
 * callback. The constructor reads the client's name and prefix; the destructor closes the client's
 * source.
 */
#include "API/ole_data_source.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IMPORT/rtf_maker.h"
#include "IMPORT/text_input_source.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/text_utils.h"

namespace {

// prefix followed by text, cut to size - 1 bytes.
void joinInto(char* out, size_t size, const char* prefix, const char* text) {
  std::snprintf(out, size, "%s%s", prefix, text);
}

void toFileDate(DateTime& date, FileDate& out) {
  // An empty date leaves out as it was.
  if (date.isEmpty()) return;
  date.convertZone(0, 0);
  date.toFileDate(&out);
}

}  // namespace

OleDataSource::OleDataSource(lx::IDispatch* client) : dispatcher_(client) {
  // An invalid client leaves both names empty, and getNextDoc then answers -1.
  if (!dispatcher_.isValid()) return;
  dispatcher_.getText("name", name_, sizeof name_);
  dispatcher_.getText("namePrefix", namePrefix_, sizeof namePrefix_);
  dispatcher_.logTypeInfo("Data source: ");
}

OleDataSource::~OleDataSource() {
  if (!dispatcher_.isValid()) return;
  const int32_t r = dispatcher_.callWithResult("CloseDataSource");
  debugLogNumber("CloseDataSource returns", r);
}

int32_t OleDataSource::getNextDoc(lxhInputSource* out) {
  DString name(512);
  for (;;) {
    // A failed call ends the documents as a non-zero answer does.
    if (!dispatcher_.isValid() || dispatcher_.callWithResult("GetNextDoc") != 0 || dispatcher_.lastCallFailed())
      return -1;
    dispatcher_.getText("DocName", name);
    // A name cut to its field could become another document's: skipped.
    if (std::strlen(namePrefix_) + static_cast<size_t>(name.length()) < sizeof(FileInfo::name)) break;
    name.truncate(64);
    lx::logJoined("Data source document name too long, skipped: ", name.text(), "...");
  }
  // Made only after a name was accepted, so a skipped document leaves nothing to free.
  auto* source = new TextInputSource();
  DString text(1024), displayName(512), fields(1024);
  DateTime modified, created;
  dispatcher_.getText("DocText", text);
  dispatcher_.getText("DocDisplayName", displayName);
  dispatcher_.getDate("DocModifiedDate", modified);
  dispatcher_.getDate("DocCreatedDate", created);
  dispatcher_.getText("DocFields", fields);
  FileInfo& info = source->info();
  toFileDate(modified, info.modified);
  toFileDate(created, info.created);

  if (!fields.isBlank()) {
    // Pieces at every TAB, empty ones kept; a last unpaired piece is dropped.
    std::vector<std::string> pieces;
    const char* p = fields.text();
    for (;;) {
      const char* tab = std::strchr(p, '\t');
      if (!tab) {
        pieces.emplace_back(p);
        break;
      }
      pieces.emplace_back(p, tab);
      p = tab + 1;
    }
    RtfMaker markup(text.length() + 1024);
    markup.beginDocumentOfType("Data Item");
    // "author TAB smith TAB" splits into author, smith and an empty piece: i = 0 takes the pair,
    // and at i = 2 the test 3 < 3 ends the loop, so the result is the same as without the last
    // TAB.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
      markup.putField(pieces[i].c_str(), pieces[i + 1].c_str());
      // The values stay out of the log: they may be private.
      lx::logJoined("Data source field: ", pieces[i].c_str());
    }
    markup.putEscapedText("\n\n");
    markup.putEscapedText(text.text());
    source->setText(markup.text(), markup.length());
  } else {
    source->setText(text.text(), text.length());
  }

  joinInto(info.name, sizeof info.name, namePrefix_, name.text());  // fits, see above
  // The plain copy takes sizeof info.name bytes, so displayName must not be the smaller field.
  if (displayName.isBlank())
    std::memcpy(info.displayName, info.name, sizeof info.name);
  else
    joinInto(info.displayName, sizeof info.displayName, namePrefix_, displayName.text());
  source->makeInputSource(out);
  lx::logJoined("Data source returns ", info.name);
  return 0;
}

int32_t OleDataSource::rewind() {
  // The client's answer doesn't reach the caller, who gets 0 in either case.
  dispatcher_.callWithResult("Rewind");
  return 0;
}
