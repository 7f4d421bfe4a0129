// The settings a job hands to the engine's lower layers, made from the
// engine's options and the services of the engine instance at the time the
// job starts. The options and the instance stay their owners: what a
// settings value points to lives as long as the instance.
#pragma once

#include "IMPORT/import_settings.h"
#include "INDEX/indexer_settings.h"
#include "SEARCH/search_settings.h"

namespace lx {

// Without an engine instance the settings have no data-source providers,
// text field table or stemming rules.
ImportSettings importSettings();
IndexerSettings indexerSettings();
SearchSettings searchSettings();

}  // namespace lx
