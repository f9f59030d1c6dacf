#pragma once

namespace quorvel::app {
class AttendanceAppDelegate;
}

namespace quorvel::cli {

// The process entry: chooses the command-line mode from the process's arguments, or starts the windowed
// application. No instance is made.
struct AttendanceMain {
  AttendanceMain() = delete;

  // The entry wrapper the process's main() calls; it calls main() and nothing else.
  static void entry();

  // Runs the mode of the first flag (in the fixed order) that stands anywhere among the arguments; that
  // mode ends the process. Without a flag it runs the windowed application and returns when its event
  // loop has returned.
  static void main();

 private:
  // The single application delegate of the process, made on first access and never released. Only the
  // windowed launch reads it, so no command-line mode makes one.
  static app::AttendanceAppDelegate& delegate();
};

}  // namespace quorvel::cli
