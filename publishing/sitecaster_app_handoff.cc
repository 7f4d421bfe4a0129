// The hand-off file: a profile file (UTF-8, or UTF-16LE with its byte-order
// mark) that the host writes for one run and names on the command line.
//
//   [Items]
//   TotalItems=2                 item sections that follow
//   TotalPages=4                 page records over all items
//   [Item1]                      Item1 .. ItemN, numbers without leading zeros
//   Pages=5                      pages of the item's document (0 or missing: 1)
//   Files=1                      page records of the item (0 or missing: 1)
//   StackTitle=Report            title of the whole item
//   StackFile=/tmp/x/report.vex  the one file of a one-file, many-page item
//   Page1Title=First page        Page1.. PageM (M = Files) of each:
//   Page1File=/tmp/x/p1.jpg        Title, File, Folder (a rendition folder
//   Page1Folder=p1_Dir             beside the file), OCR (the program that
//   Page1OCR=Quillmark             made it), Type, Dpi, Width, Height
//   Page1Type=Picture
//   Page1Dpi=200
//   Page1Width=1700
//   Page1Height=2200
//
// Texts longer than 254 characters are cut to 255 with a warning.
#include <string>

#include "platform/unicode_text.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"

namespace {

constexpr size_t kMaxValue = 255;  // characters of a value that arrive

// A folder that names exactly one folder beside the page's file.
bool isOneName(const std::u16string& name) {
  return name.find(u'/') == std::u16string::npos && name != u"." && name != u"..";
}

}  // namespace

int32_t CSitecasterApp::ShowHandoffMessage(const std::u16string& text, uint32_t style) {
  return quietHandoff_ ? 0 : ShowMessageText(text, style);
}

std::u16string CSitecasterApp::HandoffText(const std::u16string& section, const std::u16string& key) {
  std::string value;
  if (!handoff_.get(lx::utf16ToUtf8(section), lx::utf16ToUtf8(key), &value)) return u"";
  return lx::utf8ToUtf16(value);
}

std::u16string CSitecasterApp::PageKey(const char16_t* what) const { return AppendNumber(u"Page", nextPage_) + what; }

bool CSitecasterApp::CutLongValue(std::u16string* value, uint32_t textId, const std::u16string& section,
                                  const std::u16string& key) {
  if (value->size() < kMaxValue) return false;
  value->resize(kMaxValue);
  std::u16string text = LoadText(textId);
  FormatMessageText(&text, {section, key});
  ShowHandoffMessage(text, lx::MB_ICONWARNING);
  return true;
}

bool CSitecasterApp::ReadHandoffTotals() {
  totalItems_ = handoff_.getInt("Items", "TotalItems", 0);
  if (totalItems_ <= 0) {
    ShowHandoffMessage(LoadText(kTextNoItems), lx::MB_ICONERROR);
    return false;
  }
  totalPages_ = handoff_.getInt("Items", "TotalPages", 0);
  if (totalPages_ <= 0) {
    ShowHandoffMessage(LoadText(kTextNoPages), lx::MB_ICONERROR);
    return false;
  }
  item_ = 1;
  ReadItemPages();
  ReadItemFiles();
  nextPage_ = 1;
  return true;
}

void CSitecasterApp::ReadItemPages() {
  itemPages_ = handoff_.getInt(lx::utf16ToUtf8(AppendNumber(u"Item", item_)), "Pages", 0);
  if (itemPages_ <= 0) itemPages_ = 1;
}

void CSitecasterApp::ReadItemFiles() {
  itemFiles_ = handoff_.getInt(lx::utf16ToUtf8(AppendNumber(u"Item", item_)), "Files", 0);
  if (itemFiles_ <= 0) itemFiles_ = 1;
}

