// Mailbox stores written byte for byte here: a table of contents and the
// mailbox it describes.
#include "IMPORT/eudora_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IMPORT/builtin_viewers.h"
#include "IMPORT/container.h"
#include "IMPORT/import_file.h"
#include "IMPORT/input_source_ex.h"
#include "IMPORT/text_format.h"
#include "IMPORT/viewer_table.h"
#include "OBJECTS/engine_dirs.h"
#include "OBJECTS/le_coding.h"
#include "support/document_text.h"
#include "support/pinned_zone.h"
#include "support/temp_dir.h"

namespace {

// Position and length go into the table as given, unchecked, so a test can describe a message that
// starts before the mailbox or runs past its end.
struct Entry {
  int32_t position;
  int32_t length;
  uint32_t seconds;
  std::string date, sender, subject;  // written into their fields, cut to them
};

// A table of contents: header with count, then the entries; bytes not named
// by the layout are 'Z', so that a text that runs past its field shows.
std::string toc(const std::vector<Entry>& entries, int16_t count, char first = '0') {
  // The count is an argument of its own rather than entries.size(), so a header can claim none, a
  // negative number or more entries than follow it.
  std::string out(EudoraContainer::kHeaderSize, 'Z');
  out[0] = first;
  out[1] = 0;
  lx::putI16(reinterpret_cast<uint8_t*>(&out[102]), count);
  for (const Entry& e : entries) {
    std::string entry(EudoraContainer::kEntrySize, 'Z');
    auto* p = reinterpret_cast<uint8_t*>(entry.data());
    lx::putI32(p, e.position);
    lx::putI32(p + 4, e.length);
    lx::putU32(p + 8, e.seconds);
    const auto field = [&entry](size_t at, size_t size, const std::string& text) {
      // The whole field is zeroed before the text goes in, so a shorter text ends in zeros, while
      // one of exactly the field's size leaves no zero at all.
      std::memset(&entry[at], 0, size);
      std::memcpy(&entry[at], text.data(), std::min(size, text.size()));
    };
    field(18, 32, e.date);
    field(50, 65, e.sender);
    // The subject has to be written last. The sender's 65 bytes from 50 reach byte 114, where the
    // subject begins, so writing the sender afterwards would wipe the subject's first letter.
    field(114, 65, e.subject);
    out += entry;
  }
  return out;
}

// Lower case and without leading zeros, as positions stand in item names: 31 gives "1f".
std::string hexOf(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(n));
  return text;
}

class EudoraTest : public ::testing::Test {
 protected:
  // Writes the mailbox and its table of contents; the mailbox's path.
  std::string store(const std::string& messages, const std::string& contents, const std::string& name = "In.mbx") {
    const std::string mbx = dir_.write(name, messages);
    PathName t(mbx.c_str());
    t.setExtension(name.substr(name.size() - 3) == "mbx" ? "toc" : "TOC");
    // dir_.write takes a name relative to the temporary directory, so the directory's path and the
    // separator after it are cut from the full path.
    dir_.write(std::string(t.text()).substr(dir_.path().size() + 1), contents);
    return mbx;
  }
  // The viewer over a document, through the registration's makeViewer.
  EudoraContainer* open(const std::string& path) {
    // The source is kept in the fixture because the viewer is made over its record. Each call
    // replaces it, so a container from an earlier call must not be read any more. Null means that
    // the source did not open or that makeViewer refused it; otherwise the tests take the pointer
    // into a unique_ptr.
    input_ = std::make_unique<InputSourceEx>();
    if (input_->open(path.c_str()) != 0) return nullptr;
    ViewerInfo info;
    EudoraContainer::fillViewerInfo(&info);
    return static_cast<EudoraContainer*>(info.makeViewer(input_->record()));
  }
  std::vector<ContainerItemInfo> listing(EudoraContainer& box) {
    std::vector<ContainerItemInfo> items;
    ContainerItemInfo item;
    // Any result other than 0 ends the walk, so a failure in the middle shows as a list that is
    // too short.
    for (int32_t r = box.getFirst(&item); r == 0; r = box.getNext(&item)) items.push_back(item);
    return items;
  }

  lxtest::TempDir dir_;
  std::unique_ptr<InputSourceEx> input_;
};

