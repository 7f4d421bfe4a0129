// The engine's own document formats, registered at set-up before any
// external viewer module. The table walks its records newest first, so the
// order here decides which record is scored first and wins a tie.
#pragma once

#include "IMPORT/file_splitting_rules.h"

// What the engine hands the registrations that depend on its set-up.
struct BuiltInViewerSettings {
  const char* homeFolder = "";                        // looked in first for the unzip module
  const char* libraryFolder = "";                     // the engine library's folder, looked in next
  lx::SplittingRulesSource splittingRules = nullptr;  // the rules in force
};

// Registers the built-in formats in their fixed order and logs the time.
// The ZIP format is registered only when the unzip module loads; the text
// splitter takes its patterns from the rules in force at this call.
void registerBuiltInViewers(const BuiltInViewerSettings& settings = {});
