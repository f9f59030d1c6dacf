/*
 * Starts the shared application's main loop after giving it the caller's delegate by pointer.
 */
#include "shell/WindowedApplication.h"

namespace quorvel::shell {

int runWindowedApplication(platform::gui::ApplicationDelegate& delegate) {
  auto& application = platform::gui::Application::shared();
  application.setDelegate(&delegate);
  return application.run();
}

}  // namespace quorvel::shell
