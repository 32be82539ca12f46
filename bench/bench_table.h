#pragma once
// What every benchmark prints: rows of one markdown table, a figure of ours beside its baseline
// measured in the same run, so that scripts/bench.sh can gather them from all harnesses.
//
//   | figure | ours | baseline | ratio | target | met? |
//
// Harnesses alternate ours and the baseline and report the median of several runs.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa::bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A number with a unit, e.g. quantity(125.3, "µs") == "125.3 µs".
inline std::string quantity(double value, const char* unit, int decimals = 1) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

inline std::string times(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f×", ratio);
  return text;
}

// met: "yes", "no", or "—" for a figure without a target.
inline void printRow(const std::string& figure, const std::string& ours, const std::string& baseline,
                     const std::string& ratio, const std::string& target, const std::string& met) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), ours.c_str(), baseline.c_str(),
              ratio.c_str(), target.c_str(), met.c_str());
  std::fflush(stdout);
}

inline const char* met(bool yes) { return yes ? "yes" : "no"; }

}  // namespace vexa::bench
