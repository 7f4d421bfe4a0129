/*
 * Turns file paths into item lists, which are runs of size-prefixed items closed by a zero size
 * word, and asks shell folders about them. GetParentFolderAndItem does the central work: it walks
 * a list down to the folder that holds the last item, and the display-name, attribute and verb
 * helpers then put their question to that folder about that item. FindChildItem starts instead
 * from an open folder and looks for a child by name. Items handed out belong to the caller and
 * must go back to the allocator that made them.
 */
#include "shell_namespace.h"

#include <cstring>
#include <vector>

#include "platform/unicode_text.h"
#include "platform/user_folders.h"

namespace {

std::string utf8(const char16_t* text) { return text ? lx::utf16ToUtf8(text) : std::string(); }

}  // namespace

// The list comes from the shell's allocator, so the caller frees it with lx::shellAllocator().
lx::HRESULT ParseShellPath(const std::u16string& path, uint8_t** list) {
  if (!list) return lx::E_INVALIDARG;
  *list = nullptr;
  return lx::ShellFolder::desktop()->parseDisplayName(path, list);
}

// On failure *text keeps what it held before.
lx::HRESULT StrRetToString(lx::ShellFolder* folder, const uint8_t* item, uint32_t flags, std::u16string* text) {
  if (!folder || !item || !text) return lx::E_INVALIDARG;
  lx::StrRet ret;
  lx::HRESULT hr = folder->getDisplayNameOf(item, flags, &ret);
  if (lx::FAILED(hr)) return hr;
  switch (ret.type) {
    case lx::STRRET_WSTR:
      *text = ret.wide ? std::u16string(ret.wide) : std::u16string();
      lx::shellAllocator()->free(ret.wide);
      return lx::S_OK;
    case lx::STRRET_OFFSET: {
      // The text must end inside the item: with a size of 14 and an offset of 3, at most 11 bytes
      // are read, even when no zero byte closes them.
      uint16_t size = lx::itemIdSize(item);
      if (ret.offset >= size) return lx::E_FAIL;
      const char* start = reinterpret_cast<const char*>(item) + ret.offset;
      *text = lx::utf8ToUtf16(std::string(start, strnlen(start, size - ret.offset)));
      return lx::S_OK;
    }
    case lx::STRRET_CSTR:
      *text = lx::utf8ToUtf16(std::string(ret.text, strnlen(ret.text, sizeof ret.text)));
      return lx::S_OK;
    default: return lx::E_FAIL;
  }
}

// On the closing zero word this returns the same pointer, so a loop has to test the size before it
// steps on.
const uint8_t* NextItemId(const uint8_t* item) { return item + lx::itemIdSize(item); }

uint8_t* CopyItemId(const uint8_t* item, lx::ShellAllocator* allocator) {
  uint16_t size = lx::itemIdSize(item);
  auto* copy = static_cast<uint8_t*>((allocator ? allocator : lx::shellAllocator())->alloc(size + 2u));
  if (!copy) return nullptr;
  std::memcpy(copy, item, size);
  copy[size] = copy[size + 1] = 0;
  return copy;
}

// For a path of items a, b, c the loop binds a, then b inside it, and stops with id on c; current
// is then the folder of b. The outputs are set together or not at all.
lx::HRESULT GetParentFolderAndItem(void*, const std::u16string& path, std::unique_ptr<lx::ShellFolder>* folder,
                                   uint8_t** item, lx::ShellAllocator* allocator) {
  if (!folder || !item) return lx::E_INVALIDARG;
  folder->reset();
  *item = nullptr;
  // One allocator serves the parsed list, the temporary copies and the item handed out, so each
  // block is freed where it was made.
  lx::ShellAllocator* a = allocator ? allocator : lx::shellAllocator();
  std::unique_ptr<lx::ShellFolder> current = lx::ShellFolder::desktop();
  uint8_t* list = nullptr;
  lx::HRESULT hr = current->parseDisplayName(path, &list, a);
  if (lx::FAILED(hr)) return hr;
  if (lx::itemIdSize(list) == 0) {  // the root has no parent
    a->free(list);
    return lx::E_INVALIDARG;
  }
  const uint8_t* id = list;
  for (; lx::itemIdSize(NextItemId(id)) != 0; id = NextItemId(id)) {
    // The items lie back to back in the list, so the one to bind is copied out with its own end
    // mark; otherwise the rest of the path would follow it.
    uint8_t* one = CopyItemId(id, a);
    if (!one) {
      hr = lx::E_OUTOFMEMORY;
      break;
    }
    std::unique_ptr<lx::ShellFolder> next;
    hr = current->bindToFolder(one, &next);
    a->free(one);
    if (lx::FAILED(hr)) break;
    current = std::move(next);
  }
  // After a break id may stand on a middle item, so the result code decides whether it is the last
  // one. The item is copied before the folder is handed over, which keeps *folder null when memory
  // runs out.
  if (lx::SUCCEEDED(hr)) {
    *item = CopyItemId(id, a);
    if (*item)
      *folder = std::move(current);
    else
      hr = lx::E_OUTOFMEMORY;
  }
  a->free(list);
  return hr;
}

