#pragma once

#include "platform/gui/Application.h"

namespace quorvel::shell {

// Runs the windowed application: hands the delegate to the process's application object and runs the main
// loop until the application quits. Returns the loop's status.
int runWindowedApplication(platform::gui::ApplicationDelegate& delegate);

}  // namespace quorvel::shell
