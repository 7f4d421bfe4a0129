// ZIP archives as containers, read through the unzip module (DynaZip).
// ZipCommand is the module's command block for one open archive; ZipFile is
// the viewer handle of an open archive, whose items it lists, looks up and
// extracts. Results of the module pass through one check: the codes of a
// damaged archive throw ImportFileException, the others answer -1.
//
// Item names stay as the archive stores them (CP437 bytes, '/' between
// folders) as the item's name inside the container, so that a path names
// the stored item; the name shown is converted to Windows-1252.
#pragma once

#include <cstdint>

#include "API/file_info.h"
#include "API/lxh_input_source.h"
#include "IMPORT/dyna_zip.h"
#include "IMPORT/generic_viewer.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/xstring.h"

class ViewerTable;

namespace lx {
// The text of a module or engine result code ("Zip error code %d" for an
// unknown one), and whether the code ends the archive's import.
void zipErrorText(int32_t code, XString& out);
bool zipErrorThrows(int32_t code);
}  // namespace lx

class ZipCommand {
 public:
  static constexpr uint32_t kTag = 0x10101010;
  static constexpr int32_t kItemNotFound = 101;  // the engine's own code of a failed search

  ZipCommand(const DynaZip& zip, const char* archive);
  ~ZipCommand();  // has the module let go of the archive
  ZipCommand(const ZipCommand&) = delete;
  ZipCommand& operator=(const ZipCommand&) = delete;

  // Runs one operation: the module's result. On 0, a wanted item record is
  // copied into record.
  int32_t run(int32_t function, DunzipItem* record = nullptr);

  DunzipCommand block;   // the module's command block
  DunzipItem area;       // the module writes the item record here
  PathName destination;  // the file an extraction writes
  int32_t count = -1;    // cached item count, -1 until counted

 private:
  static int32_t messageProc(int32_t code, int32_t itemIndex, const char* text);
  static int32_t renameProc(char* name, void* data);

  uint32_t tag_ = kTag;  // checked by the rename callback
  PathName archive_;     // the archive's path, behind block.zipFile
  PathName folder_;      // behind block.destination
  const DynaZip& zip_;
};

class ZipFile : public GenericContainer {
 public:
  // source may be null (a ZipFile for tests); zip runs the operations.
  ZipFile(lxhInputSource* source, const DynaZip& zip);
  ~ZipFile() override;

  // Opens the archive and counts its items: 0, -1 or a thrown
  // ImportFileException.
  int open(const char* archive);
  void close();

  int32_t getCount() override { return count_; }
  int32_t getFirst(ContainerItemInfo* info) override;
  int32_t getNext(ContainerItemInfo* info) override;
  int32_t getInfoByName(const char* name, ContainerItemInfo* info) override;
  int32_t getInfoByIndex(uint32_t index, ContainerItemInfo* info) override;
  int32_t extractToFile(ContainerItemInfo* info, const char* fileName) override { return extract(info, fileName); }
  int32_t extractToMem(ContainerItemInfo*, void*, uint32_t) override { return -1; }
  // Writes the item into exactly destination, dated as the item: 0 or -1.
  int32_t extract(ContainerItemInfo* info, const char* destination);

  int32_t lastError() const { return error_; }
  const char* errorText() const { return errorText_.text(); }

  // The registration record's functions (the GenericContainer thunks with
  // its own makeViewer and no extraction to memory).
  static void fillViewerInfo(ViewerInfo* info);

 private:
  bool isOpen();
  // Sets the error code and text and logs every code but 0; throws for the
  // codes of a damaged archive. 0 for 0, else -1.
  int32_t check(int32_t code);
  int32_t runChecked(int32_t function, bool wantRecord);
  void convert(ContainerItemInfo* info) const;

  const DynaZip& zip_;
  int32_t count_ = 0;              // items; -1 after close
  int32_t next_ = 0;               // the item getNext gives
  int32_t error_ = 0;              // last result code
  XString errorText_{512};         // its text
  PathName archive_;               // the archive's path
  ZipCommand* command_ = nullptr;  // owned while open
  DunzipItem record_;              // the last item record
};

// The ZIP format's registration: made once, and only when the unzip module
// loads.
class ZipRegistration {
 public:
  ZipRegistration(DynaZip& zip, ViewerTable& table) : zip_(zip), table_(table) {}
  // The engine's, over DynaZip::instance() and the engine's viewer table.
  static ZipRegistration& instance();

  // Loads the module (home folder, then libraryFolder) and registers "ZIP
  // Archive" when it is ready; logs what happened. Once registered, only logs.
  void registerZip(const char* homeFolder, const char* libraryFolder);
  bool isRegistered() const { return registered_; }

 private:
  DynaZip& zip_;
  ViewerTable& table_;
  bool registered_ = false;
};
