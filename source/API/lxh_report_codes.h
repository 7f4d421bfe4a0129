// The codes of the messages a job sends to its report callback
// (ReportMessage.code). Only the answer to lxhReportAbortQuery counts: 0 go
// on, -1 stop and keep what is done, -2 stop at once.
#pragma once

enum lxhReportCode {
  lxhReportAbortQuery = 1001,  // may the job go on?
  lxhReportJobEnd = 1003,      // the last message of every job

  lxhReportSearchBegin = 2001,  // word 4: the search-job record
  lxhReportSearchEnd = 2002,    // every index and file has been searched
  lxhReportSearching = 2003,    // an index (word 3 its name) or a file is searched next
  lxhReportFound = 2004,        // a document was found; word 1 its hit count

  lxhReportIndexBegin = 3001,  // word 4 of every index message: the progress record
  lxhReportIndexEnd = 3002,    // add or compress ended without failure
  lxhReportIndexCreated = 3003,
  lxhReportFilesListed = 3004,   // files listed, checked or removed
  lxhReportFileBegin = 3007,     // a file or container item begins
  lxhReportFileProgress = 3008,  // a file is being read
  lxhReportFileDone = 3009,      // a document was stored
  lxhReportFileFailed = 3010,    // a file could not be accessed
  lxhReportFileBinary = 3011,    // a binary file was skipped
  lxhReportMergeProgress = 3012,
  lxhReportCompressProgress = 3013,
  lxhReportFileEncrypted = 3014,  // an encrypted item was skipped

  lxhReportTrackWriting = 4003,  // a sorted track of words is about to be written
  lxhReportTrackWritten = 4004,
};