TEST_F(EudoraTest, TheTableOfContentsIsRefusedUnlessItsHeaderHolds) {
  const std::string messages = "From a\nHello\n";
  // One entry that covers the whole mailbox, so in the cases built on it only the header or the
  // table's length can cause a refusal.
  const Entry one{0, static_cast<int32_t>(messages.size()), 0, "d", "s", "subj"};
  struct Case {
    const char* what;
    std::string contents;
    bool taken;
  } cases[] = {
      {"good", toc({one}, 1), true},
      {"first byte not 0", toc({one}, 1, '1'), false},
      {"second byte not zero",
       [&] {
         std::string t = toc({one}, 1);
         t[1] = 'x';
         return t;
       }(),
       false},
      {"no entries counted", toc({one}, 0), false},
      {"negative count", toc({one}, -3), false},
      {"shorter than its header", toc({one}, 1).substr(0, 50), false},
      {"every entry empty", toc({{0, 0, 0, "", "", ""}}, 1), false},
  };
  // Each round overwrites the same two files, and box is gone before the next open replaces the
  // source. The last case has a good header but an entry of length 0, which shows that a table
  // without a usable message is refused too.
  for (const Case& c : cases) {
    const std::string mbx = store(messages, c.contents);
    std::unique_ptr<EudoraContainer> box(open(mbx));
    EXPECT_EQ(box != nullptr, c.taken) << c.what;
  }
  // The table of contents itself, and a mailbox without one, are left to
  // other formats.
  const std::string mbx = store(messages, toc({one}, 1));
  // The good pair has just been written again, because the loop's last case left a table that is
  // refused anyway.
  PathName tocPath(mbx.c_str());
  tocPath.setExtension("toc");
  EXPECT_EQ(open(tocPath.text()), nullptr);
  const std::string lone = dir_.write("Lone.mbx", messages);
  EXPECT_EQ(open(lone), nullptr);
  // An upper-case mailbox with an upper-case table.
  const std::string upper = store(messages, toc({one}, 1), "OUT.MBX");
  std::unique_ptr<EudoraContainer> box(open(upper));
  EXPECT_NE(box, nullptr);
}

TEST_F(EudoraTest, ListsUsableEntriesWithConsecutiveOrdinalsAndCleanNames) {
  const std::string m0 = "first message body\n", m1 = "second body\n", m2 = "third body\n";
  const std::string messages = m0 + m1 + m2;
  // The messages are 19, 12 and 11 bytes long, so p1 is 19 (hex 13), p2 is 31 (hex 1f) and the
  // mailbox ends at 42.
  const int32_t p1 = static_cast<int32_t>(m0.size()), p2 = p1 + static_cast<int32_t>(m1.size());
  const std::string longSubject(65, 'S');  // fills its field: no zero inside it
  const std::vector<Entry> entries = {
      {0, static_cast<int32_t>(m0.size()), 0, "Mon", "Bob", "Hi"},
      {p1, 0, 0, "x", "zero", "length"},  // skipped
      {p1, static_cast<int32_t>(m1.size()), 0, "Tue", "Ann <ann@x>", "Re: <urgent>  a\\b\tc"},
      {p2, 1000, 0, "x", "past", "the end"},   // skipped
      {-4, 4, 0, "x", "before", "the start"},  // skipped
      {p2, static_cast<int32_t>(m2.size()), 0, "Wed", "Cy", longSubject},
  };
  // The header counts more entries than the file holds.
  const std::string mbx = store(messages, toc(entries, 40));
  std::unique_ptr<EudoraContainer> box(open(mbx));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->messageCount(), 3);
  // No item count is offered to callers of the general interface, although messageCount knows the
  // number.
  EXPECT_EQ(box->getCount(), -1);
  const std::vector<ContainerItemInfo> items = listing(*box);
  ASSERT_EQ(items.size(), 3u);
  // Ordinals count only the entries kept, so the sixth entry is number 2. In the second name each
  // angle bracket becomes a blank before runs are joined, which leaves the single blank between
  // "ann@x" and the closing parenthesis. The 65 letters of the long subject come back as 64, since
  // the record's field needs its last byte for the zero.
  const std::string names[] = {"Hi (Bob) {0@0}", "Re: urgent a/b c (Ann ann@x ) {1@" + hexOf(p1) + "}",
                               std::string(64, 'S') + " (Cy) {2@" + hexOf(p2) + "}"};
  const int32_t positions[] = {0, p1, p2};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(std::string(items[i].itemName), names[i]);
    EXPECT_EQ(std::string(items[i].info.name), names[i]);
    EXPECT_EQ(std::string(items[i].info.displayName), names[i]);
    // The index of an item is its byte position in the mailbox, not its ordinal: 31 for the third
    // message, not 2.
    EXPECT_EQ(uint32_t{items[i].index}, static_cast<uint32_t>(positions[i]));
  }
  // The last item rendered is the third; asking for it again fills a fresh
  // record all the same.
  for (int round = 0; round < 2; ++round) {
    ContainerItemInfo again;
    ASSERT_EQ(box->getInfoByName(names[2].c_str(), &again), 0);
    EXPECT_EQ(std::string(again.itemName), names[2]);
    EXPECT_EQ(uint32_t{again.info.size}, uint32_t{items[2].info.size});
  }
  // By position alone, by ordinal alone, and names that find nothing.
  ContainerItemInfo byName;
  // Ordinal 9 does not exist, yet the message is found, because the position decides.
  ASSERT_EQ(box->getInfoByName(("whatever {9@" + hexOf(p2) + "}").c_str(), &byName), 0);
  EXPECT_EQ(uint32_t{byName.index}, static_cast<uint32_t>(p2));
  ASSERT_EQ(box->getInfoByName("#1", &byName), 0);
  EXPECT_EQ(uint32_t{byName.index}, static_cast<uint32_t>(p1));
  // Ordinal 0 would be valid here, but a position that matches no message is not rescued by it.
  // "#3" below is one past the last ordinal.
  EXPECT_EQ(box->getInfoByName("{0@7777}", &byName), -1);
  EXPECT_EQ(box->getInfoByName("#3", &byName), -1);
  EXPECT_EQ(box->getInfoByName("no numbers", &byName), -1);
}

