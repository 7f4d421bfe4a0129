// The settings of one search, made from the engine's options when the job
// starts (the search limit when its searcher is made) and handed to the
// searcher, which hands them on to the index search and the results writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IMPORT/import_settings.h"

class StemmingRules;
class TextFieldTable;

struct SearchSettings {
  // The defaults are the options' values before any are read.
  int32_t searchLimit = 0;                             // documents found before the caller is asked on; 0: none
  int32_t maxWordsToRetrieve = 0;                      // index words one request may look up
  int32_t indexedWordLength = 32;                      // the length the indexer cut words to
  std::string connectors;                              // the user's connector words; "": the built-in ones
  std::shared_ptr<const StemmingRules> stemmingRules;  // for stemmed terms; none: no stemming
  int16_t* resultsCounter = nullptr;                   // the rotating number of results files; not owned
  int16_t resultsToKeep = 0;                           // results files kept in that rotation
  // For files searched without an index.
  bool caseSensitive = false;
  bool accentSensitive = false;
  const TextFieldTable* textFields = nullptr;  // the instance's; may be null
  ImportSettings import;
};
