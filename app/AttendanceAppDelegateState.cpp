// Construction of the delegate: every field takes its initial value; nothing else happens.
#include "app/AttendanceAppDelegate.h"

namespace quorvel::app {

AttendanceAppDelegate::AttendanceAppDelegate() = default;
AttendanceAppDelegate::~AttendanceAppDelegate() = default;

}  // namespace quorvel::app