TEST_F(EudoraTest, MessagesRenderAsHtmlWithTheirFields) {
  struct Case {
    const char* what;
    std::string body;
    std::string rendered;  // what follows the META fields
  } cases[] = {
      {"plain text is escaped", "  a < b & \"c\"\nnext  \n", "a &lt; b &amp; &quot;c&quot;<BR>next"},
      {"an x-html part is kept", "Intro <b>\n<x-html><p>Rich <i>text</i></p></x-html>",
       "Intro &lt;b&gt;<BR><x-html><p>Rich <i>text</i></p></x-html>"},
      {"an html part is kept", "<HTML><body>Up</body></html>", "<HTML><body>Up</body></html>"},
      {"an html tag never closed is escaped", "<html><b>bold", "&lt;html&gt;&lt;b&gt;bold"},
  };
  for (const Case& c : cases) {
    // The sender and subject carry angle brackets and an ampersand, so the expected head also
    // checks that META values are escaped.
    const Entry e{0, static_cast<int32_t>(c.body.size()), 0, "Thu, 1 Jan", "Dee <d@x>", "Plans & more"};
    const std::string mbx = store(c.body, toc({e}, 1));
    std::unique_ptr<EudoraContainer> box(open(mbx));
    ASSERT_NE(box, nullptr) << c.what;
    ContainerItemInfo item;
    ASSERT_EQ(box->getFirst(&item), 0);
    const std::string html = box->html().text();
    const std::string head =
        "<HTML><HEAD><META name=\"LexhoundTypeAlias\" Content=\"Eudora Message\"Id=237><TITLE></TITLE></HEAD><BODY>\n"
        "<META name=\"MsgSender\" content=\"Dee &lt;d@x&gt;\">"
        "<META name=\"MsgSubject\" content=\"Plans &amp; more\">"
        "<META name=\"MsgDate\" content=\"Thu, 1 Jan\">";
    EXPECT_EQ(html, head + c.rendered) << c.what;
    // The size reported is that of the rendered HTML, not the message's length in the mailbox, so
    // a caller can size its buffer by it.
    EXPECT_EQ(uint32_t{item.info.size}, html.size());

    // To memory: a buffer of exactly the text's length gets no zero; one
    // byte more gets it.
    std::vector<char> buffer(html.size() + 2, 'Q');
    ASSERT_EQ(box->extractToMem(&item, buffer.data(), static_cast<uint32_t>(html.size())), 0);
    EXPECT_EQ(std::string(buffer.data(), html.size()), html);
    EXPECT_EQ(buffer[html.size()], 'Q');
    // The text is two bytes shorter than this buffer, but just one zero is written: the last byte
    // keeps its 'Q', so the rest of a larger buffer is not cleared.
    ASSERT_EQ(box->extractToMem(&item, buffer.data(), static_cast<uint32_t>(html.size() + 2)), 0);
    EXPECT_EQ(buffer[html.size()], 0);
    EXPECT_EQ(buffer[html.size() + 1], 'Q');
    // To a file: the same text, replacing what the file held.
    const std::string file = dir_.write("out.html", std::string(5000, '#'));
    // The old content, 5000 bytes, is longer than the rendered text, so a file that was
    // overwritten but not cut would still end in '#'.
    ASSERT_EQ(box->extractToFile(&item, file.c_str()), 0);
    EXPECT_EQ(lxtest::readFile(file), html);
  }
}

