#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::bridge {

// What the page's messages ask of the desktop: the file manager, default applications, the save dialog
// and the website panel. The windowed application supplies the real ones; tests record the calls.
// Every member is called on the main thread and returns at once.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // Shows the folder in the file manager; the outcome is not reported.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
  // Shows the file selected in a file-manager window (else its folder); the outcome is not reported.
  virtual void revealFile(const std::filesystem::path& file) = 0;
  // Opens the file with the user's default application for its type; false when none could be started.
  virtual bool openWithDefaultApplication(const std::filesystem::path& file) = 0;
  // A free-standing save dialog with the proposed name, starting in `startFolder`, folder creation
  // allowed, asking before it replaces a file. `chosen` runs later on the main thread, exactly once, with
  // the location, or with nothing when the user cancelled.
  virtual void chooseSaveLocation(const std::string& proposedName, const std::filesystem::path& startFolder,
                                  std::function<void(std::optional<std::filesystem::path>)> chosen) = 0;
  // Shows the website panel over the page.
  virtual void showSchoolWebsite() = 0;
};

}  // namespace quorvel::bridge
