// The windowed module's one exported function: the windowed launch of the process entry runs it.
#include "app/AttendanceAppDelegate.h"
#include "app/BackupVerification.h"
#include "platform/Process.h"
#include "platform/WindowModule.h"
#include "shell/WindowedApplication.h"

namespace {

// The single application delegate of the process, made on first use and never released: the application
// object only refers to it.
quorvel::app::AttendanceAppDelegate& delegate() {
  static auto* instance = new quorvel::app::AttendanceAppDelegate();
  return *instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quorvel_window_main(int argc, char** argv) {
  static_assert(std::is_same_v<decltype(&quorvel_window_main), quorvel::platform::WindowModuleEntry>);
  // The module keeps its own copy of the platform layer: it records the arguments for that copy.
  quorvel::platform::recordProcessArguments(argc, argv);
  const int status = quorvel::shell::runWindowedApplication(delegate().applicationCallbacks());
  // The end does not wait for a backup verification: its copy of the school's data goes now.
  quorvel::app::BackupVerification::removeRestoreFolders();
  quorvel::app::releaseRunningCopy();
  return status;
}
