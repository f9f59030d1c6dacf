#pragma once

#include <memory>

#include "bridge/DesktopServices.h"

namespace quorvel::shell {

class WebsitePanel;

// The desktop as the windowed application reaches it: the file manager and default applications through
// the desktop's shared services, the save dialog of GTK (a free-standing native file chooser) and the
// website panel of the main window.
class ShellDesktop final : public bridge::DesktopServices {
 public:
  explicit ShellDesktop(std::shared_ptr<WebsitePanel> website);

  void openFolder(const std::filesystem::path& folder) override;
  void revealFile(const std::filesystem::path& file) override;
  bool openWithDefaultApplication(const std::filesystem::path& file) override;
  void chooseSaveLocation(const std::string& proposedName, const std::filesystem::path& startFolder,
                          std::function<void(std::optional<std::filesystem::path>)> chosen) override;
  void showSchoolWebsite() override;

 private:
  std::shared_ptr<WebsitePanel> website_;
};

}  // namespace quorvel::shell
