// Generation of a publication: the main page in one of the three link
// styles, a page of its own per picture, stamps, and the item files and
// renditions copied into the output folder under web-safe names. A worker
// thread writes everything behind a small dialog that shows its progress;
// every file written is recorded in the run's generated files.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "publishing/imaging_kit.h"
#include "publishing/ui/dialog_model.h"

class CSitecasterApp;
struct HandoffItem;

// The worker changed the status text.
constexpr uint32_t WM_GENERATE_STATUS = ui::kWmUser + 1234;
constexpr int32_t kGenerateStatus = 5718;

enum class ItemKind { HostDocument, Picture, Html };

// By the lower-cased extension of a page's file: "vex", "gif" and "jpg",
// anything else being HTML.
ItemKind KindOfExtension(const std::u16string& extension);

// What PrepareItem made ready of one hand-off page.
struct PreparedItem {
  std::u16string fileName;  // base name + "." + extension
  std::u16string baseName;
  std::u16string extension;  // lower case, without "."
  ItemKind kind = ItemKind::Html;
  std::u16string renditionLink;  // from the output folder; empty for none
};

class CGeneratePagesDlg : public ui::DialogModel {
 public:
  explicit CGeneratePagesDlg(CSitecasterApp& app, ImagingKit& kit = DefaultImagingKit());
  ~CGeneratePagesDlg() override;

  void OnInitDialog() override;
  void OnCancel() override;
  void OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
  void OnGenerateStatus();

  void GenerateThreadProc();

  bool StartMainPage();
  bool WriteItemPage(const std::u16string& pictureFile, const std::u16string& title, const std::u16string& outputFolder,
                     std::u16string* baseName, int32_t index);
  void AppendHypertextLink(const std::u16string& target, const std::u16string& title);
  std::u16string MakeStampName(const std::u16string& outputFolder, const std::u16string& baseName,
                               const std::u16string& extension) const;
  void MakeStamp(const HandoffItem& page, const std::u16string& stampFile);
  void AppendThumbnailCell(const std::u16string& title, const std::u16string& target, const std::u16string& stamp);
  void AppendEmbeddedPicture(const std::u16string& title, const std::u16string& source, bool hostDocument,
                             int32_t index);
  bool InsertIntoExistingPage(HandoffItem& page);
  bool FinishMainPage();

  // Item files (generate_pages_items.cc).
  bool PrepareItem(int32_t index, PreparedItem* item);
  bool CopyItemFile(const std::u16string& source, const std::u16string& outputFolder, std::u16string* baseName,
                    std::u16string extension);
  bool CopyHtmlPage(const std::u16string& source, const std::u16string& outputFolder, std::u16string* name,
                    const std::u16string& extension, const std::u16string& from, const std::u16string& to);
  bool PublishMultiPageDocument(HandoffItem& page);
  // *copied (may be null): the file was copied, not kept as it was.
  bool CopyRenditionFile(const std::u16string& source, const std::u16string& target, const std::u16string& remote,
                         bool* copied = nullptr);
  bool CopyHtmlWithBackground(const std::u16string& source, const std::u16string& target);
  bool AddNavigationButtons(const std::u16string& folder, const std::u16string& outputFolder,
                            const std::u16string& previewsFolder);
  bool CopyHostRendition(const HandoffItem& page);

  // The offset in a page's text of its last closing body tag (any case), or
  // the text's length when it has none.
  static size_t ClosingBodyTagOffset(const std::u16string& text);
  // The page read in its own encoding: UTF-16LE after FF FE, else the output
  // code page. False (with message 5793) when it cannot be read.
  bool FindClosingBodyTag(const std::u16string& pagePath, std::u16string* text, size_t* offset, bool* utf16);
  // The way from the page's folder to targetFolder, with "/" after every
  // folder; empty for the page's own folder.
  static std::u16string MakeRelativePath(const std::u16string& targetFolder, const std::u16string& pagePath);
  // Offset just after pattern in block, or -1; *matched carries the part of
  // the pattern matched at the end of one block into the next.
  static int32_t FindBodyTag(const char* block, int32_t length, const char* pattern, int32_t* matched,
                             int32_t patternLength, bool caseSensitive);

  // Text in the output code page, or UTF-16LE, appended at the end of an
  // open file under a lock of the range written; bytes written.
  static int64_t WriteText(int fd, const std::u16string& text);
  static int64_t WriteUtf16(int fd, const std::u16string& text);
  static int64_t AppendToFile(int fd, const char* bytes, size_t count);

  const std::u16string& PageText() const { return pageText_; }

 private:
  bool cancelled();
  void setStatus(const std::u16string& text);
  void endFromWorker(int32_t id);
  int32_t box(const std::u16string& text, uint32_t style, uint32_t captionId);
  bool copyFailed(const std::u16string& source, const std::u16string& target, uint32_t sourceId, uint32_t targetId);
  std::u16string pageTitle(int32_t index) const;
  bool writeWholePage(const std::u16string& path, const std::u16string& text, bool utf16);

  CSitecasterApp& app_;
  ImagingKit& kit_;
  std::u16string statusText_;  // guarded by lock_
  std::u16string pageText_;    // the worker's
  std::mutex lock_;
  bool cancel_ = false;  // guarded by lock_
  std::thread worker_;
  std::atomic<bool> workerDone_{false};
  bool existingPage_ = false;  // the main page is added to
};
