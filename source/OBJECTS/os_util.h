// What the engine asks of the operating system: files and folders, free
// space, probes of caller memory, pauses. Functions return 0 or -1 and log
// the system's answer; none throws.
#pragma once

#include <cstdint>

class DString;

// The engine's memory budget for work buffers (record sorters, index merge).
constexpr int32_t kAvailableMemory = 2000000;
inline int32_t availableMemory() { return kAvailableMemory; }

// Files and folders.
int changeDirectory(const char* path);                // 0 or -1
int getCurrentDirectory(char* buffer, int32_t size);  // 0 or -1
int renameFile(const char* oldName, const char* newName);
int removeFile(const char* path);
int createDirectory(const char* path);
// Creates every missing folder of the path; 0 when it is a folder afterwards.
int createDirectoryPath(const char* path);
// Refuses a folder that still holds a file (hidden ones included).
int removeDirectory(const char* path);
bool isDirectory(const char* path);
// Opens (creating) the file and sets its modified time to now.
int touchFile(const char* path);
// Size of an existing file, -1 when there is none.
int32_t fileSize(const char* path);
// The folder for temporary files, ending in '/'.
void getTempPath(DString& out);

// Free space of the volume holding path, in KB; -1 when unknown. Logged.
int32_t freeDiskSpaceKB(const char* path);
// The same in bytes, capped at 2000000000 above 2000000 KB; -1 when unknown.
int32_t freeDiskSpaceBytes(const char* path);

// Appends whether the file opens for reading and what volume holds it.
void accessReport(DString& out, const char* path);

// Probes of memory handed in by callers: true when it cannot be used.
bool isBadString(const char* text);  // up to 512 characters
bool isBadStringPtr(const char* text, int32_t n);
bool isBadWritePtr(void* p, int32_t size);
bool isBadReadPtr(const void* p, int32_t size);
bool isBadCodePtr(const void* fn);
// A string set (texts end to end, ended by an empty text) that cannot be
// read to its end. A null set is good.
bool isBadStringSet(const char* set);

void sleepMilliseconds(int32_t n);

// Window commands of the script runner. The engine has no window of its own,
// so they change nothing.
void maximizeMainWindow();
void minimizeMainWindow();
void showMainWindow();
void hideMainWindow();
