// The small shell commands of the script runner:
//
//   touch FILE            create FILE or set its modified time to now
//   del FILE              delete FILE
//   copy SOURCE TARGET    copy a file
//   echo TEXT > FILE      write TEXT and a line feed to FILE (">>" appends)
//   comp FIRST SECOND > FILE   compare two text files, report into FILE
//   set NAME=VALUE        set an environment variable (upper-cased)
//
// Command words are whole words, compared without regard to case.
#pragma once

// Null when the command completed, else a constant error text: "Unknown
// command", "Unable to access file", "Unable to write file" or "Command not
// supported" (the request to log the user off is never carried out).
const char* runShellCommand(const char* commandLine);

// Writes "Files are identical\n" or "Files differ\n" and the first pair of
// differing lines into output (appended when append is set). A file that
// ends before the other differs from it.
void compareFiles(const char* first, const char* second, const char* output, bool append);
