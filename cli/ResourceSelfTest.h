#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::cli {

// The files of the `web` resource folder the resource self-test requires, in the order it checks them.
inline constexpr std::array<std::string_view, 6> kRequiredWebResources = {"index.html",
                                                                          "app.js",
                                                                          "release-styles.css",
                                                                          "build-info.json",
                                                                          "assets/ministry-mark.png",
                                                                          "assets/fonts/Cairo-Variable.ttf"};

// True when the web resource folder exists, each required file is a regular file of more than 100 bytes
// (checked in order; the first failure ends the check) and the font passes the Cairo font guard.
bool webResourcesAreComplete(const std::optional<std::filesystem::path>& webFolder);

// The "--self-test" mode: one line on standard output, then exit 0 or 2. Writes no file.
[[noreturn]] void runResourceSelfTest(const std::optional<std::filesystem::path>& webFolder);

}  // namespace quorvel::cli