TEST_F(EudoraTest, DatesAreTheEntrysLocalTime) {
  // The zone is pinned before the container is opened and before localtime_r runs, so both convert
  // under the same rule. EST5 names no summer time, which keeps the offset at five hours all year.
  lxtest::PinnedZone zone("EST5");
  const uint32_t seconds = 1600000000;  // 2020-09-13 12:26:40 UTC
  const time_t t = seconds;
  struct tm local;
  ASSERT_NE(localtime_r(&t, &local), nullptr);
  const std::string body = "dated\n";
  const std::string mbx = store(body, toc({{0, static_cast<int32_t>(body.size()), seconds, "", "s", "d"}}, 1));
  std::unique_ptr<EudoraContainer> box(open(mbx));
  ASSERT_NE(box, nullptr);
  ContainerItemInfo item;
  ASSERT_EQ(box->getFirst(&item), 0);
  const FileDate& d = item.info.modified;
  EXPECT_EQ(int{d.year}, local.tm_year + 1900);
  EXPECT_EQ(int{d.month}, local.tm_mon + 1);
  EXPECT_EQ(int{d.day}, local.tm_mday);
  EXPECT_EQ(int{d.hour}, local.tm_hour);
  EXPECT_EQ(int{d.minute}, local.tm_min);
  EXPECT_EQ(int{d.second}, local.tm_sec);
  // A fixed number beside the computed ones: if the pinned zone had no effect, both sides could
  // agree on hour 12 and the comparisons above would still pass.
  EXPECT_EQ(int{d.hour}, 7);  // five hours behind UTC
}

// The importer over the mailbox: its progress follows the messages read
// through the file up to 1000, though the mailbox has no item count.
TEST_F(EudoraTest, ProgressRisesWithThePositionInTheMailbox) {
  std::string messages;
  std::vector<Entry> entries;
  for (int i = 0; i < 5; ++i) {
    // The messages grow from 211 to 1011 bytes, 3055 in all, so progress by position differs from
    // progress by count: after the first message it is 211 * 1000 / 3055 = 69, where one message
    // of five would give 200.
    const std::string m = "message " + std::to_string(i) + " " + std::string(200 * (i + 1), 'm') + "\n";
    entries.push_back({static_cast<int32_t>(messages.size()), static_cast<int32_t>(m.size()), 0, "", "s", "m"});
    messages += m;
  }
  const std::string mbx = store(messages, toc(entries, 5));
  input_ = std::make_unique<InputSourceEx>();
  ASSERT_EQ(input_->open(mbx.c_str()), 0);
  ViewerInfo info;
  EudoraContainer::fillViewerInfo(&info);
  ViewerRecord record(info);
  void* handle = info.makeViewer(input_->record());
  ASSERT_NE(handle, nullptr);
  ImportFromContainer importer(&record, handle);
  std::vector<int32_t> seen;
  while (importer.readNextBlock() == 0) seen.push_back(importer.getProgress());
  // One block for each message; the values were taken after each block, so each belongs to the end
  // of the message just read.
  ASSERT_EQ(seen.size(), 5u);
  for (size_t i = 0; i < seen.size(); ++i) {
    const int64_t end = entries[i].position + entries[i].length;
    EXPECT_EQ(seen[i], end * 1000 / static_cast<int64_t>(messages.size())) << i;
  }
  EXPECT_EQ(seen.back(), 1000);
}

// Through the engine's open: a message by its item path.
TEST_F(EudoraTest, AMessageOpensByItsItemPath) {
  // Registration changes state shared by the whole process, so the static flag keeps a repeated
  // run of this test from registering the viewers twice.
  static bool builtIn = false;
  if (!builtIn) registerBuiltInViewers();
  builtIn = true;
  lx::setPrivateDirectory(dir_.path().c_str());
  const std::string first = "nothing here\n", second = "Lighthouse keepers meet\n";
  const std::string mbx =
      store(first + second,
            toc({{0, static_cast<int32_t>(first.size()), 0, "", "a", "one"},
                 {static_cast<int32_t>(first.size()), static_cast<int32_t>(second.size()), 0, "", "b", "two"}},
                2));
  ImportFile listing(nullptr);
  ASSERT_EQ(listing.open(mbx.c_str()), 0) << listing.errorText().text();
  ImportFromContainer* container = ImportFromContainer::safeCast(listing.importer());
  ASSERT_NE(container, nullptr);
  ContainerItemInfo item;
  ContainerViewer* viewer = container->getContainerViewer();
  ASSERT_EQ(viewer->getFirst(&item), 0);
  // The second message is the one wanted, and its index and name from this listing are what the
  // item path is built from.
  ASSERT_EQ(viewer->getNext(&item), 0);
  ContainerPath path(mbx.c_str());
  path.appendItem(item.index, item.itemName);
  ImportFile f(nullptr);
  ASSERT_EQ(f.open(path.text()), 0) << f.errorText().text();
  const std::string text = lxtest::documentText(f);
  EXPECT_NE(text.find("Lighthouse keepers meet"), std::string::npos) << text;
  // The first message's text must be missing, otherwise opening the whole mailbox would pass as
  // well.
  EXPECT_EQ(text.find("nothing here"), std::string::npos);
  lx::setPrivateDirectory("");
}

}  // namespace
