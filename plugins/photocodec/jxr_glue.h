// The codec's glue interface, included in one place: its headers define
// min and max as macros, which must not leak into the C++ library.
#pragma once

#include <JXRGlue.h>

#undef min
#undef max
