/*
 * Turns a report name into a checked path inside one folder and lists the files that pass that
 * check. The listing takes each directory entry's name and sends it back through the by-name
 * check, so a name it offers met the same tests that a later request to open it will meet. The
 * check runs from text to disk: encoding and characters first, then the path as written, then the
 * path with links resolved, and last the kind of file. No state is kept between calls, so each
 * answer describes the disk at that moment.
 */
#include "app/ManagedReports.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/FileWrite.h"
#include "platform/UnicodeText.h"

namespace quorvel::app::ManagedReports {

namespace fs = std::filesystem;

namespace {

// The text sorts below every real modification time.
constexpr const char* kDistantPast = "0001-01-01T00:00:00Z";

std::string lowerAscii(std::string text) {
  // Bytes outside A to Z pass unchanged, so the bytes of multi-byte UTF-8 characters are never
  // altered and the locale plays no part.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

std::string extensionOf(const fs::path& file) {
  // "Late.PDF" gives ".PDF" and then "pdf". A file named just ".pdf" has no extension by the rules
  // of std::filesystem.
  const std::string extension = file.extension().string();
  return extension.empty() ? extension : lowerAscii(extension.substr(1));
}

bool hasManagedExtension(const fs::path& file) {
  const std::string extension = extensionOf(file);
  return extension == "pdf" || extension == "xlsx" || extension == "csv";
}

std::optional<fs::path> managedReportURL(std::string_view name, const fs::path& reportsFolder) {
  if (!platform::isValidUtf8(name)) return std::nullopt;
  const std::size_t characters = platform::graphemeCount(name);
  if (characters == 0 || characters > kLongestName) return std::nullopt;
  if (name == "." || name == "..") return std::nullopt;
  // The length 5 is given explicitly because a view built from the bare literal would end at the
  // NUL and leave it out of the set.
  if (name.find_first_of(std::string_view("/\\\n\r\0", 5)) != std::string_view::npos) return std::nullopt;

  const fs::path folder = reportsFolder.lexically_normal();
  std::error_code error;
  const fs::path realFolder = fs::weakly_canonical(folder, error);
  if (error) return std::nullopt;
  const fs::path candidate = (folder / fs::path(std::string(name))).lexically_normal();
  if (!hasManagedExtension(candidate)) return std::nullopt;
  // Compares the paths as written, so `reportsFolder` must come without a trailing slash:
  // normalizing keeps the slash, and no parent path would equal it.
  if (candidate.parent_path() != folder) return std::nullopt;
  const fs::path realCandidate = fs::weakly_canonical(candidate, error);
  if (error || realCandidate.parent_path() != realFolder) return std::nullopt;
  struct stat info {};
  // A link "a.pdf" to "b.pdf" in the same folder passes the parent comparison above, so the entry
  // itself is examined with lstat, which does not follow links.
  if (::lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return std::nullopt;
  if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return candidate;
}

nlohmann::json list(const fs::path& reportsFolder, std::size_t limit) {
  struct Entry {
    std::string name, ext, savedAt;
    std::int64_t bytes = 0;
  };
  std::vector<Entry> entries;
  std::error_code error;
  // An error while reading the folder ends the loop without a throw, and the entries found before
  // it are still returned.
  for (fs::directory_iterator it(reportsFolder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const auto url = managedReportURL(name, reportsFolder);  // refuses names that are not UTF-8
    if (!url) continue;
    struct stat info {};
    if (::stat(url->c_str(), &info) != 0) continue;
    entries.push_back({name, extensionOf(*url), platform::iso8601(info.st_mtime).value_or(kDistantPast),
                       static_cast<std::int64_t>(info.st_size)});
  }
  const std::size_t kept = std::min(limit, entries.size());
  // Orders just the first `kept` entries: with 5 files and a limit of 2, the two latest come first
  // and the rest are dropped. Files with equal times have no fixed order.
  std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(),
                    [](const Entry& a, const Entry& b) { return a.savedAt > b.savedAt; });
  nlohmann::json files = nlohmann::json::array();
  for (std::size_t i = 0; i < kept; ++i) {
    files.push_back({{"name", entries[i].name},
                     {"ext", entries[i].ext},
                     {"savedAt", entries[i].savedAt},
                     {"bytes", entries[i].bytes}});
  }
  return files;
}

}  // namespace quorvel::app::ManagedReports
