// The registry of document formats. Each registration is a ViewerRecord;
// the table keeps them newest first, so a newer registration is scored
// first and wins ties. Filled at engine set-up, read without locks after.
#pragma once

#include <cstdint>

#include "API/viewer_info.h"
#include "IMPORT/import_settings.h"
#include "OBJECTS/array_v.h"
#include "OBJECTS/dir_search.h"
#include "OBJECTS/string_list.h"

class Alphabet;
class ImportBase;
class InputFromISource;
class lxhInputSourceReader;
struct ImportFileInfo;
struct lxhErrorHandler;

class ViewerTable;

class ViewerRecord {
 public:
  // A built-in format's recogniser that reads the job's settings.
  using SettingsRecognizeFn = uint16_t (*)(lxhInputSource* source, const ImportSettings& settings);

  // Copies info, parses its patterns, fills defaults. recognizeWith, when
  // given, recognises in place of info's recogniser.
  explicit ViewerRecord(const ViewerInfo& info, SettingsRecognizeFn recognizeWith = nullptr);
  ViewerRecord(const ViewerRecord&) = delete;
  ViewerRecord& operator=(const ViewerRecord&) = delete;

  // The record's score for the document, 1 to 32767, or 0 for no match.
  int recognize(lxhInputSourceReader* reader, InputFromISource* probe,
                const ImportSettings& settings = ImportSettings()) const;
  // The importer built through this record, or null.
  ImportBase* makeImporter(lxhInputSourceReader* reader, lxhErrorHandler* errors, Alphabet* alphabet) const;

  const ViewerInfo& info() const { return info_; }
  const StringList& patterns() const { return patterns_; }
  // Replaces the file-name patterns and their score (a user's file-type
  // entry).
  void setNamePatterns(const StringList& patterns, uint16_t score);
  ViewerRecord* next() const { return next_; }

 private:
  friend class ViewerTable;
  void* makeViewerHandle(MakeViewerParams* params) const;
  ImportBase* build(lxhInputSourceReader* reader, lxhErrorHandler* errors, Alphabet* alphabet) const;
  // The importer over a viewer handle (container or text stream); fills made
  // with the source's information, the viewer's display name and title, and
  // the document's type.
  ImportBase* buildOverViewer(lxhInputSourceReader* reader, MakeViewerParams* params, ImportFileInfo& made) const;

  ViewerInfo info_;                     // the registration, its namePatterns cleared
  SettingsRecognizeFn recognizeWith_;   // a built-in recogniser, or null
  StringList patterns_{20};             // the file-name patterns
  FilenameFilter filter_;               // the same patterns, for matching names
  ViewerRecord* next_ = nullptr;        // next older registration
  const ViewerTable* table_ = nullptr;  // the table holding it, once registered
};

class ViewerTable {
 public:
  ViewerTable();
  ~ViewerTable();  // frees every record
  ViewerTable(const ViewerTable&) = delete;
  ViewerTable& operator=(const ViewerTable&) = delete;

  // The engine's one table.
  static ViewerTable& instance();

  // Keeps a copy of info as the newest record; a nonzero type id also
  // points the id entry at it (replacing an earlier one).
  void registerViewer(const ViewerInfo& info, ViewerRecord::SettingsRecognizeFn recognizeWith = nullptr);
  // Newest record whose name equals name, case ignored; null when none.
  ViewerRecord* findViewer(const char* name) const;
  // The name registered under id; "Database Record" (232), "Eudora
  // Message" (237) or "" when no record has the id.
  const char* getTypeName(uint32_t typeId) const;
  // Hands services to every record's setEngineServices, newest first.
  void setEngineServices(EngineServices* services);
  // A new importer for the document, owned by the caller; null when no
  // format accepts it.
  ImportBase* makeImport(lxhInputSource* source, lxhErrorHandler* errors, Alphabet* alphabet,
                         const ImportSettings& settings = ImportSettings());

  ViewerRecord* first() const { return head_; }
  uint16_t count() const { return count_; }

 private:
  ViewerRecord* head_ = nullptr;             // newest registration
  uint16_t count_ = 0;                       // records in the list
  ArrayV<ViewerRecord*> byId_{32, 1, true};  // records by type id
  int32_t idSize_ = 0;                       // entries of byId_ in use
};
