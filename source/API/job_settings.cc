/*
 * Fills a fresh settings struct from the shared options on every call and, when an engine instance
 * exists, adds that instance's tables to it. The index and search builders both embed what
 * importSettings returns, so files are parsed under the same options in either kind of job. No
 * lock is taken while the options are read.
 */
#include "API/job_settings.h"

#include "API/lexhound_instance.h"
#include "API/user_options.h"

namespace lx {

ImportSettings importSettings() {
  const UserOptions& options = userOptions();
  ImportSettings s;
  s.binaryFiles = options.binaryFiles;
  s.titleSize = options.titleSize;
  s.hyphens = options.hyphens;
  s.suppressFields = options.suppressFields;
  if (LexhoundInstance* engine = LexhoundInstance::current()) s.dataSources = &engine->getDataSourceList();
  return s;
}

IndexerSettings indexerSettings() {
  const UserOptions& options = userOptions();
  IndexerSettings s;
  s.maxWordLength = options.indexedWordLength();
  s.indexNumbers = options.indexNumbers;
  s.titleSize = options.titleSize;
  s.maxStoredFieldSize = options.maxStoredFieldSize;
  s.noiseListName = options.noiseListName.text();
  // The first call reads FIELDS.DAT, so the first job to get here may wait for a file.
  if (LexhoundInstance* engine = LexhoundInstance::current()) s.textFields = engine->getTextFieldTable();
  s.import = importSettings();
  return s;
}

SearchSettings searchSettings() {
  UserOptions& options = userOptions();
  SearchSettings s;
  s.searchLimit = options.searchOptions.searchLimit;
  s.maxWordsToRetrieve = options.searchOptions.maxWordsToRetrieve;
  s.indexedWordLength = options.indexedWordLength();
  s.connectors = options.connectors.text();
  if (LexhoundInstance* engine = LexhoundInstance::current()) s.stemmingRules = engine->getStemmingRules();
  // The address of the shared counter, not a copy of it: this is why options is a non-const
  // reference here.
  s.resultsCounter = &options.searchOptions.resultsCount;
  s.resultsToKeep = options.searchOptions.resultsToKeep;
  s.caseSensitive = options.searchOptions.caseSensitive;
  s.accentSensitive = options.searchOptions.accentSensitive;
  if (LexhoundInstance* engine = LexhoundInstance::current()) s.textFields = engine->getTextFieldTable();
  s.import = importSettings();
  return s;
}

}  // namespace lx