bool CSitecasterApp::ReadHandoffFile() {
  handoffRead_ = true;
  run_.items.clear();
  // A file that cannot be read names no items.
  if (!handoff_.load(lx::utf16ToUtf8(setup_.commandLine))) handoff_ = lx::IniFile();
  if (!ReadHandoffTotals()) return false;

  // Records are added as they are read, so a count larger than the file's
  // pages asks for nothing in advance and no empty record is kept.
  int32_t r = 1;
  while (r == 1 && static_cast<int32_t>(run_.items.size()) < totalPages_) {
    HandoffItem item;
    r = ReadNextPage(&item);
    if (r == 1) run_.items.push_back(std::move(item));
  }
  if (r == 0) return false;
  const HandoffItem& first = run_.items.front();
  run_.publicationTitle = first.stackTitle.empty() ? first.pageTitle : first.stackTitle;
  return true;
}

int32_t CSitecasterApp::ReadNextPage(HandoffItem* item) {
  if (nextPage_ > itemFiles_) {
    if (++item_ > totalItems_) return 2;
    ReadItemFiles();
    nextPage_ = 1;
    ReadItemPages();
  }
  const std::u16string section = AppendNumber(u"Item", item_);
  if (itemFiles_ == 1 || nextPage_ == 1) stackTitle_ = ReadStackTitle(section);
  item->stackTitle = stackTitle_;
  item->pageTitle = ReadPageTitle(section);
  item->file = ReadPageFile(section);
  if (item->file.empty()) return 0;
  item->folder = ReadPageFolder(section);
  item->publishedFolder = item->folder;
  item->ocrApplication = ReadPageOcr(section);
  item->type = HandoffText(section, PageKey(u"Type")).substr(0, kMaxValue);
  const std::string s = lx::utf16ToUtf8(section);
  item->dpi = handoff_.getInt(s, lx::utf16ToUtf8(PageKey(u"Dpi")), 0);
  item->width = handoff_.getInt(s, lx::utf16ToUtf8(PageKey(u"Width")), 0);
  item->height = handoff_.getInt(s, lx::utf16ToUtf8(PageKey(u"Height")), 0);
  item->pageNumber = nextPage_;
  item->files = itemFiles_;
  item->pages = itemPages_;
  ++nextPage_;
  return 1;
}

std::u16string CSitecasterApp::ReadStackTitle(const std::u16string& section) {
  std::u16string title = HandoffText(section, u"StackTitle");
  if (title.size() >= kMaxValue) {
    title.resize(kMaxValue);
    std::u16string text = LoadText(kTextStackTitleTooLong);
    FormatMessageText(&text, {section});
    ShowHandoffMessage(text, lx::MB_ICONWARNING);
  }
  return title;
}

std::u16string CSitecasterApp::ReadPageTitle(const std::u16string& section) {
  const std::u16string key = PageKey(u"Title");
  std::u16string title = HandoffText(section, key);
  CutLongValue(&title, kTextTitleTooLong, section, key);
  return title.empty() ? LoadText(kTextUntitledPage) : title;
}

std::u16string CSitecasterApp::ReadPageFile(const std::u16string& section) {
  const std::u16string key = itemFiles_ == 1 && itemPages_ > 1 ? std::u16string(u"StackFile") : PageKey(u"File");
  std::u16string file = HandoffText(section, key);
  CutLongValue(&file, kTextEntryNotUsable, section, key);
  if (file.empty()) {
    std::u16string text = LoadText(kTextNoFile);
    FormatMessageText(&text, {section, key});
    ShowHandoffMessage(text, lx::MB_ICONERROR);
  }
  return file;
}

std::u16string CSitecasterApp::ReadPageFolder(const std::u16string& section) {
  const std::u16string key = PageKey(u"Folder");
  std::u16string folder = HandoffText(section, key);
  const bool reported = CutLongValue(&folder, kTextEntryNotUsable, section, key);
  if (folder.empty() || isOneName(folder)) return folder;
  if (!reported) {
    std::u16string text = LoadText(kTextEntryNotUsable);
    FormatMessageText(&text, {section, key});
    ShowHandoffMessage(text, lx::MB_ICONWARNING);
  }
  return u"";
}

std::u16string CSitecasterApp::ReadPageOcr(const std::u16string& section) {
  const std::u16string key = PageKey(u"OCR");
  std::u16string ocr = HandoffText(section, key);
  CutLongValue(&ocr, kTextEntryNotUsable, section, key);
  return ocr;
}
