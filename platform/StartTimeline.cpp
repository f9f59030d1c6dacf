/*
 * Appends named monotonic times to a file chosen by an environment variable. Each mark goes
 * through timelineFile(), whose cached descriptor doubles as the on/off switch.
 */
#include "platform/StartTimeline.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quorvel::platform {

namespace {

std::int64_t nanoseconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Opened once and kept for the life of the process; -1 when the timeline is off or its file cannot be opened.
int timelineFile() {
  // Evaluated at the first call only, so later changes to the variable have no effect.
  static const int fd = [] {
    const char* file = std::getenv("QUORVEL_START_TIMELINE");
    if (file == nullptr || *file == '\0') return -1;
    return ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

}  // namespace

bool startTimelineEnabled() { return timelineFile() >= 0; }

std::int64_t monotonicNanoseconds() { return nanoseconds(CLOCK_MONOTONIC); }

// Subtracting this lead from a wall-clock time gives the monotonic one: with the wall clock at
// 1000 s and the monotonic at 40 s, the lead is 960 s.
std::int64_t wallClockLeadNanoseconds() { return nanoseconds(CLOCK_REALTIME) - nanoseconds(CLOCK_MONOTONIC); }

void markStartAt(std::string_view name, std::int64_t monotonic) {
  const int fd = timelineFile();
  if (fd < 0) return;
  std::string line(name);
  line += ' ';
  line += std::to_string(monotonic);
  line += '\n';
  // The result is ignored: a mark that cannot be written must not disturb the start.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

void markStart(std::string_view name) {
  // Checked first so that the clock is not read when the timeline is off.
  if (startTimelineEnabled()) markStartAt(name, monotonicNanoseconds());
}

}  // namespace quorvel::platform
