// The settings of one job's document import, made from the engine's options
// when the job starts and handed to what opens its documents (ImportFile,
// and through it the format registry, the importers and the word reader).
#pragma once

#include <cstdint>

class DataSourceList;

struct ImportSettings {
  // The defaults are the options' values before any are read.
  int16_t binaryFiles = 0;                // 1: binary documents are filtered; 3: opened as skipped
  int32_t titleSize = 0;                  // characters a document's title is read to; below 1: 79
  int16_t hyphens = 0;                    // 4: a hyphenated word also gives its parts
  bool suppressFields = false;            // no field-encoded words
  DataSourceList* dataSources = nullptr;  // the engine's providers of names with "://"; not owned
};
