// Parses property strings of 1 MB and 10 MB made of ~100-byte entries with distinct keys and
// prints the time beside a byte loop counting ";" over the same text, and the 10 MB / 1 MB ratio.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "src/props/mparse.h"

namespace {

// CPU time of this thread, user and system: the machine is shared, and wall time would count
// the moments other processes hold the core.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Entries like "Property0000042 = value...;" and every tenth one "{...;...}", about 100 bytes each.
std::string makePropsString(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 128);
  char key[32];
  for (unsigned index = 0; text.size() < bytes; ++index) {
    std::snprintf(key, sizeof key, "Property%07u", index);
    text += key;
    text += " = ";
    if (index % 10 == 0) {
      text += "{Provider=SQLOLEDB.1;Data Source=server;Initial Catalog=ACC";
      text += key + 8;
      text += ";User ID=sa}";
    } else {
      std::string value(80, 'a');
      for (std::size_t at = 0; at < value.size(); ++at) {
        value[at] = static_cast<char>('a' + (index + at * 7) % 26);
      }
      text += value;
    }
    text += ";";
  }
  return text;
}

std::size_t countSemicolons(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += c == ';';
  return count;
}

volatile std::size_t sink;

// Best of `rounds` runs, in seconds of thread CPU time.
template <class Work>
double bestSeconds(int rounds, Work&& work) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const double start = threadSeconds();
    work();
    best = std::min(best, threadSeconds() - start);
  }
  return best;
}

struct Measure {
  double parseSeconds;
  double loopSeconds;
};

Measure measure(std::size_t bytes, int rounds) {
  const std::string text = makePropsString(bytes);
  Measure result{};
  result.parseSeconds = bestSeconds(rounds, [&] {
    vexa::MParse::ParsePropsString(text);
    sink = vexa::MParse::currentPropsTable()->size();
  });
  result.loopSeconds = bestSeconds(rounds, [&] { sink = countSemicolons(text); });
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  std::printf("%5.1f MB  parse %8.3f ms %8.0f MB/s   ';' loop %8.3f ms %8.0f MB/s   parse/loop %5.2fx"
              "  (%zu entries)\n",
              megabytes, result.parseSeconds * 1e3, megabytes / result.parseSeconds,
              result.loopSeconds * 1e3, megabytes / result.loopSeconds,
              result.parseSeconds / result.loopSeconds,
              vexa::MParse::currentPropsTable()->size());
  return result;
}

}  // namespace

int main() {
  const Measure small = measure(1'000'000, 30);
  const Measure large = measure(10'000'000, 15);
  std::printf("time 10 MB / 1 MB: parse %.2fx (target <= 12x), ';' loop %.2fx\n",
              large.parseSeconds / small.parseSeconds, large.loopSeconds / small.loopSeconds);
  return 0;
}
