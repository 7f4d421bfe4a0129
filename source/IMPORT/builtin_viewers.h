// The engine's own document formats, registered at set-up before any
// external viewer module. The table walks its records newest first, so the
// order here decides which record is scored first and wins a tie.
#pragma once

// Registers the built-in formats in their fixed order and logs the time.
void registerBuiltInViewers();
