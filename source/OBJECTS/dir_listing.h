// Listings of a folder's files for the debug log.
#pragma once

class DString;

// Appends a listing of the files of directory matching pattern ("*.*" when
// blank). With probe, each file is opened for reading and for writing and the
// result is shown.
void listDirectory(DString& out, const char* title, const char* directory, const char* pattern, bool probe);
// The same listing, written to the debug log as one text.
void logListing(const char* title, const char* directory, const char* pattern, bool probe);
void logDirectoryListing(const char* directory);
// Null arguments take the engine's home or work folder.
void logHomeAndWorkDirectories(const char* home, const char* work);
