// TextInputSource: a document whose text is held in memory, handed to the
// indexer as an input source (a client's data source makes one per
// document). Every object counts itself among the live text sources when
// made and when destroyed; the count is kept under the engine lock and
// logged.
#pragma once

#include <cstdint>

#include "IMPORT/generic_sources.h"
#include "OBJECTS/dstring.h"

class TextInputSource : public GenericInputSource {
 public:
  TextInputSource();  // empty file information, no text
  ~TextInputSource() override;

  // The document text; its length becomes the size.
  void setText(const char* bytes, int32_t n);
  const DString& text() const { return text_; }
  FileInfo& info() { return mutableInfo(); }

  int32_t read(void* buffer, int32_t count) override;
  uint32_t getSize() const override { return static_cast<uint32_t>(text_.length()); }

  static int32_t countCreated();  // the new count
  static int32_t countDeleted();  // the new count
  static int32_t liveCount();

 private:
  DString text_{1024};
};
