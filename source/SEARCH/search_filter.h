// The file filter of a search: name patterns to take and to skip, size and
// date limits as the user typed them. The options keep the last one; the
// script commands fill a search job's.
#pragma once

#include <cstdint>

struct SearchFilter {
  char nameMatch[512] = {};
  char nameNotMatch[512] = {};
  char sizeGreaterThan[32] = {};
  char sizeLessThan[32] = {};
  char dateAfter[32] = {};
  char dateBefore[32] = {};
  int32_t dateUnits = 0;
  int32_t dateDelta = 0;
};
