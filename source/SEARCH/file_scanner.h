// FileScanner: a search of the files themselves, without an index. The files
// that the job's filesToSearch selects are listed in a work file, opened one
// by one (container items in turn), their words matched against the terms
// of the search tree and each document evaluated as an indexed one is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IMPORT/alphabet.h"
#include "IMPORT/import_settings.h"
#include "INDEX/field_name_table.h"
#include "IO/cite_table.h"
#include "SEARCH/word_matcher.h"
#include "SEARCH/word_prefix_matcher.h"

class ImportFile;
class RetrDocInfo;
class SearchNode;
class SearchTree;
class Searcher;
class StemmingRules;
class TextFieldTable;
struct ContainerItemInfo;
struct lxhSearchJob;

class FileScanner {
 public:
  // What the scan takes from the engine.
  struct Settings {
    const Alphabet* alphabet = nullptr;      // the default alphabet
    const TextFieldTable* fields = nullptr;  // the text-field table; may be null
    bool caseSensitive = false;
    bool accentSensitive = false;
    const StemmingRules* stemmingRules = nullptr;  // for stemmed terms; none: no stemming
    int32_t indexedWordLength = 32;                // the length the indexer cut words to
    ImportSettings import;
  };

  // The tree is the job's request parsed with the default alphabet.
  FileScanner(Searcher* searcher, SearchTree& tree, lxhSearchJob* job, const Settings& settings);
  ~FileScanner();
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;

  bool ready() const { return ready_; }
  // 0, or -1 when nothing was listed, the list could not be read or the job
  // was stopped.
  int run();
  // The files listed into the work file; -1 when it cannot be written.
  int32_t listFiles();
  void scanFile(const char* path);
  // false when the job is to stop.
  bool scanDocument(RetrDocInfo& record, ImportFile& file);
  const std::string& listFileName() const { return listFile_; }

 private:
  static int32_t itemCallback(void* self, ImportFile* file, ContainerItemInfo* item);
  void matchWord(const char* word, int term, int32_t position);
  void addEdgeWords(int32_t lastPosition);
  void testFileConditions(SearchNode* node, const RetrDocInfo& record);
  bool pollNow();  // an abort poll that asks the caller: true to stop
  void removeListFile();

  bool ready_ = false;
  std::unique_ptr<ImportFile> import_;
  std::string listFile_;
  lxhSearchJob* job_;
  CiteTable hits_;
  WordPrefixMatcher prefixes_;
  std::vector<uint8_t> skip_;  // 1: the term has no text
  SearchNode* const* terms_;
  std::vector<std::unique_ptr<WordMatcher>> matchers_;
  SearchNode* root_;
  Searcher* searcher_;
  int32_t termCount_;
  bool needsPositions_;
  Alphabet alphabet_;
  const TextFieldTable* fieldTable_;
  FieldNameTable fieldNames_;  // the scan's field numbers, the terms' first
  bool stopped_ = false;       // a poll said stop
};
