// Marks the functions that liblexcore.so exports; everything else is hidden.
#pragma once

#define LXH_EXPORT __attribute__((visibility("default")))
#define LXH_EXTERN_C extern "C" LXH_EXPORT
