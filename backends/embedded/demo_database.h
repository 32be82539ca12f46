#pragma once
// The demo account's database: table ICVIPCard with a handful of members.

struct sqlite3;

namespace vexa::embedded {

// Creates and fills the demo tables on an empty database, in one transaction.
void fillDemoDatabase(sqlite3* database);

}  // namespace vexa::embedded
