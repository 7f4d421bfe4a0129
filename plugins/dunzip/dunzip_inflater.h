// Inside the unzip module: how an extraction reads a member's data. Stored
// and deflated members of moderate size are read whole and inflated at once;
// others stream through libzip. Tests run both on the same members.
#pragma once

#include "dunzip_api.h"

enum class DunzipInflater {
  kBySize,   // whole up to the module's limit, else streamed
  kWhole,    // whole for every stored or deflated member
  kStreamed  // always through libzip's reader
};

// dunzip() with the way its extractions read members chosen; readWhole (may
// be null) tells whether an extraction's member came out of the whole read.
int32_t dunzipWith(DunzipCommand* command, DunzipInflater inflater, bool* readWhole);
