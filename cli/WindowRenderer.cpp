/*
 * Looks for device entries by name and sets GTK's renderer variable when none is found.
 */
#include "cli/WindowRenderer.h"

#include <cstdlib>
#include <system_error>

namespace quorvel::cli {

bool hasGraphicsDevice(const std::filesystem::path& devices) {
  std::error_code error;
  if (std::filesystem::exists(devices / "nvidia0", error)) return true;
  // A missing dri folder sets the error code and gives an end iterator, so the loop is skipped.
  for (const auto& entry : std::filesystem::directory_iterator(devices / "dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void chooseWindowRenderer() {
  if (std::getenv("GSK_RENDERER") == nullptr && !hasGraphicsDevice()) ::setenv("GSK_RENDERER", "cairo", 0);
}

}  // namespace quorvel::cli
