// What the lxhvb exports keep and how their records' VARIANTs meet the
// automation layer's.
#pragma once

#include <cstring>

#include "API/lxh_vb_api.h"
#include "platform/ole_variant.h"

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

// The process-global handler object of lxhvbInit with a message handler,
// or null.
struct VbMessageHandler;
VbMessageHandler* vbMessageHandler();
