#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::platform {

// How long a child may run, and how it is ended when it does not finish: SIGTERM to its process group at
// the limit, SIGKILL after the termination grace, and after the kill grace it is given up on: runChild
// returns, and a background thread reaps the child whenever the kernel lets it end (a child in
// uninterruptible sleep outlives SIGKILL for as long as that sleep lasts).
struct ChildTimeLimits {
  std::chrono::milliseconds limit{std::chrono::seconds(120)};
  std::chrono::milliseconds terminateGrace{std::chrono::seconds(3)};
  std::chrono::milliseconds killGrace{std::chrono::seconds(3)};
};

struct ChildOptions {
  ChildTimeLimits limits;
  // Variables set (or, with no value, removed) in the child's environment on top of this process's own.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  std::optional<std::filesystem::path> workingDirectory;
};

struct ChildResult {
  bool exited = false;  // ended through exit(); exitStatus is valid
  int exitStatus = -1;
  int signal = 0;          // the signal that ended it, when it did not exit
  bool timedOut = false;   // the limit passed and the child was terminated
  bool abandoned = false;  // still not reaped when the kill grace ended; reaped later in the background
  int processId = 0;
  std::string standardOutput;
  std::string standardError;

  bool succeeded() const { return exited && exitStatus == 0; }
};

// Runs argv[0] (a path; no shell, no PATH search) with the arguments, standard input from /dev/null, in a
// process group of its own. Both pipes are read while the child runs, so a child that writes more than a
// pipe holds never stalls. Throws std::system_error when the child cannot be started.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The lines of a child's output, each without its line feed (a last line without one counts too).
std::vector<std::string> outputLines(const std::string& text);

}  // namespace quorvel::platform
