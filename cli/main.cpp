#include "cli/AttendanceMain.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  quorvel::platform::recordProcessArguments(argc, argv);
  quorvel::cli::AttendanceMain::entry();
  return 0;
}
