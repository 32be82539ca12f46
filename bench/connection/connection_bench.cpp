// One press of the button against the demo database: a fresh VexaConnection.AppConnection and
// the four statements of the date test, each read through Fields(0).Value, beside the same work
// done with plain SQLite calls on the same file, opened the same way with the same pragmas.
// Prints the time per press of each and the ratio (target: at most 2).
//
// "ours" finds its login context in the real shared property store; "ours, store in memory"
// puts a map behind the store's class name, to show the connection's own cost.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "components/connection/app_connection.h"
#include "components/store/share_props.h"
#include "src/platform/class_registry.h"
#include "src/platform/failure.h"
#include "src/platform/object.h"
#include "src/platform/process.h"
#include "src/platform/user_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vexa;

const char* const kStatements[] = {
    "SELECT CAST(CAST(GETDATE() AS VARCHAR(10)) AS DATETIME) ",
    "SELECT CAST(GETDATE() AS VARCHAR(10)) ",
    "SELECT TOP 1 FDate FROM ICVIPCard",
    "SELECT TOP 1 CAST(FDate AS VARCHAR(10)) FROM ICVIPCard",
};

// The same four results asked of SQLite in its own words.
const char* const kPlainStatements[] = {
    "SELECT strftime('%Y-%m-%d 00:00:00.000', 'now', 'localtime')",
    "SELECT substr(strftime('%Y-%m-%d %H:%M', 'now', 'localtime'), 1, 10)",
    "SELECT FDate FROM ICVIPCard LIMIT 1",
    "SELECT substr(FDate, 1, 10) FROM ICVIPCard LIMIT 1",
};

std::size_t pressWithConnection() {
  std::size_t characters = 0;
  ObjectRef connection = createObject("VexaConnection.AppConnection");
  for (const char* statement : kStatements) {
    ObjectRef recordset = call(connection, "Execute", {Argument::byValue(statement)}).toObject();
    Variant value = getProperty(call(recordset, "Fields", {Argument::byValue(0)}).toObject(), "Value");
    characters += value.ifText() ? value.ifText()->size() : 1;
  }
  return characters;
}

std::size_t pressWithSqlite(const std::string& path) {
  std::size_t characters = 0;
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  sqlite3_extended_result_codes(database, 1);
  sqlite3_busy_timeout(database, 5000);
  sqlite3_exec(database, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  for (const char* statement : kPlainStatements) {
    sqlite3_stmt* prepared = nullptr;
    sqlite3_prepare_v2(database, statement, -1, &prepared, nullptr);
    if (sqlite3_step(prepared) == SQLITE_ROW) {
      characters += static_cast<std::size_t>(sqlite3_column_bytes(prepared, 0));
    }
    sqlite3_finalize(prepared);
  }
  sqlite3_close_v2(database);
  return characters;
}

// Best time per call of five rounds, in microseconds.
double microsecondsPerCall(const std::function<std::size_t()>& work, int calls) {
  double best = 1e300;
  std::size_t sink = 0;
  for (int round = 0; round < 5; ++round) {
    Clock::time_point start = Clock::now();
    for (int i = 0; i < calls; ++i) sink += work();
    std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    best = std::min(best, elapsed.count() / calls);
  }
  if (sink == 0) std::fprintf(stderr, "no work done\n");
  return best;
}

// A store double: a map behind the store's class name.
class MapStore : public Object {
 public:
  explicit MapStore(std::map<std::string, Variant>* table) {
    addMember("GetProperty", [table](Arguments& a) { return table->at(a.at(1).toText()); });
  }
  std::string_view className() const override { return "PropsMgr.ShareProps"; }
};

}  // namespace

int main() {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("vexa-connection-bench-" + std::to_string(currentProcessId()));
  std::filesystem::create_directories(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);

  const std::string path = demoDatabasePath();
  const std::string propsString =
      "UserName=demo;ConnectString={Provider=VexaEmbedded;Data Source=" + path +
      ";Current Language=简体中文};";
  try {
    ClassRegistry::instance().add("PropsMgr.ShareProps", createShareProps);
    ClassRegistry::instance().add("VexaConnection.AppConnection", createAppConnection);
    Variant processId = currentProcessId();
    call(createObject("PropsMgr.ShareProps"), "addproperty",
         {Argument::byReference(processId), Argument::byValue("PropsString"), Argument::byValue(propsString)});
    pressWithConnection();  // creates the demo database

    const int calls = 300;
    double ours = microsecondsPerCall(pressWithConnection, calls);
    double plain = microsecondsPerCall([&] { return pressWithSqlite(path); }, calls);
    std::map<std::string, Variant> table{{"PropsString", propsString}};
    ClassRegistry::instance().add("PropsMgr.ShareProps", [&] { return std::make_shared<MapStore>(&table); });
    double oursInMemory = microsecondsPerCall(pressWithConnection, calls);

    std::printf("one press (fresh connection, four statements), best of 5 x %d\n", calls);
    std::printf("  %-32s %9.1f us\n", "plain SQLite", plain);
    std::printf("  %-32s %9.1f us   ratio %.2f\n", "ours", ours, ours / plain);
    std::printf("  %-32s %9.1f us   ratio %.2f\n", "ours, store in memory", oursInMemory, oursInMemory / plain);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "error %d: %s\n", failure.number(), failure.description().c_str());
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
