#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "storage/SQLiteStateStore.h"

namespace quorvel::bridge {

// Where the state database's files live in the application folder. The application supplies its own
// layout; tests give a private folder.
class StateFolders {
 public:
  virtual ~StateFolders() = default;
  virtual std::filesystem::path appDirectory() const = 0;
  // The state database of the dataset.
  virtual std::filesystem::path sqliteURL(const std::string& dataset) const = 0;
  // The legacy state file ("attendance.json") of the dataset, read once by the migration.
  virtual std::filesystem::path database(const std::string& dataset) const = 0;
  // The dataset's backup folder.
  virtual std::filesystem::path backups(const std::string& dataset) const = 0;
  // Creates the application folder and its sub-folders; throws the first creation error.
  virtual void initializeDirectories() const = 0;
  // Appends a line to the diagnostics log; failures are ignored. Without a log, nothing.
  virtual void log(const std::string& /*message*/) const {}
};

// The one door to the state database: every store the native side works on comes from `preparedStorage`,
// which migrates the legacy state file first when it is due; the snapshot and archive copies are taken
// here; and a dataset found unsafe is blocked here for the rest of the run.
//
// A prepared store is a value that names the file: a caller may keep one across several operations and
// hand it to `snapshot`, so the migration check runs once; a paged load keeps one reader from its header
// to its end.
// Main thread only.
class StateDatabase {
 public:
  using Clock = std::chrono::system_clock;

  // The one dataset of this application.
  static constexpr const char* activeDataset = "school";
  // Seconds after which a monthly or yearly archive copy is taken again.
  static constexpr double archiveRefreshInterval = 900.0;

  explicit StateDatabase(const StateFolders& folders) : folders_(folders) {}
  StateDatabase(const StateDatabase&) = delete;
  StateDatabase& operator=(const StateDatabase&) = delete;

  // Every name is "school".
  static std::string validDataset(const std::string& name);
  // Whether a legacy state text has the shape a migration accepts.
  static bool validStoredDatabase(const std::string& text);

  const StateFolders& folders() const { return folders_; }

  // A new store on the dataset's database; while it holds no state and the legacy "attendance.json" exists,
  // migrates that file into it first (the legacy file is never changed). Throws the failure.
  storage::AttendanceSQLiteStore preparedStorage(const std::string& dataset) const;
  // A paged load's reads on one connection of a store from `preparedStorage`; the connection opens with
  // the first read and stays open until the reader is released or dropped. Throws the preparation's failure.
  std::unique_ptr<storage::PagedReader> preparedReader(const std::string& dataset) const;

  // The daily (or, with `force`, a new time-stamped) snapshot and the monthly and yearly archive copies;
  // nothing while the database holds no state. Every copy is a verified backup copy; none is ever
  // deleted. Throws the first failing copy's error.
  void snapshot(bool force, const std::string& dataset) const;
  void snapshot(const storage::AttendanceSQLiteStore& store, bool force, const std::string& dataset) const;
  // Whether the archive copy is due: forced, missing, or older than `archiveRefreshInterval`.
  bool needsArchiveRefresh(const std::filesystem::path& archive, bool force) const;

  // A blocked dataset is neither saved, patched, loaded nor copied before a purge until the next start.
  void block(const std::string& dataset) { blocked_.insert(dataset); }
  bool isBlocked(const std::string& dataset) const { return blocked_.contains(dataset); }

  // The clock of snapshots; tests move it across days and months.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

 private:
  void migrateLegacyState(const storage::AttendanceSQLiteStore& store, const std::string& dataset) const;

  const StateFolders& folders_;
  std::set<std::string> blocked_;
};

}  // namespace quorvel::bridge
