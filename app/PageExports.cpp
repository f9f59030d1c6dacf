#include "app/PageExports.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

#include "app/ManagedReports.h"
#include "bridge/PageFailure.h"
#include "platform/ControlCharacters.h"
#include "platform/FileOperations.h"
#include "platform/FileWrite.h"
#include "platform/StrictBase64.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"

namespace quorvel::app::PageExports {

namespace fs = std::filesystem;

std::optional<std::string> decodeFile(std::string_view base64) {
  if (base64.size() > kLargestBase64Text) return std::nullopt;
  return platform::decodeStrictBase64(base64, kLargestFile);
}

std::string proposedName(const nlohmann::json& body) {
  const auto name = body.find("name");
  std::string proposed = name != body.end() && name->is_string() ? name->get<std::string>() : kDefaultName;
  for (char& c : proposed) c = c == '/' ? '-' : c;
  return proposed;
}

bool startsInBackups(std::string_view proposedName) { return proposedName.ends_with(".json"); }

std::string cleanedCopyName(std::string_view chosenName) {
  std::string_view last = chosenName;
  while (last.size() > 1 && last.back() == '/') last.remove_suffix(1);
  if (const auto slash = last.rfind('/'); slash != std::string_view::npos && last.size() > 1)
    last.remove_prefix(slash + 1);
  std::string cleaned = platform::removeControlCharacters(last);
  for (char& c : cleaned) c = c == '\\' ? '-' : c;
  if (cleaned.empty() || cleaned == "." || cleaned == ".." || cleaned.find('/') != std::string::npos ||
      !platform::isValidUtf8(cleaned) || platform::graphemeCount(cleaned) > kLongestCopyName) {
    throw ManagedExportError();
  }
  return cleaned;
}

std::optional<fs::path> saveManagedExportCopy(std::string_view bytes, std::string_view chosenName,
                                              const fs::path& reportsFolder, const fs::path& savedAt) {
  if (!ManagedReports::hasManagedExtension(savedAt)) return std::nullopt;
  const fs::path folder = reportsFolder.lexically_normal();
  if (savedAt.lexically_normal().parent_path() == folder) return std::nullopt;  // it is the managed report

  const fs::path candidate = folder / cleanedCopyName(chosenName);
  const std::string stem = candidate.stem().string(), extension = candidate.extension().string();
  // The bytes go into a hidden file first and are moved onto a free name without replacing, so a name
  // taken meanwhile by someone else is skipped rather than overwritten.
  const fs::path temporary = folder / (".managed-copy-" + platform::newUuidString());
  platform::writeFileAtomically(temporary, bytes, 0600);
  fs::path target = candidate;
  for (std::uint64_t n = 1;; ++n) {
    std::error_code exists;
    if (!fs::exists(fs::symlink_status(target, exists))) {
      try {
        platform::moveWithoutReplacing(temporary, target);
        break;
      } catch (const std::system_error& error) {
        if (error.code() != std::errc::file_exists) {
          platform::removeFileQuietly(temporary);
          throw;
        }
      }
    }
    target = folder / platform::numberedFileName(stem, n, extension);
  }
  platform::setPermissions(target, 0600);
  return target;
}

fs::path withExportExtension(const fs::path& chosen, std::string_view proposedName) {
  const fs::path proposed(proposedName);
  const std::string own = ManagedReports::extensionOf(proposed);
  if (own.empty() || ManagedReports::extensionOf(chosen) == own) return chosen;
  return chosen.parent_path() / (chosen.filename().string() + proposed.extension().string());
}

std::string nameTaken(const fs::path& written) {
  return "يوجد ملف باسم \u2066" + platform::oneLineText(written.filename().string(), 1024) +
         "\u2069 في المكان الذي اخترته، ولم يُستبدل؛ أعد التصدير واختر اسمًا آخر.";
}

namespace {

// Writes a new file at `path` that must not exist yet: the bytes go into a hidden file beside it and are
// moved onto the name without replacing. Throws std::system_error (file_exists for a taken name).
void writeNewFile(const fs::path& path, std::string_view bytes) {
  const fs::path hidden = path.parent_path() / (".export-" + platform::newUuidString());
  platform::writeFileAtomically(hidden, bytes, 0666);  // the umask gives the system's default
  try {
    platform::moveWithoutReplacing(hidden, path);
  } catch (...) {
    platform::removeFileQuietly(hidden);
    throw;
  }
}

}  // namespace

bool isOnDisk(const fs::path& path, std::size_t bytes) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::is_regular_file(status)) return false;
  const std::uintmax_t size = fs::file_size(path, error);
  return !error && size == bytes;
}

SaveOutcome saveChosenFile(std::string_view bytes, const fs::path& chosen, std::string_view proposedName,
                           const fs::path& reportsFolder) {
  const fs::path target = withExportExtension(chosen, proposedName);
  const bool managed = ManagedReports::hasManagedExtension(target);
  bool onDisk = false;  // the file was written and found where it went: every notice from here on names it
  try {
    // Success is told only of files that are there: a write that ended without an error but left nothing
    // where it went (or fewer bytes) is a failure the person must hear of, and is not copied.
    const std::string notOnDisk = std::string(kSaveFailedLeadIn) + kNotOnDisk;
    if (target == chosen) {
      platform::writeFileAtomically(target, bytes, 0666);  // the umask gives the system's default
    } else {
      try {
        writeNewFile(target, bytes);
      } catch (const std::system_error& error) {
        if (error.code() != std::errc::file_exists) throw;
        return {std::string(kSaveFailedLeadIn) + nameTaken(target), "error", false, {}};
      }
    }
    if (!isOnDisk(target, bytes.size())) return {notOnDisk, "error", false, {}};
    onDisk = true;
    if (managed) {
      const auto copy = saveManagedExportCopy(bytes, target.filename().string(), reportsFolder, target);
      if (copy && !isOnDisk(*copy, bytes.size())) return {notOnDisk, "error", false, target};
    }
  } catch (const ManagedExportError& error) {
    return {std::string(kSaveFailedLeadIn) + error.what(), "error", false, target};  // the name's own text
  } catch (const std::exception& error) {
    return {bridge::pageFailureText(error, kSaveFailedLeadIn), "error", false, onDisk ? target : fs::path()};
  }
  if (managed) return {kSavedManaged, "success", true, target};
  return {kSavedElsewhere, "success", false, target};
}

}  // namespace quorvel::app::PageExports
