#pragma once

#include <chrono>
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
  // Appends "[" + ISO 8601 time + "] " + message to the diagnostics log; failures are ignored.
  void log(const std::string& message) const override;
};

}  // namespace quorvel::app
