#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// What the machine does with a crash of a child of this process, as far as this process can see it: a child
// inherits the core size limit, the standard error and the working folder of its parent, and the kernel's
// core pattern and its log of faults hold for every process.
struct CrashTraces {
  std::string corePattern;                     // /proc/sys/kernel/core_pattern without its line feed; "" unread
  std::optional<std::uint64_t> coreSizeLimit;  // the soft RLIMIT_CORE in bytes; none for unlimited
  std::string standardError;                   // what descriptor 2 refers to, as /proc names it; "" when closed
  std::filesystem::path workingFolder;         // "" when it cannot be told
  // The kernel logs every fault that ends a process (/proc/sys/debug/exception-trace is 1): a line with the
  // thread's name and the library the fault was in.
  bool kernelLogsFaults = false;
};

// Reads them now. Never throws: what cannot be read is left empty.
CrashTraces crashTraces();

}  // namespace quorvel::platform
