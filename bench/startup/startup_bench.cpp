// Start-up to a filled window and peak memory: the tool on the demo account versus a bare Qt
// program showing the same widgets, both on Qt's offscreen platform, run alternately; prints the
// medians as rows of the benchmark table.
//
// The shared property store lives in $XDG_RUNTIME_DIR, which a login session mounts on tmpfs
// (/run/user/<uid>); the runs put it on /dev/shm likewise. On a disk the store's syncs cost time
// (each start removes the previous run's entries, empties the WAL so that their values do not
// linger there, and syncs the WAL again at its first write): a second row measures the tool with
// its runtime folder on the disk, as with the /tmp fallback.
//
//   startup_bench TOOL BARE [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"

namespace {

struct Sample {
  double milliseconds = 0;
  double peakMegabytes = 0;
};

Sample runOnce(const std::string& program, const std::string& home, const std::string& runtime) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string shot = home + "/shot.png";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("VEXA_SCREENSHOT", shot.c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", program.c_str(), status);
    std::exit(1);
  }
  return {std::chrono::duration<double, std::milli>(elapsed).count(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench TOOL BARE [RUNS]\n");
    return 2;
  }
  int runs = argc > 3 ? std::atoi(argv[3]) : 9;
  namespace fs = std::filesystem;
  const std::string name = "vexa-startup-bench-" + std::to_string(::getpid());
  fs::path home = fs::temp_directory_path() / name;
  for (const char* sub : {"run", "data", "config"}) fs::create_directories(home / sub);
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  fs::path memoryRuntime = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / name : home / "run";
  fs::create_directories(memoryRuntime);
  fs::permissions(memoryRuntime, fs::perms::owner_all, fs::perm_options::replace);

  // warm-up: creates the demo database and both stores, and fills caches
  runOnce(argv[1], home.string(), memoryRuntime.string());
  runOnce(argv[1], home.string(), (home / "run").string());
  runOnce(argv[2], home.string(), memoryRuntime.string());
  std::vector<double> oursTime, oursDiskTime, bareTime, oursMemory, bareMemory;
  for (int i = 0; i < runs; ++i) {
    Sample ours = runOnce(argv[1], home.string(), memoryRuntime.string());
    Sample bare = runOnce(argv[2], home.string(), memoryRuntime.string());
    Sample oursDisk = runOnce(argv[1], home.string(), (home / "run").string());
    oursTime.push_back(ours.milliseconds);
    oursDiskTime.push_back(oursDisk.milliseconds);
    bareTime.push_back(bare.milliseconds);
    oursMemory.push_back(ours.peakMegabytes);
    bareMemory.push_back(bare.peakMegabytes);
  }
  fs::remove_all(home);
  fs::remove_all(memoryRuntime);
  double t1 = median(oursTime), t0 = median(bareTime), td = median(oursDiskTime);
  double m1 = median(oursMemory), m0 = median(bareMemory);
  namespace table = vexa::bench;
  table::printRow("start-up to a filled window (demo account, offscreen, runtime folder on tmpfs)", table::quantity(t1, "ms"),
                  table::quantity(t0, "ms") + " (bare Qt window)", table::times(t1 / t0), "≤ 1.25×",
                  table::met(t1 <= 1.25 * t0));
  table::printRow("start-up to a filled window, runtime folder on disk instead of tmpfs",
                  table::quantity(td, "ms"), table::quantity(t0, "ms") + " (bare Qt window)",
                  table::times(td / t0), "≤ 1.25×", table::met(td <= 1.25 * t0));
  char difference[32];
  std::snprintf(difference, sizeof difference, "%+.1f MB", m1 - m0);
  table::printRow("peak memory of the program", table::quantity(m1, "MB"),
                  table::quantity(m0, "MB") + " (bare Qt window)", difference, "≤ +10 MB",
                  table::met(m1 - m0 <= 10));
  return 0;
}
