/*
 * Implements the out-of-line parts of the owners of SQLite handles. Each owner treats a null
 * handle as nothing to release, which lets moved-from and finished objects be destroyed normally.
 */
#include "platform/SQLite.h"

namespace quorvel::platform {

SQLiteDatabase SQLiteDatabase::open(const std::filesystem::path& path, int flags, int& status, const char* vfs) {
  sqlite3* handle = nullptr;
  status = sqlite3_open_v2(path.c_str(), &handle, flags, vfs);
  return SQLiteDatabase(handle);
}

std::string SQLiteDatabase::errorMessage() const {
  if (handle_ == nullptr) return {};
  const char* message = sqlite3_errmsg(handle_);
  return message ? std::string(message) : std::string();
}

void SQLiteDatabase::reset(sqlite3* handle) {
  if (handle_ != nullptr) sqlite3_close(handle_);
  handle_ = handle;
}

void SQLiteStatement::reset(sqlite3_stmt* handle) {
  if (handle_ != nullptr) sqlite3_finalize(handle_);
  handle_ = handle;
}

std::string SQLiteStatement::columnText(int column) const {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
  // The text is fetched before its length: that call may convert the value to UTF-8, and the byte
  // count must describe the converted form.
  if (bytes == nullptr) return {};
  return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(handle_, column)));
}

int SQLiteBackup::finish() {
  if (handle_ == nullptr) return SQLITE_OK;
  const int result = sqlite3_backup_finish(handle_);
  // Cleared so that the destructor's own finish() does nothing after an explicit one.
  handle_ = nullptr;
  return result;
}

}  // namespace quorvel::platform
