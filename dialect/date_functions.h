#pragma once
// The dialect's conversion functions, registered on a SQLite handle from one table.

struct sqlite3;

namespace vexa::dialect {

// Registers every function of the dialect on the handle (idempotent). A function that fails
// reports "Msg <number>: <text>" through SQLite's error, read back by raiseSqliteError.
void registerDateFunctions(sqlite3* database);

}  // namespace vexa::dialect
