#pragma once

#include <filesystem>
#include <optional>

namespace quorvel::platform {

// The application bundle's resource folder ("Contents/Resources"), found from the running executable,
// which lives in "Contents/MacOS" of its bundle. Nothing when the executable is not inside a bundle that
// has a resource folder.
std::optional<std::filesystem::path> bundleResourceFolder();

// The bundle resource folder of the executable at the given path (the same rule; used by tests).
std::optional<std::filesystem::path> bundleResourceFolder(const std::filesystem::path& executable);

}  // namespace quorvel::platform
