#pragma once

#include <functional>
#include <string>

namespace quorvel::platform::gui {

// A modal message with one "OK" button. `dismissed` runs on the main loop once the user has closed it.
void showAlert(const std::string& message, const std::string& informativeText, std::function<void()> dismissed);

}  // namespace quorvel::platform::gui
