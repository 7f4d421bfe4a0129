// Marks the functions that liblexcore.so exports; everything else is hidden.
// The public headers (this folder's lxh_*.h and the records they include)
// serve C and C++ callers: the records are plain data, and what only C++
// can express (zeroing constructors, helpers) is inline, so a caller links
// against the exports alone.
#pragma once

#define LXH_EXPORT __attribute__((visibility("default")))
#ifdef __cplusplus
#define LXH_EXTERN_C extern "C" LXH_EXPORT
#else
#define LXH_EXTERN_C extern LXH_EXPORT
#endif
