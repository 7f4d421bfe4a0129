// A mailbox store as a container: the messages of a mailbox file (.MBX),
// one item each, as its table of contents (the companion .TOC) lists them.
// Every message is delivered as a small HTML document with its sender,
// subject and date as META fields.
//
// Table of contents, little-endian:
//
//   header, 104 bytes     0  '0'   1  0   ...   102  i16 entry count (> 0)
//   entry, 218 bytes      0  i32 byte position of the message in the mailbox
//   (count of them,       4  i32 its length in bytes
//    after the header)    8  u32 date and time, seconds since 1970
//                        18  char[32] date text
//                        50  char[65] sender
//                       114  char[65] subject
//
// An entry is used only when its message lies wholly inside the mailbox;
// the count is held to the entries the file holds, and every text ends
// inside its field.
//
// Item name (also the name inside the container): subject " (" sender ") {"
// ordinal "@" position in lower-case hex "}", with '<' and '>' made blanks,
// backslashes made '/' and runs of white space one blank. The position
// decides which message a name means; the ordinal only saves the search.
#pragma once

#include <cstdint>
#include <string>

#include "API/file_date.h"
#include "IMPORT/buffered_isource.h"
#include "IMPORT/generic_viewer.h"
#include "IMPORT/html_maker.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/dstring.h"

struct MailMessageRecord {
  char subject[65] = {};
  char sender[65] = {};
  char dateText[32] = {};
  FileDate modified;     // the entry's local time, stored as it reads
  int32_t position = 0;  // in the mailbox
  int32_t length = 0;
};

class EudoraContainer : public GenericContainer {
 public:
  static constexpr uint32_t kHeaderSize = 104;
  static constexpr uint32_t kEntrySize = 218;
  static constexpr uint16_t kMessageTypeId = 237;

  // Reads the table of contents beside the mailbox the source names.
  explicit EudoraContainer(lxhInputSource* source);

  // The table of contents was read and lists at least one message.
  bool isValid() const { return valid_; }
  int32_t messageCount() const { return records_.getCount(); }

  int32_t getFirst(ContainerItemInfo* info) override;
  int32_t getNext(ContainerItemInfo* info) override;
  int32_t getInfoByName(const char* name, ContainerItemInfo* info) override;
  int32_t getInfoByIndex(uint32_t, ContainerItemInfo*) override { return -1; }
  int32_t extractToFile(ContainerItemInfo* info, const char* fileName) override;
  int32_t extractToMem(ContainerItemInfo* info, void* buffer, uint32_t size) override;
  int32_t getProgress() override;

  // The rendered HTML of the message rendered last.
  const HtmlMaker& html() const { return html_; }

  // The companion table of contents of a mailbox path: the same name with
  // the extension TOC, in the case of the mailbox's own extension unless
  // only the other case exists.
  static std::string tocPathFor(const char* mailbox);
  // Ordinal and position named by an item name; -1 for what it lacks.
  static void parseItemName(const char* name, int32_t& ordinal, int32_t& position);
  // The registration record: name, patterns, flags, units, functions.
  static void fillViewerInfo(ViewerInfo* info);

 private:
  int readTableOfContents(const char* tocPath);
  // Renders the message at ordinal or position into info; 0 or -1.
  int32_t render(int32_t ordinal, int32_t position, ContainerItemInfo* info);
  int32_t findMessage(int32_t ordinal, int32_t position) const;
  void makeItemName(int32_t ordinal, const MailMessageRecord& r, XString& out) const;
  void fillItem(ContainerItemInfo* info) const;
  int32_t renderNamed(ContainerItemInfo* info);

  BufferedISource reader_;  // over the mailbox
  int64_t mailboxSize_ = 0;
  bool atEnd_ = false;
  std::string raw_;        // the current message's text
  HtmlMaker html_;         // the current message rendered
  XString itemName_{512};  // its item name
  bool valid_ = false;
  int32_t lastRendered_ = -1;  // record index, -1 none
  int32_t nextOrdinal_ = 0;    // for getNext
  int32_t entryCount_ = 0;     // as the header gives it
  ArrayV<MailMessageRecord> records_{32};
};
