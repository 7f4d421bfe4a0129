// Helpers on paths and names, as strings and in place on buffers, and on
// files and folders. Paths are Linux paths: '/' is the separator (the rules
// that speak of a backslash apply to it) and there are no drive letters or
// network (UNC) roots, so a path's root is always empty and "/" is the one
// root path. In-place helpers that make a text longer are told the size of
// their buffer and leave it unchanged when the result does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Host file types by extension.
constexpr int32_t kFileTypePdf = 1;
constexpr int32_t kFileTypeHostDocument = 2;  // ".vex"
constexpr int32_t kFileTypeImage = 3;
constexpr int32_t kFileTypeOther = 4;

// Drive types.
constexpr uint32_t DRIVE_UNKNOWN = 0;
constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
constexpr uint32_t DRIVE_REMOVABLE = 2;
constexpr uint32_t DRIVE_FIXED = 3;
constexpr uint32_t DRIVE_REMOTE = 4;
constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t DRIVE_RAMDISK = 6;

// Paths and names.
bool IsUncPath(const std::u16string& path);              // false: there are no network roots
std::u16string GetPathRoot(const std::u16string& path);  // empty
std::u16string GetPathWithoutRoot(const std::u16string& path);
// True for "/" (the root and one separator).
bool IsRootPath(const std::u16string& path);
// The text after the last '/' (a web address: the last part of its path).
std::u16string GetFileNamePart(const std::u16string& path);
// The same into a buffer of size units, cut and ended with a null.
void GetFileNamePartN(const std::u16string& path, size_t size, char16_t* buffer);
// Up to and with the last '/'; unchanged without one.
std::u16string StripFileName(const std::u16string& path);
// Cuts the buffer after its last '/': that separator, or null when none.
char16_t* CutAfterLastBackslash(char16_t* path);
// From the last '.' on, dot included; empty without one.
std::u16string GetFileExtension(const std::u16string& name);
std::u16string RemoveFileExtension(const std::u16string& name);
char16_t* CutAtLastDot(char16_t* name);         // the dot cut at, or null
char16_t* FindLastDot(char16_t* name);          // the last dot, or null
char16_t LastChar(const std::u16string& text);  // 0 for an empty text
std::u16string AppendBackslash(const std::u16string& path);
bool AppendBackslash(char16_t* path, size_t size);
// Drops a final '/' unless the path is the root.
std::u16string RemoveTrailingBackslash(const std::u16string& path);
void RemoveTrailingBackslash(char16_t* path);
// The folder, a '/' when missing, and the name without a leading '/'.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
// The folder, a '/' when missing, the name and ".vex".
std::u16string MakeDocumentPath(const std::u16string& folder, const std::u16string& name);
// Both with a final '/', compared exactly: file names are bytes.
bool IsSameFolder(const std::u16string& a, const std::u16string& b);
// The path as the file system spells it: Linux has no short names, so the
// path as given.
std::u16string GetLongPathForm(const std::u16string& path);
// A name without '/' taken as a file in the program's own folder.
std::u16string GetModuleRelativePath(const std::u16string& name);
// Sets an application's help file to GetModuleRelativePath of the name.
void SetAppHelpFile(std::u16string* appHelpFile, const std::u16string& name);
// Begins with "http://" or "https://".
bool IsWebUrl(const std::u16string& text);
// <0, 0, >0: the names without extension, then the extensions, without
// regard to case; reversed when not ascending.
int32_t CompareFileNames(const std::u16string& a, const std::u16string& b, bool ascending);
// The lower-cased extension and ";" occur in the lower-cased list.
bool ExtensionInList(const std::u16string& extension, const std::u16string& list);
int32_t FileTypeOfExtension(const std::u16string& extension);

// Names for display and for files.
std::u16string EscapeAmpersands(const std::u16string& text);
bool EscapeAmpersands(char16_t* text, size_t size);
// The nine characters \ / : * ? " < > | that the host allows in no name.
bool HasInvalidFileNameChar(const std::u16string& text);
std::u16string ReplaceInvalidFileNameChars(const std::u16string& text, char16_t replacement);
void ReplaceInvalidFileNameChars(char16_t* text, char16_t replacement);

// Files, folders and volumes.
// 1 when the path names something (a symbolic link counts as itself); 0 only
// when it is not there (missing, or a component is no folder); 1 for any
// other failure, a denied look among them.
int32_t PathExists(const std::u16string& path);
// Bytes free to the caller on the folder's volume; false when that cannot
// be asked.
bool GetFreeDiskSpace(const std::u16string& folder, uint64_t* bytes);
// From the file system of the path's volume: remote for network file
// systems, CD-ROM for disc file systems, RAM disk for memory ones, else
// fixed; no root when the path cannot be asked.
uint32_t GetPathDriveType(const std::u16string& path);
bool IsNetworkPath(const std::u16string& path);
bool IsOnIfsVolume(const std::u16string& path);  // false: no such volumes here
// 1 when nothing can be written into the folder, else 0.
int32_t IsFolderReadOnly(const std::u16string& folder);
// Deletes the folder with everything in it; symbolic links are removed as
// links, never followed. 1 when everything went, 0 when anything stayed.
int32_t DeleteFolderTree(const std::u16string& folder);
// Copies a file into the destination folder, or a folder with everything in
// it to a folder of its name inside the destination, replacing files there.
// Symbolic links and special files inside the tree are not copied, and no
// folder this copy made is copied again. 0, or the Win32 code of the first
// failure; 0 too for a missing source, which copies nothing.
uint32_t CopyFolderTree(const std::u16string& source, const std::u16string& destination);
