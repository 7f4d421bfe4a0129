// Bases of the documents and data sources that callers hand to the indexer.
// A GenericInputSource becomes an lxhInputSource, a GenericDataSource a
// DataSourceRecord; the records' callbacks reach the object only while it
// is alive and tagged, and their release callbacks delete it.
#pragma once

#include <cstdint>

#include "API/file_info.h"
#include "API/lxh_input_source.h"
#include "API/viewer_records.h"
#include "OBJECTS/dstring.h"

class GenericInputSource {
 public:
  static constexpr uint32_t kTag = 999;

  explicit GenericInputSource(const FileInfo* info);  // info copied when given
  virtual ~GenericInputSource();
  GenericInputSource(const GenericInputSource&) = delete;
  GenericInputSource& operator=(const GenericInputSource&) = delete;

  virtual int32_t seek(int32_t position) { return position_ = position; }
  virtual int32_t read(void* buffer, int32_t count) = 0;  // bytes read, or -1
  virtual uint32_t getSize() const = 0;                   // the document's size

  // Fills the record: name, size, dates, callbacks over this object, and
  // the display name (null when blank). The record's release deletes this.
  void makeInputSource(lxhInputSource* out);
  const FileInfo& fileInfo() const { return info_; }

 protected:
  int32_t position() const { return position_; }
  FileInfo& mutableInfo() { return info_; }

 private:
  static GenericInputSource* check(void* data);
  static int32_t seekThunk(void* data, int32_t position);
  static int32_t readThunk(void* data, void* buffer, int32_t count);
  static void releaseThunk(void* data);

  FileInfo info_;         // the document's information
  uint32_t tag_ = kTag;   // 999 while alive
  int32_t position_ = 0;  // set by seek
};

class GenericDataSource {
 public:
  static constexpr uint32_t kTag = 0x02020202;

  GenericDataSource();
  virtual ~GenericDataSource();
  GenericDataSource(const GenericDataSource&) = delete;
  GenericDataSource& operator=(const GenericDataSource&) = delete;

  // Fills out with the next document; -1 when there are no more.
  virtual int32_t getNextDoc(lxhInputSource* out) = 0;
  virtual int32_t rewind() = 0;  // -1 on failure

  // Zeroes the whole record, then fills data, callbacks and name.
  void makeDataSourceRecord(DataSourceRecord* out);
  DString& name() { return name_; }

 private:
  static GenericDataSource* check(void* data);
  static int32_t rewindThunk(void* data);
  static int32_t nextThunk(void* data, lxhInputSource* out);
  static void releaseThunk(void* data);

  uint32_t tag_ = kTag;  // 0x02020202 while alive
  DString name_;         // the data source's name
};
