// Publishing the nine context properties and reading them back: through the store, and with
// plain SQLite calls on the same file, with the same pragmas, statements and transaction pattern.

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "components/store/process_information.h"
#include "components/store/shared_property_store.h"
#include "src/platform/variant.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::pair<std::string, vexa::Variant>>& context() {
  static const std::vector<std::pair<std::string, vexa::Variant>> values = {
      {"UserName", vexa::Variant("Administrator")},
      {"PropsString", vexa::Variant("UserName=Administrator;AcctName=ACC01;AcctType=1;AcctID=12;SetupType=Standard;"
                                    "ConnectString={Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=ACC01};")},
      {"LogStatus", vexa::Variant(1)},
      {"AcctName", vexa::Variant("ACC01")},
      {"OrloLogin", vexa::Variant("object stand-in")},
      {"AcctType", vexa::Variant("1")},
      {"Setuptype", vexa::Variant("Standard")},
      {"AcctID", vexa::Variant(12)},
      {"UUID", vexa::Variant("0f8fad5b-d9cb-469f-a165-70867728950e")},
  };
  return values;
}

double throughStore(vexa::SharedPropertyStore& store, int rounds) {
  const std::int32_t pid = getpid();
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& [name, value] : context()) store.add(pid, name, value);
    for (const auto& [name, value] : context()) {
      if (store.get(pid, name) != value) std::abort();
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

void check(int rc, int expected = SQLITE_OK) {
  if (rc != expected) {
    std::fprintf(stderr, "sqlite error %d\n", rc);
    std::abort();
  }
}

double plainSqlite(const std::string& path, int rounds) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr));
  sqlite3_busy_timeout(db, 5000);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON", nullptr,
                     nullptr, nullptr));
  sqlite3_stmt* write = nullptr;
  sqlite3_stmt* read = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO property(boot_id, pid, start_time, name, kind, value, state, token)"
                           " VALUES(?1, ?2, ?3, ?4, ?5, ?6, NULL, 0)"
                           " ON CONFLICT(boot_id, pid, start_time, name) DO UPDATE SET"
                           " kind = excluded.kind, value = excluded.value, state = excluded.state,"
                           " token = excluded.token",
                           -1, &write, nullptr));
  check(sqlite3_prepare_v2(db,
                           "SELECT kind, value, state, token FROM property"
                           " WHERE boot_id = ?1 AND pid = ?2 AND start_time = ?3 AND name = ?4",
                           -1, &read, nullptr));
  const std::string boot = "baseline-boot";
  const std::int64_t pid = 1;
  const std::int64_t startTime = 1;
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& [name, value] : context()) {
      check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
      sqlite3_bind_text(write, 1, boot.data(), static_cast<int>(boot.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(write, 2, pid);
      sqlite3_bind_int64(write, 3, startTime);
      sqlite3_bind_text(write, 4, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      if (const std::int32_t* i = value.ifInteger()) {
        sqlite3_bind_int(write, 5, 3);
        sqlite3_bind_int64(write, 6, *i);
      } else {
        sqlite3_bind_int(write, 5, 6);
        sqlite3_bind_text(write, 6, value.ifText()->data(), static_cast<int>(value.ifText()->size()),
                          SQLITE_TRANSIENT);
      }
      check(sqlite3_step(write), SQLITE_DONE);
      sqlite3_reset(write);
      check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    for (const auto& [name, value] : context()) {
      sqlite3_bind_text(read, 1, boot.data(), static_cast<int>(boot.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(read, 2, pid);
      sqlite3_bind_int64(read, 3, startTime);
      sqlite3_bind_text(read, 4, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      check(sqlite3_step(read), SQLITE_ROW);
      vexa::Variant got = sqlite3_column_int(read, 0) == 3
                              ? vexa::Variant(static_cast<std::int32_t>(sqlite3_column_int64(read, 1)))
                              : vexa::Variant(std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)),
                                                          static_cast<std::size_t>(sqlite3_column_bytes(read, 1))));
      sqlite3_reset(read);
      if (got != value) std::abort();
    }
  }
  double perRound = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
  sqlite3_finalize(write);
  sqlite3_finalize(read);
  sqlite3_close(db);
  return perRound;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  char folder[] = "/tmp/vexa-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_RUNTIME_DIR", folder, 1);
  double ours = 1e300, baseline = 1e300;
  {
    auto store = vexa::SharedPropertyStore::open();
    const std::string path = store.path();
    throughStore(store, rounds / 10 + 1);  // warm up both
    plainSqlite(path, rounds / 10 + 1);
    for (int attempt = 0; attempt < 3; ++attempt) {
      ours = std::min(ours, throughStore(store, rounds));
      baseline = std::min(baseline, plainSqlite(path, rounds));
    }
  }
  std::printf("publish 9 + read 9, per round (best of 3 x %d rounds)\n", rounds);
  std::printf("  %-28s %10.1f us\n", "SharedPropertyStore", ours);
  std::printf("  %-28s %10.1f us\n", "plain SQLite, same file", baseline);
  std::printf("  %-28s %10.2fx (target <= 2x)\n", "ratio", ours / baseline);
  std::filesystem::remove_all(folder);
  return 0;
}
