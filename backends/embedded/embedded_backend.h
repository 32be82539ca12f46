#pragma once
// The embedded database backend: a SQLite file spoken to in the T-SQL date dialect.
//   Provider=VexaEmbedded;Data Source=<file>;Current Language=<language>
// DATETIME columns are stored as text 'YYYY-MM-DD HH:MM:SS.mmm'.

#include <memory>

#include "components/connection/connection_string.h"
#include "components/connection/database_backend.h"

namespace vexa {

// Opens the file named by Data Source. A missing file fails, except the demo account's database
// (demoDatabasePath()), which is created with its folder and filled. The session language comes
// from Current Language (official name or alias; us_english when absent; 2740 when unknown).
std::unique_ptr<vexa::DatabaseBackend> openEmbeddedBackend(
    const vexa::ConnectionString& connection);

}  // namespace vexa
