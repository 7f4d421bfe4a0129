// The item files of generation: pictures and documents copied under
// web-safe names, HTML documents copied as pages, and the host's renditions
// moved into the output folder with their navigation pictures.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "path_helpers.h"
#include "platform/atomic_file.h"
#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/generate_pages_dialog.h"
#include "publishing/output_code_page.h"
#include "publishing/page_files.h"
#include "publishing/pennon_ids.h"
#include "publishing/sitecaster_app.h"
#include "publishing/text_helpers.h"

namespace {

constexpr int32_t kBlockSize = 20000;
// CopyHostRendition cuts this suffix off by a fixed length of four characters, so a suffix of
// another length needs a change there too.
constexpr const char16_t* kDirSuffix = u"_Dir";
constexpr const char16_t* kRenditionApplication = u"Quillmark";
constexpr const char16_t* kNavigationPictures[] = {u"index.gif", u"but-next.gif", u"but-prev.gif", u"but-blank.gif"};

std::string utf8(const std::u16string& text) { return lx::utf16ToUtf8(text); }
std::u16string decimal(int64_t n) { return lx::utf8ToUtf16(std::to_string(n)); }
// "/out/Doc.htm" gives "Doc": the folders go first, then the extension.
std::u16string baseOf(const std::u16string& path) { return RemoveExtension(AfterLastSeparator(path, u'/')); }

// Names of the regular files of a folder, in the order the system lists
// them; links and sub-folders are left alone.
std::vector<std::u16string> regularFiles(const std::u16string& folder) {
  std::vector<std::u16string> names;
  DIR* dir = opendir(utf8(folder).c_str());
  // A folder that can't be opened gives the same empty list as a folder without files, so callers
  // can't tell the two apart.
  if (!dir) return names;
  const std::string base = utf8(folder) + "/";
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st;
    // The lstat call looks at the entry itself, where stat would report what a link points to. The
    // names from readdir are bare, hence the folder in front.
    if (name == "." || name == ".." || lstat((base + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(lx::utf8ToUtf16(name));
  }
  closedir(dir);
  return names;
}

}  // namespace

// The title is chosen by rank: a host document takes its stack title if it has one, other items
// take the page title unless it is still the default text, and the publication title serves last.
// The name made from it is a proposal, since the copying methods change baseName when a file of
// that name already exists. On false, the fields set so far stay in item and page.
bool CGeneratePagesDlg::PrepareItem(int32_t index, PreparedItem* item) {
  PublishOptions& o = app_.Options();
  PublishRun& run = app_.Run();
  HandoffItem& page = run.items[static_cast<size_t>(index)];
  item->extension = lx::lowerCaseText(GetExtension(page.file));
  item->kind = KindOfExtension(item->extension);

  std::u16string name;
  if (item->kind == ItemKind::HostDocument && !page.stackTitle.empty())
    name = MakeWebSafeName(page.stackTitle, o.shortNames);
  else if (page.pageTitle != app_.LoadText(kTextDefaultPageTitle))
    name = MakeWebSafeName(page.pageTitle, o.shortNames);
  else
    name = MakeWebSafeName(run.publicationTitle, o.shortNames);
  item->baseName = name;

  if (item->kind == ItemKind::Html) {
    // This must come first in the branch, because it sets publishedFolder and publishedPath, which
    // the index test, the buttons and the renaming below all read.
    if (!page.folder.empty() && !PublishMultiPageDocument(page)) return false;
    const std::u16string published = page.folder.empty() ? page.folder : page.publishedFolder;
    if (page.ocrApplication == kRenditionApplication && !published.empty() &&
        FileExists(o.outputFolder + published + u"/index.htm")) {
      item->renditionLink = published + u"/index.htm";
      if (!AddNavigationButtons(published, o.outputFolder, o.previewsFolder)) return false;
    }
    // HTML pages are copied here for this link style alone. A page with a rendition link takes the
    // published folder's name, so a rendition in "Doc_Dir" gives a page called "Doc_Dir" plus the
    // extension.
    if (o.linkStyle == kLinkHypertext) {
      std::u16string copied = item->renditionLink.empty() ? item->baseName : published;
      // Its own name changes only to a name it was published under.
      const std::u16string from = page.publishedPath.empty() ? std::u16string() : baseOf(page.file);
      const std::u16string to = page.publishedPath.empty() ? std::u16string() : baseOf(page.publishedPath);
      if (!CopyHtmlPage(page.file, o.outputFolder, &copied, o.htmlExtension, from, to)) return false;
      // The old value was needed for the to name above, so it may be overwritten only now.
      // CopyHostRendition takes the page's final name from here when it rewrites links, so it has
      // to run after this.
      page.publishedPath = o.outputFolder + copied + o.htmlExtension;
      item->baseName = copied;
    }
  } else if (!CopyItemFile(page.file, o.outputFolder, &item->baseName, item->extension)) {
    return false;
  }
  item->fileName = item->baseName + u"." + item->extension;
  return true;
}

// baseName goes in as the wanted name and comes out as the one used, without extension. The caller
// builds the item's file name from it, so it must be kept in step with target.
bool CGeneratePagesDlg::CopyItemFile(const std::u16string& source, const std::u16string& outputFolder,
                                     std::u16string* baseName, std::u16string extension) {
  if (!extension.empty() && extension[0] == u'.') extension.erase(0, 1);
  std::u16string base = *baseName;
  std::u16string target = outputFolder + base + u"." + extension;
  // Numbers are tried from 1 until a name is free. With short names the base gives way to the
  // digits so that both fit in 8 characters: "holidays" becomes "holiday1", and at 10 it becomes
  // "holida10". The base stays shortened from one round to the next, while the number is always
  // put on the base and not on the last name tried.
  for (int64_t n = 1; FileExists(target); ++n) {
    const std::u16string number = decimal(n);
    if (app_.Options().shortNames && base.size() + number.size() > 8)
      base.resize(number.size() < 8 ? 8 - number.size() : 0);
    *baseName = base + number;
    target = outputFolder + *baseName + u"." + extension;
  }
  const bool existed = FileExists(target);
  if (!IsReadOnly(target) && !CopyFileReplacing(source, target))
    return copyFailed(source, target, kTextCopySource, kTextCopyTarget);
  app_.AddGeneratedFile(target, u"", !existed);
  return true;
}

bool CGeneratePagesDlg::CopyHtmlPage(const std::u16string& source, const std::u16string& outputFolder,
                                     std::u16string* name, const std::u16string& extension, const std::u16string& from,
                                     const std::u16string& to) {
  std::u16string target = outputFolder + *name + extension;
  // Each number is added to the name as passed in, so "page" leads to "page1" and then "page2",
  // not "page12". The name that was free goes back to the caller.
  for (int64_t n = 1; FileExists(target); ++n) target = outputFolder + *name + decimal(n) + extension;
  *name = baseOf(target);

  std::u16string text;
  bool utf16 = false;
  int fd = -1;
  bool ok = ReadPageText(source, GetOutputCodePage(), &text, &utf16);
  if (ok) {
    // The target was free a moment ago, so the file is created without truncation. O_NOFOLLOW
    // makes the open fail if a link stands at that name.
    fd = open(utf8(target).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    ok = fd >= 0;
  }
  if (ok) {
    const std::u16string& background = app_.Options().backgroundName;
    const std::u16string body = u"<BODY BACKGROUND = \"" + PercentEncodePath(background) + u"\"";
    // Whatever encoding the source had, the copy is written as little-endian UTF-16, and this mark
    // at the start tells a browser so.
    std::u16string out = u"\xFEFF";
    for (const std::u16string& line : SplitLines(text)) {
      std::u16string replaced = ReplaceAll(line, from, to);
      if (!background.empty()) replaced = ReplaceAll(replaced, u"<BODY", body);
      out += replaced + u"\r";
    }
    const std::string bytes = lx::utf16ToLeBytes(out);
    ok = AppendToFile(fd, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
  }
  // A write error may surface only at close, so its result counts towards success.
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (!ok) {
    box(app_.LoadText(kTextCopyFailed) + u"\n" + app_.LoadText(kTextCopySource) + source + u"\n" +
            app_.LoadText(kTextCopyTarget) + target + u"\n",
        lx::MB_ICONWARNING, kTextPageBoxCaption);
    return false;
  }
  app_.AddGeneratedFile(target, u"", true);
  return true;
}

// Moves a document's folder of pages from beside its file into the output folder, under a name
// that is free there. The page file itself is not copied; its intended path is only worked out,
// for PrepareItem to use.
bool CGeneratePagesDlg::PublishMultiPageDocument(HandoffItem& page) {
  PublishRun& run = app_.Run();
  const std::u16string& out = app_.Options().outputFolder;
  const std::u16string source = UpToLastSeparator(page.file, u'/') + page.folder;
  const std::u16string base = baseOf(page.file);
  const bool namedAfterFile = page.folder == base + kDirSuffix;

  page.publishedFolder = page.folder;
  page.publishedPath = out + AfterLastSeparator(page.file, u'/');
  // Folder and page file must both be free, since they are renamed as a pair. If "Doc.htm" or
  // "Doc_Dir" is taken, the next try is "Doc_01.htm" with "Doc_01_Dir". A folder not named after
  // the file counts up by its own name instead.
  while (FileExists(out + page.publishedFolder) || FileExists(page.publishedPath)) {
    std::u16string newBase = baseOf(page.publishedPath);
    IncrementNameSuffix(&newBase);
    if (namedAfterFile)
      page.publishedFolder = newBase + kDirSuffix;
    else
      IncrementNameSuffix(&page.publishedFolder);
    page.publishedPath = out + newBase + u"." + GetExtension(page.file);
  }
  const std::u16string folder = out + page.publishedFolder;
  // An existing folder makes mkdir fail, so files are never mixed into a folder that appeared
  // after the check above.
  if (mkdir(utf8(folder).c_str(), 0755) != 0) return false;
  run.temporaryFolder = folder;

  // Entries named after the folder are renamed with it ("Doc" -> "Doc_01").
  const std::u16string from = namedAfterFile ? base : page.folder;
  const std::u16string to = namedAfterFile ? baseOf(page.publishedPath) : page.publishedFolder;
  bool ok = true;
  // The names are collected before the loop starts, so deleting entries on the way can't disturb
  // the listing. After a failure the remaining entries stay where they are.
  for (const std::u16string& name : regularFiles(source)) {
    if (!ok) break;
    const std::u16string entry = source + u"/" + name;
    const std::u16string target = folder + u"/" + ReplaceAll(name, from, to);
    bool copied = false;
    ok = CopyRenditionFile(entry, target, page.publishedFolder, &copied);
    // Only what was copied leaves the host's folder.
    if (copied) unlink(utf8(entry).c_str());
  }
  // Only an empty folder can be removed this way. If a file was not copied, or there are links or
  // sub-folders, the source folder stays.
  rmdir(utf8(source).c_str());
  return ok;
}

// A true result means that generation may go on, not that the file was written. Keeping a
// read-only target or answering No also gives true, and the file is still listed as generated;
// Cancel gives false. Callers that delete the source must therefore look at copied, which may be
// null.
bool CGeneratePagesDlg::CopyRenditionFile(const std::u16string& source, const std::u16string& target,
                                          const std::u16string& remote, bool* copied) {
  if (copied) *copied = false;
  const bool existed = FileExists(target);
  if (existed) {
    if (IsReadOnly(target)) {
      app_.AddGeneratedFile(target, remote, false);
      return true;
    }
    const int32_t answer = box(lx::formatText(app_.LoadText(kTextRenditionExists), {target}),
                               lx::MB_ICONQUESTION | lx::MB_YESNOCANCEL, kTextPageBoxCaption);
    if (answer == lx::IDCANCEL) return false;
    if (answer == lx::IDNO) {
      app_.AddGeneratedFile(target, remote, false);
      return true;
    }
  }
  const std::u16string extension = GetExtension(target);
  if ((extension == u"htm" || extension == u"html") && !app_.Options().backgroundName.empty()) {
    if (!CopyHtmlWithBackground(source, target)) return false;
  } else if (!CopyFileReplacing(source, target)) {
    return copyFailed(source, target, kTextCopySource, kTextCopyTarget);
  }
  app_.AddGeneratedFile(target, remote, !existed);
  if (copied) *copied = true;
  return true;
}

bool CGeneratePagesDlg::CopyHtmlWithBackground(const std::u16string& source, const std::u16string& target) {
  int in = open(utf8(source).c_str(), O_RDONLY | O_CLOEXEC);
  // The target is opened only once the source is open, because O_TRUNC would otherwise empty it
  // for a source that can't be read.
  int out = in < 0 ? -1 : open(utf8(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  // The rendition's pages lie one folder below the output folder, so the picture's path starts
  // with "../".
  const std::u16string attribute = u" BACKGROUND = \"../" + PercentEncodePath(app_.Options().backgroundName) + u"\"";
  std::vector<char> block(kBlockSize);
  // This lives outside the loop so that a tag split between two blocks, such as "<bo" and then
  // "dy", can still be matched.
  int32_t matched = 0;
  bool found = false;
  while (ok) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0) {
      ok = false;
      break;
    }
    const int32_t length = static_cast<int32_t>(n);
    // The search stops after the first hit, so the attribute is inserted once; later blocks are
    // copied unchanged.
    int32_t at = found ? -1 : FindBodyTag(block.data(), length, "<body", &matched, 5, false);
    if (at >= 0) {
      found = true;
      ok = AppendToFile(out, block.data(), static_cast<size_t>(at)) == at;
      ok = ok && WriteText(out, attribute) > 0;
      ok = ok && AppendToFile(out, block.data() + at, static_cast<size_t>(length - at)) == length - at;
    } else {
      ok = AppendToFile(out, block.data(), static_cast<size_t>(length)) == length;
    }
    // A short block is taken as the end of the file. A file of exactly 40000 bytes needs a third
    // read, which returns 0.
    if (length < kBlockSize) break;
  }
  if (out >= 0 && close(out) != 0) ok = false;
  if (in >= 0) close(in);
  if (!ok) return copyFailed(source, target, kTextBackgroundSource, kTextBackgroundTarget);
  return true;
}

bool CGeneratePagesDlg::AddNavigationButtons(const std::u16string& folder, const std::u16string& outputFolder,
                                             const std::u16string& previewsFolder) {
  // The first failure or Cancel ends the copying. No copied flag is passed, so the pictures stay
  // in the previews folder for the next rendition.
  for (const char16_t* name : kNavigationPictures)
    if (!CopyRenditionFile(JoinPath(previewsFolder, name), outputFolder + folder + u"/" + name, folder)) return false;
  return true;
}

// Copies nothing: it rewrites the pages already in the published folder so that their links follow
// the new names. It needs publishedFolder and the final publishedPath, so PrepareItem has to come
// first.
bool CGeneratePagesDlg::CopyHostRendition(const HandoffItem& page) {
  // A page without a rendition has no folder of pages to rewrite.
  if (page.folder.empty() || page.publishedFolder.empty()) return true;
  const std::u16string oldName = baseOf(page.file), newName = baseOf(page.publishedPath);
  const bool namedAfterFile = page.folder == oldName + kDirSuffix;
  std::u16string pictures = page.publishedFolder;
  // "Doc_01_Dir" becomes "Doc_01", the same prefix that PublishMultiPageDocument gave to the
  // pictures' file names.
  if (namedAfterFile && pictures.size() >= 4) pictures.resize(pictures.size() - 4);
  const std::pair<std::u16string, std::u16string> replacements[] = {
      {u"..\\" + oldName, u"..\\" + newName},
      {u"../" + oldName, u"../" + newName},
      {u"<IMG src=\"" + oldName, u"<IMG src=\"" + pictures},
  };
  const std::u16string folder = app_.Options().outputFolder + page.publishedFolder;
  bool ok = true;
  for (const std::u16string& name : regularFiles(folder)) {
    if (!ok) break;
    if (GetExtension(name) != u"htm") continue;
    const std::u16string path = folder + u"/" + name;
    std::u16string text;
    bool utf16 = false;
    if (!ReadPageText(path, GetOutputCodePage(), &text, &utf16)) {
      ok = false;
      break;
    }
    std::u16string out = u"\xFEFF";
    for (const std::u16string& line : SplitLines(text)) {
      std::u16string replaced = line;
      // The replacements run one after another on the same line. With "Doc" published as "Doc_01",
      // "../Doc.htm" becomes "../Doc_01.htm". The patterns begin differently, so a later one does
      // not pick up a name that an earlier one has just changed.
      for (const auto& [from, to] : replacements) replaced = ReplaceAll(replaced, from, to);
      out += replaced + u"\r";
    }
    // The page is replaced only once its new text is written in full.
    ok = lx::replaceFile(utf8(path), lx::utf16ToLeBytes(out));
  }
  return ok;
}
