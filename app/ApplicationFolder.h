#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bridge/StateDatabase.h"

namespace quorvel::app {

// The application folder "QuorvelReportsGeneral" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share, read afresh on every call), its layout and the diagnostics log. Every dataset shares the
// one folder.
class ApplicationFolder final : public bridge::StateFolders {
 public:
  std::filesystem::path appDirectory() const override;
  std::filesystem::path exportLogURL() const;
  std::filesystem::path database(const std::string& dataset) const override;
  std::filesystem::path sqliteURL(const std::string& dataset) const override;
  std::filesystem::path backupsDirectory() const;
  std::filesystem::path backups(const std::string& dataset) const override;
  std::filesystem::path reportsDirectory() const;
  std::filesystem::path reports(const std::string& dataset) const;
  std::filesystem::path approvals(const std::string& dataset) const;
  std::filesystem::path approvalsDirectory() const;

  // Creates the application folder, "Backups", "Reports" and "Approvals" (0700); throws the first
  // creation error (std::system_error), leaving the later folders untouched.
  void initializeDirectories() const override;
  // Removes staging folders ".pdf-preview-…" created more than a day before `now`; never fails.
  void cleanAbandonedPDFPreviews() const;
  void cleanAbandonedPDFPreviews(std::chrono::system_clock::time_point now) const;
  // Removes the backup verifications' restore folders that a run of this user's left in the temporary
  // folder when it ended without its own clean-up: at once those whose owner's lock shows that no running
  // process holds them, the others when created more than a day before `now`. The temporary folder is shared
  // by every account: entries that are no folder of this user's, or whose lock file is no regular file of
  // this user's, are left alone and told in one line of the log: their number and the first five names in
  // byte order, each quoted and cut to 80 bytes. Never fails and never waits.
  void cleanAbandonedRestoreChecks(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
  // The diagnostics log before the current one, kept when the current one filled up.
  std::filesystem::path olderExportLogURL() const;
  // The size past which the diagnostics log starts afresh; the full one is kept as the older log, so both
  // together hold at most twice this.
  static constexpr std::uint64_t kLogFileLimit = 1024 * 1024;

  // Appends "[" + ISO 8601 time + "] " + message as one line to the diagnostics log: control characters
  // and backslashes escaped ("\n", "\t", "\xNN", "\\"), invalid UTF-8 replaced, the message cut to
  // 8 KiB with " [...]" at the end. A line that would take the log past kLogFileLimit moves it to
  // olderExportLogURL first. Failures are ignored.
  void log(const std::string& message) const override;
};

}  // namespace quorvel::app