lx::HRESULT InvokeShellVerb(void* window, const std::u16string& path, const char16_t* verb,
                            const char16_t* parameters) {
  std::unique_ptr<lx::ShellFolder> folder;
  uint8_t* item = nullptr;
  lx::HRESULT hr = GetParentFolderAndItem(window, path, &folder, &item, nullptr);
  if (lx::FAILED(hr)) return hr;
  std::unique_ptr<lx::ShellContextMenu> menu;
  hr = folder->getContextMenu(item, &menu);
  if (lx::SUCCEEDED(hr)) {
    // info holds bare pointers into these strings, so they have to live until invokeCommand
    // returns. A null verb or parameter is passed on as null, not as an empty text.
    std::string verbText = utf8(verb), parameterText = utf8(parameters);
    lx::InvokeCommandInfo info;
    info.window = window;
    info.verb = verb ? verbText.c_str() : nullptr;
    info.parameters = parameters ? parameterText.c_str() : nullptr;
    info.show = lx::SW_SHOWNORMAL;
    hr = menu->invokeCommand(info);
  }
  lx::shellAllocator()->free(item);
  return hr;
}

lx::HRESULT GetSpecialFolderPath(void*, int32_t folderId, std::u16string* text) {
  std::string path;
  if (!text || !lx::specialFolderPath(folderId, &path)) return lx::E_FAIL;
  *text = lx::utf8ToUtf16(path);
  return lx::S_OK;
}

lx::HRESULT GetShellDisplayName(const std::u16string& path, std::u16string* text) {
  std::unique_ptr<lx::ShellFolder> folder;
  uint8_t* item = nullptr;
  lx::HRESULT hr = GetParentFolderAndItem(nullptr, path, &folder, &item, nullptr);
  if (lx::FAILED(hr)) return hr;
  // A null text is refused inside this call, after the item was made, so the item is freed below
  // in that case too.
  hr = StrRetToString(folder.get(), item, lx::SHGDN_NORMAL, text);
  lx::shellAllocator()->free(item);
  return hr;
}

bool IsShellFolder(const std::u16string& path) {
  std::unique_ptr<lx::ShellFolder> folder;
  uint8_t* item = nullptr;
  if (lx::FAILED(GetParentFolderAndItem(nullptr, path, &folder, &item, nullptr))) return false;
  uint32_t attributes = 0;
  bool isFolder = lx::SUCCEEDED(folder->getAttributesOf(item, &attributes)) && (attributes & lx::SFGAO_FOLDER);
  lx::shellAllocator()->free(item);
  return isFolder;
}

lx::HRESULT FindChildItem(lx::ShellFolder* folder, const std::u16string& name, uint8_t** item) {
  if (!folder || !item) return lx::E_INVALIDARG;
  *item = nullptr;
  std::vector<uint8_t*> items;
  lx::HRESULT hr = folder->enumObjects(lx::SHCONTF_FOLDERS | lx::SHCONTF_NONFOLDERS, &items);
  if (lx::FAILED(hr)) return hr;
  // The enumerated items are owned here. The loop runs on after a match, because the remaining
  // children still have to be freed; only the match is kept, for the caller.
  for (uint8_t* child : items) {
    uint32_t attributes = 0;
    std::u16string parsing;
    if (!*item && lx::SUCCEEDED(folder->getAttributesOf(child, &attributes)) &&
        (attributes & (lx::SFGAO_FOLDER | lx::SFGAO_HASSUBFOLDER)) &&
        lx::SUCCEEDED(StrRetToString(folder, child, lx::SHGDN_FORPARSING, &parsing)) && parsing == name) {
      *item = child;
      continue;
    }
    lx::shellAllocator()->free(child);
  }
  return *item ? lx::S_OK : lx::hresultFromWin32(2);
}

lx::HRESULT BindToChildFolder(lx::ShellFolder* folder, const std::u16string& name,
                              std::unique_ptr<lx::ShellFolder>* out) {
  if (!out) return lx::E_INVALIDARG;
  out->reset();
  uint8_t* item = nullptr;
  // A null folder is turned down here, before it is used below.
  lx::HRESULT hr = FindChildItem(folder, name, &item);
  if (lx::FAILED(hr)) return hr;
  hr = folder->bindToFolder(item, out);
  lx::shellAllocator()->free(item);
  return hr;
}
