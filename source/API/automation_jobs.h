// The automation server's two job objects, made for Server.NewIndexJob and
// Server.NewSearchJob: each with one reference for the caller, null when
// memory is short.
#pragma once

#include "platform/com_base.h"

namespace lx {

IDispatch* newIndexJob();
IDispatch* newSearchJob();

}  // namespace lx
