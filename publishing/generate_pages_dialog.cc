/*
 * Builds the published web pages on a worker thread while a dialog shows the progress.
 * OnInitDialog starts the worker, which prepares each item, writes item pages and stamps as the
 * link style asks, and collects the main page in pageText_ until FinishMainPage writes it.
 * Embedded web documents take another path: InsertIntoExistingPage writes the page at once, and
 * later items are merged into that. The worker touches the dialog only by posted messages; lock_
 * guards the status text and the cancel flag, which both threads use. The dialog ends only after
 * the worker has been joined.
 */
#include "publishing/generate_pages_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "path_helpers.h"
#include "platform/atomic_file.h"
#include "platform/dialog_window.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/output_code_page.h"
#include "publishing/page_files.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"
#include "publishing/thumbnail_stamps.h"

namespace {

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }
std::u16string decimal(int64_t n) { return lx::utf8ToUtf16(std::to_string(n)); }

// Empty parts are left out, so leading, trailing and doubled slashes do not matter: "/srv//web/"
// gives "srv" and "web".
std::vector<std::u16string> folders(const std::u16string& path) {
  std::vector<std::u16string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

// Expects the extension in lower case and without its dot. Whatever is not listed, an empty one
// included, is handled as a web page.
ItemKind KindOfExtension(const std::u16string& extension) {
  if (extension == u"vex") return ItemKind::HostDocument;
  if (extension == u"gif" || extension == u"jpg") return ItemKind::Picture;
  return ItemKind::Html;
}

CGeneratePagesDlg::CGeneratePagesDlg(CSitecasterApp& app, ImagingKit& kit)
    : DialogModel(kTemplateGenerateDialog), app_(app), kit_(kit) {}

CGeneratePagesDlg::~CGeneratePagesDlg() {
  // Destroying a std::thread that is still joinable would end the program, so a worker left
  // running is told to stop and waited for.
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      cancel_ = true;
    }
    worker_.join();
  }
}

void CGeneratePagesDlg::OnInitDialog() {
  setCaption(app_.LoadText(kTextDialogCaption));
  // Read before the thread starts, because from then on the worker uses and changes this flag.
  existingPage_ = app_.Options().modifyExistingPage;
  worker_ = std::thread([this] {
    GenerateThreadProc();
    // Set after the procedure has returned, whichever way it ended, so that the waits in OnCancel
    // and OnMessage come to an end.
    workerDone_ = true;
  });
}

void CGeneratePagesDlg::OnCancel() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    cancel_ = true;
  }
  // The worker may still be showing a box: it is served while we wait.
  if (backend()) backend()->pumpUntil([this] { return workerDone_.load(); });
  if (worker_.joinable()) worker_.join();
  EndDialog(ui::kIdCancel);
}

void CGeneratePagesDlg::OnMessage(uint32_t message, uint64_t wParam, int64_t) {
  if (message == WM_GENERATE_STATUS) {
    OnGenerateStatus();
  } else if (message == lx::WM_COMMAND && (wParam == ui::kIdOk || wParam == ui::kIdCancel)) {
    // The worker posts this message just before it finishes, so it may still be running for a
    // moment when the message arrives.
    if (backend()) backend()->pumpUntil([this] { return workerDone_.load(); });
    if (worker_.joinable()) worker_.join();
    EndDialog(static_cast<int32_t>(wParam));
  }
}

void CGeneratePagesDlg::OnGenerateStatus() {
  std::u16string status;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Copied under the lock and shown after it is released. Only the newest text is kept, so two
    // quick updates may show the second one twice.
    status = statusText_;
  }
  setText(kGenerateStatus, status);
}

bool CGeneratePagesDlg::cancelled() {
  std::lock_guard<std::mutex> hold(lock_);
  return cancel_;
}

void CGeneratePagesDlg::setStatus(const std::u16string& text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    statusText_ = text;
  }
  PostMessage(WM_GENERATE_STATUS);
}

// The worker cannot join itself or end the dialog, so it posts the same command a button would
// send and lets OnMessage do both.
void CGeneratePagesDlg::endFromWorker(int32_t id) { PostMessage(lx::WM_COMMAND, static_cast<uint64_t>(id)); }

