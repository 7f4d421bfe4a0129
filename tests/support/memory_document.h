// An importer over bytes held in memory, checked and rewound as the
// registry leaves it, with its lines as plain text. Header only: include it
// from test programs that link the engine.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/input_from_isource.h"
#include "IMPORT/input_source_ex.h"
#include "support/document_text.h"

namespace lxtest {

template <typename Importer>
class MemoryDocument {
 public:
  // Importer is made over the bytes with the arguments after its input.
  template <typename... Args>
  explicit MemoryDocument(const std::string& bytes, Args... args) {
    if (!bytes.empty())
      std::memcpy(source_.setMemoryText(static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    importer_ = std::make_unique<Importer>(new InputFromISource(source_.record()), args...);
    header_ = importer_->checkHeader();
    if (header_ == 0) importer_->rewind();
  }
  Importer& importer() { return *importer_; }
  int header() const { return header_; }

  // The lines' text, trimmed, blank lines left out.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    while (importer_->readNextBlock() != -1) {
      const std::string s = trimmedText(importer_->format().line());
      if (!s.empty()) out.push_back(s);
    }
    return out;
  }
  // The same, each followed by a line feed.
  std::string text() {
    std::string out;
    for (const std::string& l : lines()) out += l + "\n";
    return out;
  }

 private:
  InputSourceEx source_;
  std::unique_ptr<Importer> importer_;
  int header_ = -1;
};

}  // namespace lxtest
