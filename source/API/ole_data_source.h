// OleDataSource: a client object that supplies the documents of an index
// job. Each GetNextDoc of the client that answers 0 gives one document
// (DocText, DocName, DocDisplayName, DocModifiedDate, DocCreatedDate,
// DocFields), handed to the indexer as a TextInputSource. Field pairs in
// DocFields ("name TAB value TAB ...") turn the document into the engine's
// markup with a "Data Item" type, so that the fields are indexed as fields.
#pragma once

#include <cstdint>

#include "API/dispatcher.h"
#include "IMPORT/generic_sources.h"

class OleDataSource : public GenericDataSource {
 public:
  explicit OleDataSource(lx::IDispatch* client);
  // Calls the client's CloseDataSource.
  ~OleDataSource() override;

  bool isValid() const { return dispatcher_.isValid(); }
  const char* clientName() const { return name_; }
  const char* namePrefix() const { return namePrefix_; }

  int32_t getNextDoc(lxhInputSource* out) override;
  int32_t rewind() override;

 private:
  char name_[512] = {};
  char namePrefix_[512] = {};
  Dispatcher dispatcher_;
};
