// ImportFileException: what a format reader throws when a document cannot
// be read at all (damaged, encrypted, a fatal archive error). It passes
// through ImportFile to the job reading the document, which reports that
// document as unreadable and goes on with the next one.
#pragma once

#include <cstdio>
#include <exception>

class ImportFileException : public std::exception {
 public:
  // Both texts are cut to their fields (255 and 511 characters).
  ImportFileException(const char* fileName, const char* message) {
    std::snprintf(fileName_, sizeof fileName_, "%s", fileName ? fileName : "");
    std::snprintf(message_, sizeof message_, "%s", message ? message : "");
  }

  const char* fileName() const { return fileName_; }
  const char* message() const { return message_; }
  const char* what() const noexcept override { return message_; }

 private:
  char fileName_[256];
  char message_[512];
};
