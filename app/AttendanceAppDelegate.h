#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/gui/Application.h"

namespace quorvel::platform::gui {
class WebView;
class Window;
}  // namespace quorvel::platform::gui

namespace quorvel::app {

// The single application delegate of the windowed application. Making it only sets its fields; it opens
// no window and touches no file until the application reports that its launch has finished.
class AttendanceAppDelegate final : public platform::gui::ApplicationDelegate {
 public:
  AttendanceAppDelegate();
  ~AttendanceAppDelegate() override;
  AttendanceAppDelegate(const AttendanceAppDelegate&) = delete;
  AttendanceAppDelegate& operator=(const AttendanceAppDelegate&) = delete;

  void applicationDidFinishLaunching() override;

 private:
  std::optional<std::filesystem::path> fontURL;
  bool fontReady = false;
  std::unique_ptr<platform::gui::WebView> webView;
  std::unique_ptr<platform::gui::Window> window;
};

}  // namespace quorvel::app
