#pragma once
// What the store needs to know about processes, behind an interface so that tests can
// simulate a reused process id: the boot id and the start time of a live process.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

class ProcessInformation {
 public:
  virtual ~ProcessInformation() = default;
  // An identifier of the current boot of the machine.
  virtual std::string bootId() = 0;
  // The start time of a live process, in clock ticks after boot; nothing when there is no
  // process with that id.
  virtual std::optional<std::uint64_t> startTime(std::int32_t pid) = 0;
};

// The real source: /proc/sys/kernel/random/boot_id and field 22 of /proc/<pid>/stat.
std::shared_ptr<ProcessInformation> systemProcessInformation();
// The source in use; the real one unless a test installed another.
std::shared_ptr<ProcessInformation> processInformation();
// Installs another source (nullptr puts the real one back); returns the previous one.
std::shared_ptr<ProcessInformation> installProcessInformation(std::shared_ptr<ProcessInformation> source);

// The start time (field 22) from the text of /proc/<pid>/stat, or nothing when malformed.
// stat: pid " (" comm ")" " " state " " ... ; comm may hold blanks and ")", so fields are
// counted from the last ")".
std::optional<std::uint64_t> parseStartTime(std::string_view statText);

}  // namespace vexa
