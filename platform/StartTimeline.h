#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel::platform {

// Marks on the way from exec to a usable page, for the start timeline benchmark (bench/StartTimeline.cpp).
// Present in every build: when the environment variable QUORVEL_START_TIMELINE names a file, each mark
// appends one line "<name> <CLOCK_MONOTONIC in nanoseconds>" to it (one write of a whole line, so the marks
// of the executable and of the windowed module, each with its own copy of this layer, never mix). Without the
// variable a mark costs one look at a cached flag and nothing is written.
bool startTimelineEnabled();
void markStart(std::string_view name);
// The same, with a time taken elsewhere on the monotonic clock (the page's own marks).
void markStartAt(std::string_view name, std::int64_t monotonicNanoseconds);
// The monotonic clock now, and the wall clock's lead over it (to place the page's wall-clock times).
std::int64_t monotonicNanoseconds();
std::int64_t wallClockLeadNanoseconds();

}  // namespace quorvel::platform
