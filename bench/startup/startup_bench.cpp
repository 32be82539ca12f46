// Start-up to a filled window and peak memory: the tool on the demo account versus a bare Qt
// program showing the same widgets, both on Qt's offscreen platform, run alternately; prints the
// medians as rows of the benchmark table.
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

namespace {

struct Sample {
  double milliseconds = 0;
  double peakMegabytes = 0;
};

Sample runOnce(const std::string& program, const std::string& home) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string shot = home + "/shot.png";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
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
  fs::path home = fs::temp_directory_path() / ("vexa-startup-bench-" + std::to_string(::getpid()));
  for (const char* sub : {"run", "data", "config"}) fs::create_directories(home / sub);
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);

  runOnce(argv[1], home.string());  // warm-up: creates the demo database and fills caches
  runOnce(argv[2], home.string());
  std::vector<double> oursTime, bareTime, oursMemory, bareMemory;
  for (int i = 0; i < runs; ++i) {
    Sample ours = runOnce(argv[1], home.string());
    Sample bare = runOnce(argv[2], home.string());
    oursTime.push_back(ours.milliseconds);
    bareTime.push_back(bare.milliseconds);
    oursMemory.push_back(ours.peakMegabytes);
    bareMemory.push_back(bare.peakMegabytes);
  }
  fs::remove_all(home);
  double t1 = median(oursTime), t0 = median(bareTime);
  double m1 = median(oursMemory), m0 = median(bareMemory);
  std::printf("| start-up to a filled window (offscreen) | %.1f ms | %.1f ms (bare Qt window) | %.2f× | ≤ 1.25× |\n",
              t1, t0, t1 / t0);
  std::printf("| peak memory of the program | %.1f MB | %.1f MB (bare Qt window) | +%.1f MB | ≤ +10 MB |\n", m1,
              m0, m1 - m0);
  return 0;
}
