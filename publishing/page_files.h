// File operations of page generation: existence and read-only tests that
// do not follow links, plain copies, and pages read as text in their own
// encoding.
#pragma once

#include <string>
#include <vector>

bool FileExists(const std::u16string& path);  // any entry, links included
// An existing entry without any write permission bit.
bool IsReadOnly(const std::u16string& path);
// Copies a regular file over target (created when missing, never through
// a link at target). False on failure, with nothing of it left when the
// target was new.
bool CopyFileReplacing(const std::u16string& source, const std::u16string& target);
// A page as text: UTF-16LE after the byte-order mark FF FE (then *utf16 is
// set), else in codePage.
bool ReadPageText(const std::u16string& path, int32_t codePage, std::u16string* text, bool* utf16);
// Lines of a text read as a text file: split at line feeds, a carriage
// return before one dropped, no empty line after a final line feed.
std::vector<std::u16string> SplitLines(const std::u16string& text);