int32_t CGeneratePagesDlg::box(const std::u16string& text, uint32_t style, uint32_t captionId) {
  return app_.Ui().messageBox({text, app_.LoadText(captionId), style});
}

// The result is false in every case, so a caller can show the box and report its failure in one
// return statement.
bool CGeneratePagesDlg::copyFailed(const std::u16string& source, const std::u16string& target, uint32_t sourceId,
                                   uint32_t targetId) {
  box(app_.LoadText(kTextCopyFailed) + u"\n" + app_.LoadText(sourceId) + source + u"\n" + app_.LoadText(targetId) +
          target,
      lx::MB_ICONWARNING, kTextPageBoxCaption);
  return false;
}

std::u16string CGeneratePagesDlg::pageTitle(int32_t index) const {
  // With the captions prompt on, the titles come from the run's own list; otherwise each item
  // carries its title.
  if (app_.Options().promptForCaptions) return app_.Run().pageTitles.GetFirst(index);
  return app_.Run().items[static_cast<size_t>(index)].pageTitle;
}

void CGeneratePagesDlg::GenerateThreadProc() {
  PublishOptions& o = app_.Options();
  PublishRun& run = app_.Run();
  setStatus(app_.LoadText(kTextPreparing));
  // Failures post a cancel command so that the dialog closes by itself.
  if (!StartMainPage()) return endFromWorker(ui::kIdCancel);

  const int32_t count = static_cast<int32_t>(run.items.size());
  for (int32_t i = 0; i < count; ++i) {
    HandoffItem& page = run.items[static_cast<size_t>(i)];
    std::u16string status = app_.LoadText(kTextWritingPage);
    FormatMessageText(&status, {decimal(i + 1), decimal(count)});
    setStatus(status);

    PreparedItem item;
    if (!PrepareItem(i, &item)) return endFromWorker(ui::kIdCancel);
    // A cancelled run returns without posting, because OnCancel is already waiting for the worker
    // and ends the dialog itself.
    if (cancelled()) return;

    const std::u16string relative = MakeRelativePath(o.outputFolder, run.pagePath);
    std::u16string title = pageTitle(i);
    const bool picture = item.kind == ItemKind::Picture;

    if (o.linkStyle == kLinkHypertext || o.linkStyle == kLinkThumbnail) {
      // Has to run before the target is put together, since it may change item.baseName to find a
      // free file name, and the link must point at that page.
      if (picture && !WriteItemPage(item.fileName, title, o.outputFolder, &item.baseName, i))
        return endFromWorker(ui::kIdCancel);
      if (cancelled()) return;
      // A document that is not a web page is linked as the file itself.
      std::u16string target =
          relative + (picture || item.kind == ItemKind::Html ? item.baseName + o.htmlExtension : item.fileName);
      if (o.linkStyle == kLinkHypertext) {
        if (item.kind == ItemKind::Html) {
          if (!item.renditionLink.empty()) target = relative + item.renditionLink;
          // A title still at its default says nothing about the document, so the link shows the
          // publication's title instead.
          if (title == app_.LoadText(kTextDefaultPageTitle)) title = run.publicationTitle;
          if (!CopyHostRendition(page)) return endFromWorker(ui::kIdCancel);
        }
        AppendHypertextLink(target, title);
      } else {
        const std::u16string stamp = MakeStampName(o.outputFolder, item.baseName, item.extension);
        MakeStamp(page, stamp);
        app_.AddGeneratedFile(stamp, u"", true);
        if (cancelled()) return;
        AppendThumbnailCell(title, target, relative + AfterLastSeparator(stamp, u'/'));
      }
    } else {
      if (!page.ocrApplication.empty() && !page.publishedPath.empty())
        run.pagePath = UpToLastSeparator(run.pagePath, u'/') + AfterLastSeparator(page.publishedPath, u'/');
      if (item.kind == ItemKind::Html) {
        if (!InsertIntoExistingPage(page)) return endFromWorker(ui::kIdCancel);
      } else {
        AppendEmbeddedPicture(title, relative + item.fileName, item.kind == ItemKind::HostDocument, i);
      }
    }
    if (cancelled()) return;
    run.firstItem = false;
  }
  endFromWorker(FinishMainPage() ? ui::kIdOk : ui::kIdCancel);
}

