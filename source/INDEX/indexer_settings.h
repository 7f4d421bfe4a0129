// The settings of one index job, made from the engine's options when the job
// starts: what the indexer, the index it creates and the import of its
// documents take from them.
#pragma once

#include <cstdint>
#include <string>

#include "IMPORT/import_settings.h"

class TextFieldTable;

struct IndexerSettings {
  // The defaults are the options' values before any are read.
  int32_t maxWordLength = 32;                  // words are cut to this many characters
  bool indexNumbers = false;                   // a number is also stored as its integer word
  int32_t titleSize = 0;                       // stored titles are cut to this; 0: not cut
  int32_t maxStoredFieldSize = 0;              // characters of a stored field's text; 0: 128
  std::string noiseListName;                   // the master noise list of a new index; "": the default
  const TextFieldTable* textFields = nullptr;  // the engine's text field table, or none; not owned
  ImportSettings import;                       // how the documents are read
};
