// Helpers over the shell namespace (platform/shell_folder.h): parse a path,
// find an item's parent folder, ask for display names and attributes, run a
// verb on a file, find special folders. Results are result codes (negative
// for failure) unless said otherwise. Item lists are made with the caller's
// allocator when one is given, else with the shell's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/shell_folder.h"

// The desktop parses the path into a full item list; *list is null on failure.
lx::HRESULT ParseShellPath(const std::u16string& path, uint8_t** list);

// The item's display name: a wide answer is taken and freed with the shell's
// allocator, an offset answer is the 8-bit (UTF-8) text that many bytes into
// the item, an 8-bit answer is taken as it is; any other kind gives E_FAIL.
lx::HRESULT StrRetToString(lx::ShellFolder* folder, const uint8_t* item, uint32_t flags, std::u16string* text);

// The item that follows (its first 16-bit word is its size).
const uint8_t* NextItemId(const uint8_t* item);

// One item as a list of its own (the item and two zero bytes); null when it
// cannot be made.
uint8_t* CopyItemId(const uint8_t* item, lx::ShellAllocator* allocator);

// The folder that holds the path's last component and that component as a
// one-item list. window is not used.
lx::HRESULT GetParentFolderAndItem(void* window, const std::u16string& path, std::unique_ptr<lx::ShellFolder>* folder,
                                   uint8_t** item, lx::ShellAllocator* allocator);

// Runs a verb of the item's context menu ("open"), with parameters or none.
lx::HRESULT InvokeShellVerb(void* window, const std::u16string& path, const char16_t* verb, const char16_t* parameters);

// The file-system path of a special folder (user_folders.h ids); E_FAIL
// when it has none.
lx::HRESULT GetSpecialFolderPath(void* window, int32_t folderId, std::u16string* text);

// The item's normal display name in its parent folder.
lx::HRESULT GetShellDisplayName(const std::u16string& path, std::u16string* text);

// True when the namespace calls the item a folder; here that is a folder of
// the file system, never a file (a ".zip" archive is no folder).
bool IsShellFolder(const std::u16string& path);

// The folder's first child that is a folder (or has subfolders) and whose
// parsing name is name, exactly; hresultFromWin32(2) and no item when none is.
lx::HRESULT FindChildItem(lx::ShellFolder* folder, const std::u16string& name, uint8_t** item);

// FindChildItem, then that child as a folder.
lx::HRESULT BindToChildFolder(lx::ShellFolder* folder, const std::u16string& name,
                              std::unique_ptr<lx::ShellFolder>* out);
