// What the lxhvb exports keep and how their records' VARIANTs meet the
// automation layer's.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "API/lxh_job_records.h"
#include "API/lxh_vb_api.h"
#include "OBJECTS/string_list.h"
#include "platform/ole_variant.h"

class CSearchResults;

static_assert(sizeof(VbVariant) == sizeof(lx::VARIANT), "one VARIANT layout");

// The same 16 bytes in the other type (no reference taken or given).
inline lx::VARIANT fromVbVariant(const VbVariant& v) {
  lx::VARIANT out;
  std::memcpy(static_cast<void*>(&out), &v, sizeof out);
  return out;
}
inline VbVariant toVbVariant(const lx::VARIANT& v) {
  VbVariant out;
  std::memcpy(static_cast<void*>(&out), &v, sizeof out);
  return out;
}

// A client's status handler as the lxhvb exports take it: a VT_DISPATCH
// VARIANT holding a reference of its own (given back at the end), or none.
class VbHandlerVariant {
 public:
  explicit VbHandlerVariant(lx::IDispatch* handler)
      : held_(lx::variantOfDispatch(handler)), record_(toVbVariant(held_)), set_(handler != nullptr) {}
  ~VbHandlerVariant() { lx::VariantClear(&held_); }
  VbHandlerVariant(const VbHandlerVariant&) = delete;
  VbHandlerVariant& operator=(const VbHandlerVariant&) = delete;
  const VbVariant* get() const { return set_ ? &record_ : nullptr; }

 private:
  lx::VARIANT held_;
  VbVariant record_;
  bool set_;
};

// The process-global handler object of lxhvbInit with a message handler,
// or null.
struct VbMessageHandler;
VbMessageHandler* vbMessageHandler();

// Words of a text at blanks, a double quote grouping words with blanks.
struct VbWordList {
  explicit VbWordList(const char* text);
  const char* set() const { return list.count() > 0 ? list.text() : nullptr; }
  StringList list;
};

// The engine's record of a Visual Basic job with the storage its texts and
// lists point to, so that it outlives the Visual Basic record.
struct VbEngineIndexJob {
  lxhIndexJob job;
  std::unique_ptr<VbWordList> include, exclude, stored;
};
struct VbEngineSearchJob {
  lxhSearchJob job;
  std::string request;  // request2 points here
  std::unique_ptr<VbWordList> include, exclude, indexes;
  std::unique_ptr<RetrievedFileTableOwner> table;
};

// The most documents a Visual Basic search keeps.
constexpr int32_t kVbMostFilesToRetrieve = 8192;

// The conversions of lxhvbIndex and lxhvbSearch (no status handler, no data
// source). False when a path does not fit, the error in the record's list.
// The search's MaxFilesToRetrieve is written back as the engine gets it:
// 256 for results in memory when 0, else held to 5..8192.
bool toEngineIndexJob(const VbIndexJob& vb, VbEngineIndexJob& out);
bool toEngineSearchJob(VbSearchJob& vb, VbEngineSearchJob& out);
// Runs a converted search into set (a result set kept in memory) or, without
// one, through lxhsDoSearchJob; the job's result.
int32_t runEngineSearch(lxhSearchJob& job, CSearchResults* set);