bool CGeneratePagesDlg::StartMainPage() {
  PublishOptions& o = app_.Options();
  PublishRun& run = app_.Run();
  if (!o.backgroundName.empty()) {
    const std::u16string background = o.backgroundName;
    // Only the part before the extension is made web-safe. The new name is stored in the options
    // because the main page and the item pages both refer to it.
    o.backgroundName = MakeWebSafeName(RemoveExtension(background), o.shortNames) + u"." + GetExtension(background);
    // When embedding into an existing page no body tag of our own is written, so the background
    // would not be used and is not copied.
    if (!(existingPage_ && o.linkStyle == kLinkEmbed)) {
      const std::u16string target = o.outputFolder + o.backgroundName;
      // Asked before copying, since afterwards the file would exist in either case.
      const bool existed = FileExists(target);
      if (!IsReadOnly(target) && !CopyFileReplacing(o.backgroundPath, target)) {
        box(app_.LoadText(kTextCopyFailed) + u"\n" + app_.LoadText(kTextBackgroundSource) + o.backgroundPath + u"\n" +
                app_.LoadText(kTextBackgroundCopyTarget) + target,
            lx::MB_ICONWARNING, kTextPageBoxCaption);
        return false;
      }
      // A file that was there already is not the run's to delete.
      app_.AddGeneratedFile(target, u"", !existed);
    }
  }
  const std::u16string title = EscapeHtml(run.publicationTitle);
  if (existingPage_) {
    // An existing page already has its head and body, so the addition is set off by a rule and
    // starts without them.
    pageText_ = u"\r<BR><BR><HR><BR>";
  } else {
    pageText_ = u"<HTML>\r" + app_.LoadText(kTextGeneratorLine) + u"\r\r<HEAD><TITLE>" + title + u"</TITLE></HEAD>";
    pageText_ +=
        o.backgroundName.empty() ? u"<BODY>" : u"<BODY BACKGROUND=\"" + PercentEncodePath(o.backgroundName) + u"\">";
  }
  pageText_ += u"\r<BR><H1>" + title + u"</H1>";
  if (!run.publicationDescription.empty())
    pageText_ += u"\r" + NewlinesToBreaks(EscapeHtml(run.publicationDescription)) + u"\r<BR><BR><BR>\r";
  // The table stays open across all items; FinishMainPage closes it together with a row that is
  // not full.
  if (o.linkStyle == kLinkThumbnail) pageText_ += u"\r<TABLE CELLSPACING=30 WIDTH=100%>";
  return true;
}

