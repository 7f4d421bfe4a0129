/*
 * Clears a found-document record and copies one into another within both stored sizes, so a
 * shorter record is not overrun.
 */
#include "API/lxh_search_notification_item.h"

#include <cstring>

lxhSearchNotificationItem::lxhSearchNotificationItem() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  structSize = sizeof(*this);
}

void lxhSearchNotificationItem::copy(const lxhSearchNotificationItem& other) {
  if (&other == this) return;
  // The memcpy below overwrites structSize, so it is put back afterwards.
  const int32_t keep = structSize;
  int32_t n = other.structSize < structSize ? other.structSize : structSize;
  if (n > static_cast<int32_t>(sizeof(*this))) n = sizeof(*this);
  if (n > 0) std::memcpy(static_cast<void*>(this), &other, static_cast<size_t>(n));
  structSize = keep;
}
