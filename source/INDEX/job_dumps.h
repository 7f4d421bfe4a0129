// Texts of job records for the debug log: what a caller asked for, field by
// field. Texts and string sets that cannot be read are left out.
#pragma once

#include "OBJECTS/dstring.h"

struct lxhFileSpec;
struct lxhIndexJob;
struct lxhSearchJob;

// Each line indented by eight blanks: folders, folder-list file (with its
// lines), file list, include and exclude patterns.
void dumpFileSpec(DString& out, const lxhFileSpec& spec);
// Actions, folder, name, removal list, data source, options and the files
// to index.
void dumpIndexJob(DString& out, const lxhIndexJob& job);
// Request, outputs, flags, callbacks, actions and the indexes to search,
// numbers in hexadecimal.
void dumpSearchJob(DString& out, const lxhSearchJob& job);
