#pragma once
// Helpers shared by the dialect's tests.

#include <functional>
#include <string>

#include "src/platform/failure.h"

namespace vexa::dialect::testing {

// "<number> <description>" of the Failure the call throws, "no failure", or "other exception".
inline std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return std::to_string(failure.number()) + " " + failure.description();
  } catch (...) {
    return "other exception";
  }
  return "no failure";
}

inline const std::string k241 =
    "241 Conversion failed when converting date and/or time from character string.";
inline const std::string k242 =
    "242 The conversion of a varchar data type to a datetime data type resulted in an "
    "out-of-range value.";

}  // namespace vexa::dialect::testing