bool CGeneratePagesDlg::WriteItemPage(const std::u16string& pictureFile, const std::u16string& title,
                                      const std::u16string& outputFolder, std::u16string* baseName, int32_t index) {
  const PublishOptions& o = app_.Options();
  std::u16string path = outputFolder + *baseName + o.htmlExtension;
  // The number is always added to the original name, which changes only once a free one is found.
  // With "pic.htm" and "pic1.htm" taken, the loop tries "pic2.htm" and leaves "pic2" in baseName,
  // not "pic12".
  for (int64_t n = 1; FileExists(path); ++n) {
    path = outputFolder + *baseName + decimal(n) + o.htmlExtension;
    if (!FileExists(path)) *baseName += decimal(n);
  }
  // O_NOFOLLOW makes the open fail when a symbolic link stands at that name, so nothing is written
  // through it to another place.
  int fd = open(utf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    box(lx::formatText(app_.LoadText(kTextItemPageFailed), {path}), lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  const std::u16string shown = EscapeHtml(title);
  WriteText(fd, u"<HTML><HEAD>\r");
  WriteText(fd, u"<TITLE>" + shown + u"</TITLE></HEAD>\r");
  WriteText(fd, o.backgroundName.empty() ? u"<BODY>\r"
                                         : u"<BODY BACKGROUND=\"" + PercentEncodePath(o.backgroundName) + u"\">\r");
  WriteText(fd, u"<H1>" + shown + u"</H1>\r\r");
  WriteText(fd, u"<IMG SRC=\"" + PercentEncodePath(pictureFile) + u"\">\r");
  if (o.promptForCaptions)
    WriteText(fd, u"<BR><BR>" + NewlinesToBreaks(EscapeHtml(app_.Run().pageCaptions.GetFirst(index))) + u"\r");
  WriteText(fd, u"</BODY>\r</HTML>\r");
  close(fd);
  app_.AddGeneratedFile(path, u"", true);
  return true;
}

void CGeneratePagesDlg::AppendHypertextLink(const std::u16string& target, const std::u16string& title) {
  pageText_ += u"\r";
  if (!app_.Run().firstItem) pageText_ += u"<BR><BR>";
  pageText_ += u"\r<a href=\"" + PercentEncodePath(target) + u"\"><b>" + EscapeHtml(title) + u"</b></a>";
}

// Keeps the name without extension to eight characters for up to six digits by giving up letters
// for the number. "holidays" gives "holidaTh", then "holid1Th" when that is taken, and "holi10Th"
// at the tenth try.
std::u16string CGeneratePagesDlg::MakeStampName(const std::u16string& outputFolder, const std::u16string& baseName,
                                                const std::u16string& extension) const {
  std::u16string path = outputFolder + baseName.substr(0, 6) + u"Th." + extension;
  for (int64_t n = 1; FileExists(path); ++n) {
    const std::u16string number = decimal(n);
    const size_t keep = number.size() < 6 ? 6 - number.size() : 0;
    path = outputFolder + baseName.substr(0, keep) + number + u"Th." + extension;
  }
  return path;
}

void CGeneratePagesDlg::MakeStamp(const HandoffItem& page, const std::u16string& stampFile) {
  PictureInfo info;
  // The file is opened for its size only when the item brings neither a resolution nor a complete
  // size of its own.
  if (page.dpi <= 0 && (page.width <= 0 || page.height <= 0)) kit_.FileInfo(utf8(page.file), &info);
  const StampSize size = PageStampSize(page.width, page.height, page.dpi, info.width, info.height);
  SaveJpegStamp(utf8(page.file), utf8(stampFile), size.width, size.height, kit_);
}

void CGeneratePagesDlg::AppendThumbnailCell(const std::u16string& title, const std::u16string& target,
                                            const std::u16string& stamp) {
  PublishRun& run = app_.Run();
  if (run.cellsInRow == 0) pageText_ += u"\r\r<TR>\r";
  pageText_ += u"<TD VALIGN=BOTTOM><A HREF=\"" + PercentEncodePath(target) + u"\"><IMG SRC=\"" +
               PercentEncodePath(stamp) + u"\"><BR><B>" + EscapeHtml(title) + u"</B></A><BR></TD>\r";
  // With three per row the third cell closes the row and the count starts again; five pictures
  // leave two cells for FinishMainPage to close. A setting of 0 or less gives one cell per row.
  if (++run.cellsInRow >= app_.Options().thumbnailsPerRow) {
    pageText_ += u"</TR>";
    run.cellsInRow = 0;
  }
}

void CGeneratePagesDlg::AppendEmbeddedPicture(const std::u16string& title, const std::u16string& source,
                                              bool hostDocument, int32_t index) {
  if (!app_.Run().firstItem) pageText_ += u"\r\r<hr>\r\r";
  const std::u16string shown = EscapeHtml(title), address = PercentEncodePath(source);
  // A browser cannot show such a document as an image, so it gets a link even in the embedding
  // style, and no caption.
  if (hostDocument) {
    pageText_ += u"<a href=\"" + address + u"\"><b>" + shown + u"</b></a>";
    return;
  }
  pageText_ += u"<B>" + shown + u"</B><P>\r<IMG SRC=\"" + address + u"\">";
  if (app_.Options().promptForCaptions)
    pageText_ += u"\r<P>" + NewlinesToBreaks(EscapeHtml(app_.Run().pageCaptions.GetFirst(index))) + u"<BR><BR><BR><BR>";
}

bool CGeneratePagesDlg::writeWholePage(const std::u16string& path, const std::u16string& text, bool utf16) {
  const std::string bytes =
      utf16 ? std::string("\xFF\xFE") + lx::utf16ToLeBytes(text) : EncodeText(text, GetOutputCodePage());
  // Has to be asked before the replacement, after which the file exists in any case.
  const bool isNew = !FileExists(path);
  if (!lx::replaceFile(utf8(path), bytes)) return false;
  // A new page is for everyone to read, as the other files published.
  if (isNew) chmod(utf8(path).c_str(), 0644);
  return true;
}

bool CGeneratePagesDlg::InsertIntoExistingPage(HandoffItem& page) {
  PublishRun& run = app_.Run();
  const std::u16string failure = lx::formatText(app_.LoadText(kTextMergeFailed), {page.file, run.pagePath});
  std::u16string existing;
  size_t offset = 0;
  bool utf16 = false;
  // For a new page this is skipped: existing stays empty and offset 0, so the text below begins
  // with pageText_ alone.
  if (existingPage_ && !FindClosingBodyTag(run.pagePath, &existing, &offset, &utf16)) return false;

  std::u16string document;
  bool documentUtf16 = false;
  if (!ReadPageText(page.file, GetOutputCodePage(), &document, &documentUtf16)) {
    box(failure, lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  std::u16string text = existing.substr(0, offset) + pageText_ + u"\r<BR>\r";
  // The heading and links gathered so far are now in text; left here, they would be written a
  // second time with the next item or at the end.
  pageText_.clear();
  const std::u16string oldName = RemoveExtension(AfterLastSeparator(page.file, u'/'));
  const std::u16string newName = RemoveExtension(AfterLastSeparator(page.publishedPath, u'/'));
  for (const std::u16string& line : SplitLines(document)) {
    // Six characters are enough to tell "</HTML" and "</BODY" in any case. The rest of the
    // document is dropped there, as the closing tags are added once after the loop.
    const std::u16string head = lx::upperCaseText(line.substr(0, 6));
    if (head == u"</HTML" || head == u"</BODY") break;
    // The title lines are left out because the page being built has a title already.
    if (line.rfind(u"<TITLE", 0) == 0 || line.rfind(u"</TITL", 0) == 0 || line.rfind(u"<HEAD>", 0) == 0) continue;
    std::u16string out = line;
    // Names are changed only to what was published.
    if (!newName.empty()) out = ReplaceAll(out, oldName, newName);
    if (!page.folder.empty() && !page.publishedFolder.empty()) out = ReplaceAll(out, page.folder, page.publishedFolder);
    text += out + u"\r";
  }
  text += u"</BODY></HTML>\r";
  if (!writeWholePage(run.pagePath, text, true)) {
    box(failure, lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  if (!CopyHostRendition(page)) return false;
  // From here on the page is on disk, so the next item and FinishMainPage insert before its
  // closing tag instead of starting a new one.
  existingPage_ = true;
  return true;
}

bool CGeneratePagesDlg::FinishMainPage() {
  const PublishOptions& o = app_.Options();
  PublishRun& run = app_.Run();
  if (o.linkStyle == kLinkThumbnail) {
    if (run.cellsInRow > 0) pageText_ += u"</TR>";
    pageText_ += u"\r</TABLE>";
  }
  pageText_ += u"\r</BODY>\r</HTML>";

  std::u16string existing;
  size_t offset = 0;
  bool utf16 = false;
  if (existingPage_ && !FindClosingBodyTag(run.pagePath, &existing, &offset, &utf16)) return false;
  // The page takes one encoding as a whole, and replaces the old one only
  // once written in full.
  if (!writeWholePage(run.pagePath, existing.substr(0, offset) + pageText_, utf16 || o.linkStyle == kLinkEmbed)) {
    box(lx::formatText(app_.LoadText(kTextPageFailed), {run.pagePath}), lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  return true;
}

// Searches from the end, so the last closing tag counts if the text holds several. In "x</BODY>"
// it returns 1; without a tag it returns the length, so new text goes to the end.
size_t CGeneratePagesDlg::ClosingBodyTagOffset(const std::u16string& text) {
  static const std::u16string kTag = u"</body>";
  // Stopping at the tag's length keeps start from going below zero in this unsigned type, and a
  // shorter text skips the loop.
  for (size_t at = text.size(); at >= kTag.size(); --at) {
    const size_t start = at - kTag.size();
    bool same = true;
    for (size_t k = 0; k < kTag.size() && same; ++k) same = lx::lowerCaseChar(text[start + k]) == kTag[k];
    if (same) return start;
  }
  return text.size();
}

bool CGeneratePagesDlg::FindClosingBodyTag(const std::u16string& pagePath, std::u16string* text, size_t* offset,
                                           bool* utf16) {
  if (!ReadPageText(pagePath, GetOutputCodePage(), text, utf16)) {
    box(lx::formatText(app_.LoadText(kTextPageFailed), {pagePath}), lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  *offset = ClosingBodyTagOffset(*text);
  return true;
}

// Goes up once for each page folder that is not shared, then down into the target. From
// "/srv/web/pages/index.htm" to "/srv/web/pics/" two folders are shared, which gives "../pics/";
// the same folder gives an empty text.
std::u16string CGeneratePagesDlg::MakeRelativePath(const std::u16string& targetFolder, const std::u16string& pagePath) {
  const std::vector<std::u16string> page = folders(UpToLastSeparator(pagePath, u'/'));
  const std::vector<std::u16string> target = folders(targetFolder);
  size_t common = 0;
  while (common < page.size() && common < target.size() && page[common] == target[common]) ++common;
  std::u16string relative;
  for (size_t i = common; i < page.size(); ++i) relative += u"../";
  for (size_t i = common; i < target.size(); ++i) relative += target[i] + u"/";
  return relative;
}

// Finds a pattern that may be split between blocks: matched carries the count of characters
// already met and must be 0 before the first block. For "</body>", a block ending in "</bo" leaves
// 4, and a next block "dy>x" returns 3, the position just after the tag. Without a complete match
// the result is -1.
int32_t CGeneratePagesDlg::FindBodyTag(const char* block, int32_t length, const char* pattern, int32_t* matched,
                                       int32_t patternLength, bool caseSensitive) {
  auto fold = [caseSensitive](char c) { return !caseSensitive && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (int32_t i = 0; i < length; ++i) {
    const char c = fold(block[i]);
    if (c == fold(pattern[*matched])) {
      if (++*matched == patternLength) {
        *matched = 0;
        return i + 1;
      }
    } else {
      *matched = c == fold(pattern[0]) ? 1 : 0;
    }
  }
  return -1;
}

int64_t CGeneratePagesDlg::WriteText(int fd, const std::u16string& text) {
  const std::string bytes = EncodeText(text, GetOutputCodePage());
  return AppendToFile(fd, bytes.data(), bytes.size());
}

int64_t CGeneratePagesDlg::WriteUtf16(int fd, const std::u16string& text) {
  const std::string bytes = lx::utf16ToLeBytes(text);
  return AppendToFile(fd, bytes.data(), bytes.size());
}

// Appends at the current end and returns the number of bytes written, which is less than count
// when a write fails. A file that cannot be positioned, such as a pipe, gives 0.
int64_t CGeneratePagesDlg::AppendToFile(int fd, const char* bytes, size_t count) {
  const off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) return 0;
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = end;
  range.l_len = static_cast<off_t>(count);
  // An empty range is not locked, because a length of 0 means everything up to the end of the file
  // and beyond. F_SETLKW waits for another holder; if locking fails, the bytes are written all the
  // same.
  const bool locked = count > 0 && fcntl(fd, F_SETLKW, &range) == 0;
  int64_t written = 0;
  // One write may take only part of the bytes, so the rest is offered again until all are out or a
  // call makes no progress.
  while (static_cast<size_t>(written) < count) {
    ssize_t n = write(fd, bytes + written, count - static_cast<size_t>(written));
    if (n <= 0) break;
    written += n;
  }
  if (locked) {
    range.l_type = F_UNLCK;
    fcntl(fd, F_SETLK, &range);
  }
  return written;
}
