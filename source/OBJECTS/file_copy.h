// Copying and moving files, with a check of the free space on the target's
// volume. Copying a file onto itself (under any spelling) is refused.
#pragma once

#include <cstdint>

class AbortChecker;
class WaitBox;

// 0 done; -1 source not readable, or stopped by the box or the abort
// checker; -2 target not writable, not enough space, or a write failed.
// A failed or stopped copy removes the target it made.
int copyFile(const char* target, const char* source, WaitBox* box, const char* displayName, AbortChecker* abort);
// Logs the copy; equal names are done at once (0). The display name
// defaults to the source.
int copyFileLogged(const char* target, const char* source, WaitBox* box = nullptr, const char* displayName = nullptr);
int copyFileWithAbort(const char* target, const char* source, AbortChecker* abort);

// Moves source to target (a file, or a folder to move it into). On one file
// system an atomic rename that replaces the target; across file systems a
// copy, after which the source is removed. With keepTarget an existing
// target is only replaced once the copy is complete. 0 or -1.
int moveFile(const char* target, const char* source, bool keepTarget);
