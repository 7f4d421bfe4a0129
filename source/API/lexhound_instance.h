// The engine instance: the one object that lives from the first successful
// initialisation to the last shutdown. Its set-up object fixes the home and
// private folders, loads the options, the alphabet and the tables, and locks
// the private folder; the instance keeps the engine services record handed
// to document parsers and the services made on first use.
//
// Steps of the set-up that belong to parts of the engine built elsewhere
// (character map, built-in parsers, file-type patterns) run through
// lx::SetupHooks;
// each part installs its hook when it is linked in.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "API/engine_services.h"
#include "API/file_type_table.h"
#include "API/lxh_init_info.h"
#include "API/lxh_job_records.h"
#include "IMPORT/alphabet.h"
#include "IMPORT/data_source_list.h"
#include "IMPORT/file_splitting_rules.h"
#include "INDEX/text_field_table.h"
#include "IO/lock_file.h"
#include "OBJECTS/path_name.h"
#include "SEARCH/macro_table.h"
#include "SEARCH/stemming_rules.h"
#include "SEARCH/user_thesaurus.h"
#include "SEARCH/word_net.h"

namespace lx {

struct SetupHooks {
  void (*loadCharacterMap)() = nullptr;  // WPCHARS.DAT, private then home, else defaults
  void (*registerBuiltInViewers)() = nullptr;
  FileTypeTable::PatternReceiver applyFileTypePatterns = nullptr;  // patterns and rank 50
  void (*releaseSetup)() = nullptr;                                // frees the character map
};

SetupHooks& setupHooks();

// A service made on first use: made once even when several threads ask at
// the same time; a failed make (null) is remembered and not tried again.
template <typename T>
class OnceOnly {
 public:
  template <typename Make>
  T* get(Make make) {
    std::call_once(once_, [&] { value_.reset(make()); });
    return value_.get();
  }
  T* peek() const { return value_.get(); }
  void reset() { value_.reset(); }  // only while no thread asks

 private:
  std::once_flag once_;
  std::unique_ptr<T> value_;
};

// Deletes "~LX*.TMP", "TMP*.TIF" and "RFLT*.DAT" in folder (not the
// private folder's lock file), leaving sub-folders and links to folders
// alone.
void deleteTemps(const char* folder);

}  // namespace lx

class LexhoundSetup {
 public:
  explicit LexhoundSetup(const lxhInitInfo& info);
  ~LexhoundSetup();  // releases the lock (deleting its file) and the tables
  LexhoundSetup(const LexhoundSetup&) = delete;
  LexhoundSetup& operator=(const LexhoundSetup&) = delete;

  // Locks the private folder: 0, or the posted error's answer (negative).
  int checkWorkDir();
  // Reads an alphabet file into the engine's default alphabet (below).
  int setAlphabet(const char* path, bool quiet);
  void initIndexLibrary();

  const char* homeDir() const { return homeDir_.text(); }
  const char* privateDir() const { return privateDir_.text(); }
  const char* messageFile() const { return messageFile_.text(); }
  // The private folder was named by the caller or by LXHDIR (not taken
  // from the home folder): it is the engine's own and is locked.
  bool ownsPrivateDir() const { return privateDirGiven_; }
  int32_t errorCode() const { return errorCode_; }
  Alphabet* alphabet() const { return alphabet_; }

 private:
  int32_t errorCode_ = 0;
  Alphabet* alphabet_ = nullptr;  // the engine's default alphabet once one is set
  PathName homeDir_;
  PathName privateDir_;
  PathName messageFile_;
  bool privateDirGiven_ = false;
  std::unique_ptr<MacroTable> macros_;  // the current macro table while the set-up lives
  LockFile lock_;
};

class LexhoundInstance {
 public:
  explicit LexhoundInstance(const lxhInitInfo& info);
  ~LexhoundInstance();
  LexhoundInstance(const LexhoundInstance&) = delete;
  LexhoundInstance& operator=(const LexhoundInstance&) = delete;

  // The instance while one exists, else null.
  static LexhoundInstance* current();

  LexhoundSetup& setup() { return *setup_; }
  int lockWorkDir() { return setup_->checkWorkDir(); }
  // Reads the rules named by the option stemmerName (private folder first,
  // else home folder) in place of the rules in force. 0 or -1 (then there
  // are none).
  int readStemmingRules(const char* fileName);
  // The rules in force, for stemmed search terms; a caller keeps them as
  // long as it holds them, also when they are read again meanwhile.
  std::shared_ptr<const StemmingRules> getStemmingRules();
  // The text field table, read on first use from FIELDS.DAT (the private
  // folder when the file is there, else the home folder).
  TextFieldTable* getTextFieldTable();
  // The user thesaurus, read on first use from THESAUR.DAT (the private
  // folder, else the home folder; empty when neither reads).
  UserThesaurus* getUserThesaurus();
  // WordNet, opened on first use from the "WordNet" folder of the home
  // folder, else of the private folder; null when it could not be opened
  // (not tried again).
  WordNet* getWordNet();
  // Reads an alphabet file into the default alphabet and refreshes the
  // parsers' engine services; -1 when the file could not be read.
  int setAlphabet(const char* fileName, bool quiet);
  void refreshEngineServices();

  EngineServices& services() { return services_; }
  // The data-source providers registered by external modules.
  DataSourceList& getDataSourceList() { return dataSources_; }
  // The file-splitting rules, read on first use from "fileseg.dat" (the
  // private folder's, else the home folder's); empty when there is none.
  FileSplittingRules& getFileSplittingRules();
  void setScriptOutput(lxhScriptOutputFn fn, void* data) {
    scriptOutputFn_ = fn;
    scriptOutputData_ = data;
  }
  lxhScriptOutputFn scriptOutputFn() const { return scriptOutputFn_; }
  void* scriptOutputData() const { return scriptOutputData_; }

 private:
  std::unique_ptr<LexhoundSetup> setup_;
  lx::OnceOnly<TextFieldTable> fieldTable_;
  lx::OnceOnly<FileSplittingRules> splittingRules_;
  lx::OnceOnly<UserThesaurus> userThesaurus_;
  lx::OnceOnly<WordNet> wordNet_;
  lxhAlphabet alphabet_;
  EngineServices services_;
  DataSourceList dataSources_;
  std::shared_ptr<const StemmingRules> stemmingRules_;  // guarded by stemmingLock_
  std::mutex stemmingLock_;                             // re-reading replaces the rules while searches may take them
  lxhScriptOutputFn scriptOutputFn_ = nullptr;
  void* scriptOutputData_ = nullptr;
};

// The table of export addresses handed to parsers (filled by the C
// interface when the instance is built).
ApiFunctionTable& apiFunctionTable();
