#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>

namespace quorvel::platform {

// Owns one SQLite connection; closes it when dropped. Every statement prepared on it must be finalized
// (its SQLiteStatement dropped) before the connection is, which the owners' scopes arrange: a statement is
// always declared after the connection it belongs to.
class SQLiteDatabase {
 public:
  SQLiteDatabase() = default;
  explicit SQLiteDatabase(sqlite3* handle) : handle_(handle) {}
  SQLiteDatabase(SQLiteDatabase&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
  ~SQLiteDatabase() { reset(); }

  // Opens the file with sqlite3_open_v2 and the flags (and, when given, the named file-system layer).
  // The result code is stored in `status`; on failure the handle SQLite returned (if any) is kept so that
  // its error message can be read, and the caller drops it.
  static SQLiteDatabase open(const std::filesystem::path& path, int flags, int& status, const char* vfs = nullptr);

  sqlite3* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // SQLite's message for the last failed call on this connection.
  std::string errorMessage() const;

  // Closes now; the result is not examined. A no-op when nothing is open.
  void reset(sqlite3* handle = nullptr);

 private:
  sqlite3* handle_ = nullptr;
};

// Owns one compiled statement; finalizes it when dropped.
class SQLiteStatement {
 public:
  SQLiteStatement() = default;
  explicit SQLiteStatement(sqlite3_stmt* handle) : handle_(handle) {}
  SQLiteStatement(SQLiteStatement&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SQLiteStatement& operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;
  ~SQLiteStatement() { reset(); }

  sqlite3_stmt* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(sqlite3_stmt* handle = nullptr);

  // Column readers. columnText gives the column's bytes (embedded NULs kept) and whether it is NULL.
  bool columnIsNull(int column) const { return sqlite3_column_type(handle_, column) == SQLITE_NULL; }
  std::string columnText(int column) const;
  sqlite3_int64 columnInt64(int column) const { return sqlite3_column_int64(handle_, column); }

 private:
  sqlite3_stmt* handle_ = nullptr;
};

// Owns one online backup; sqlite3_backup_finish is called when it is dropped unless finish() ran.
class SQLiteBackup {
 public:
  explicit SQLiteBackup(sqlite3_backup* handle) : handle_(handle) {}
  SQLiteBackup(const SQLiteBackup&) = delete;
  SQLiteBackup& operator=(const SQLiteBackup&) = delete;
  ~SQLiteBackup() { finish(); }

  sqlite3_backup* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Finishes the backup and returns its result code (SQLITE_OK when nothing is left to finish).
  int finish();

 private:
  sqlite3_backup* handle_ = nullptr;
};

}  // namespace quorvel::platform
