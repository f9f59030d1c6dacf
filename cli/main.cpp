/*
 * Records the start mark and the arguments before calling entry(), which is passed neither.
 */
#include "cli/AttendanceMain.h"
#include "platform/Process.h"
#include "platform/StartTimeline.h"

int main(int argc, char** argv) {
  quorvel::platform::markStart("main");
  quorvel::platform::recordProcessArguments(argc, argv);
  quorvel::cli::AttendanceMain::entry();
  return 0;
}
