#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::app {

// The folder "Reports": the PDF reports saved from the preview and the managed copies of page exports.
// Every access to one file by name goes through `managedReportURL`, so only plain names of regular files
// with a managed extension directly inside the folder are ever listed or opened.
namespace ManagedReports {

constexpr std::size_t kLongestName = 250;   // user-perceived characters
constexpr std::size_t kListLimit = 10'000;  // entries sent, the newest first

// The file's extension without its dot, lower-cased (ASCII letters only); empty when it has none.
std::string extensionOf(const std::filesystem::path& file);

// "pdf", "xlsx" or "csv" in any letter case.
bool hasManagedExtension(const std::filesystem::path& file);

// The report's path inside `reportsFolder` (dot segments resolved, symbolic links not), or nothing when
// the name is empty, longer than 250 characters or not UTF-8, "." or "..", holds "/", "\", a line feed,
// a carriage return or NUL, lacks a managed extension, leads out of the folder (also through a linked
// folder), is a symbolic link itself, or is no regular file (a missing file included).
std::optional<std::filesystem::path> managedReportURL(std::string_view name,
                                                      const std::filesystem::path& reportsFolder);

// The list entries {"name", "ext", "savedAt", "bytes"} of the folder's managed reports, the latest
// "savedAt" first, at most `limit`. A folder that cannot be listed gives an empty list; a name that is not
// valid UTF-8 cannot travel in JSON and is left out.
nlohmann::json list(const std::filesystem::path& reportsFolder, std::size_t limit = kListLimit);

}  // namespace ManagedReports
}  // namespace quorvel::app
