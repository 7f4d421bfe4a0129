// The size of a wait box in text columns and lines.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct WaitBoxSize {
  int32_t columns = 0;  // width in text columns
  int32_t lines = 0;    // height in text lines

  // Copies both fields from another record.
  void assign(const WaitBoxSize& other) {
    columns = other.columns;
    lines = other.lines;
  }
};
#pragma pack(pop)

static_assert(sizeof(WaitBoxSize) == 8);
