#pragma once

namespace quorvel::cli {

// The process entry: chooses the command-line mode from the process's arguments, or starts the windowed
// application. No instance is made.
struct AttendanceMain {
  AttendanceMain() = delete;

  // The entry wrapper the process's main() calls; it calls main() and nothing else.
  static void entry();

  // Runs the mode of the first flag (in the fixed order) that stands anywhere among the arguments; that
  // mode ends the process. Without a flag it loads the bundle's windowed module, which makes the single
  // application delegate and runs the windowed application; it returns when that event loop has returned.
  static void main();
};

}  // namespace quorvel::cli
