/*
 * Wraps SQLite's C interface so that an unexpected result leaves as a QuorvelStorageFailure
 * instead of a status code. A connection is configured once in open; the revision and save-time
 * methods then go through prepare, then bind when writing, then one step, with each statement
 * owned by a local that finalizes it on return or throw. Both values are single rows under fixed
 * keys. Decimal parsing and the JSON payload codec are free functions that need no connection.
 */
#include "storage/StoreConnection.h"

#include <nlohmann/json.hpp>

#include "platform/FileWrite.h"
#include "platform/UnicodeText.h"

namespace quorvel::storage {

StoreConnection StoreConnection::open(const std::filesystem::path& path) {
  int status = SQLITE_OK;
  auto database =
      platform::SQLiteDatabase::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, status);
  if (status != SQLITE_OK || !database) {
    // A failed open can still yield a handle, which then holds SQLite's own message; the fixed
    // text covers the case without one.
    std::string message = database ? database.errorMessage() : std::string("تعذر فتح ملف قاعدة البيانات");
    throw QuorvelStorageFailure::sqlite(std::move(message));
  }
  StoreConnection connection(std::move(database));
  connection.execute("PRAGMA busy_timeout=5000");
  connection.execute("PRAGMA journal_mode=WAL");
  connection.execute("PRAGMA synchronous=FULL");
  // SQLite keeps this setting per connection, not in the file, so it has to be applied at each
  // open.
  connection.execute("PRAGMA foreign_keys=ON");
  return connection;
}

void StoreConnection::execute(const std::string& sql) {
  char* error = nullptr;
  const int result = sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, &error);
  if (result == SQLITE_OK) return;
  std::string message;
  if (error != nullptr) {
    // sqlite3_exec allocates this text, so it is copied before sqlite3_free releases it.
    message = error;
    sqlite3_free(error);
  } else {
    message = errorMessage();
  }
  throw QuorvelStorageFailure::sqlite(std::move(message));
}

SQLiteStatement StoreConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v2(handle(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  SQLiteStatement owner(statement);
  // Blank or comment-only SQL compiles with SQLITE_OK but gives a null statement, so the status
  // alone is not enough.
  if (result != SQLITE_OK || !owner) throw QuorvelStorageFailure::sqlite(errorMessage());
  return owner;
}

void StoreConnection::step(SQLiteStatement& statement) {
  if (sqlite3_step(statement.get()) != SQLITE_DONE) throw QuorvelStorageFailure::sqlite(errorMessage());
  sqlite3_reset(statement.get());
  // sqlite3_reset keeps bound values; without this call a parameter left unbound for the next row
  // would silently reuse the previous one.
  sqlite3_clear_bindings(statement.get());
}

bool StoreConnection::stepRow(SQLiteStatement& statement, std::string_view failure) {
  const int result = sqlite3_step(statement.get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throw QuorvelStorageFailure::sqlite(failure.empty() ? errorMessage() : std::string(failure));
}

void StoreConnection::rollbackQuietly() noexcept { sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr); }

bool parseDecimalInt64(std::string_view text, std::int64_t& out) {
  bool negative = false;
  size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Refuses an empty text as well as a lone "+" or "-".
  if (i == text.size()) return false;
  // Accumulate as a negative number so that the smallest value fits too.
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    // Checks before multiplying, so the next line cannot overflow. With value -922337203685477580,
    // digit 8 gives the limit -922337203685477580 and passes, ending at INT64_MIN; digit 9 gives
    // -922337203685477579 and is refused.
    if (value < (INT64_MIN + digit) / 10) return false;
    value = value * 10 - digit;
  }
  if (!negative) {
    // "9223372036854775808" without a minus gets this far, but its positive value does not fit and
    // negating INT64_MIN would overflow.
    if (value == INT64_MIN) return false;
    value = -value;
  }
  out = value;
  return true;
}

std::int64_t StoreConnection::readRevision() {
  const auto invalid = [] { return QuorvelStorageFailure::verification("مراجعة قاعدة البيانات غير صالحة"); };
  auto statement = prepare("SELECT payload FROM state_sections WHERE section='__quorvel_revision'");
  // Stepped directly rather than through stepRow, so that a read error is reported as the same
  // verification failure as a bad payload.
  const int result = sqlite3_step(statement.get());
  if (result == SQLITE_DONE) return 0;
  if (result != SQLITE_ROW || statement.columnIsNull(0)) throw invalid();
  std::int64_t revision = 0;
  // "12x" and "-1" are refused, while "+7" reads as 7.
  if (!parseDecimalInt64(statement.columnText(0), revision) || revision < 0) throw invalid();
  return revision;
}

std::string StoreConnection::readLastSavedAt() {
  auto statement = prepare("SELECT metadata_value FROM save_metadata WHERE metadata_key='last_saved_at'");
  const int result = sqlite3_step(statement.get());
  if (result == SQLITE_DONE) return {};
  if (result != SQLITE_ROW || statement.columnIsNull(0)) throw QuorvelStorageFailure::sqlite("تعذر قراءة وقت آخر حفظ");
  return statement.columnText(0);
}

void StoreConnection::writeLastSavedAt() {
  auto statement =
      prepare("INSERT OR REPLACE INTO save_metadata(metadata_key,metadata_value) VALUES('last_saved_at',?)");
  bind(statement, 1, platform::iso8601Now());
  step(statement);
}

void StoreConnection::writeRevision(std::int64_t revision) {
  auto statement = prepare("INSERT OR REPLACE INTO state_sections(section,payload) VALUES('__quorvel_revision',?)");
  // The digits are a temporary that is gone before step runs, so this relies on bind having SQLite
  // copy them. Passing a string also selects the text overload, not the integer one.
  bind(statement, 1, std::to_string(revision));
  step(statement);
}

void StoreConnection::bind(SQLiteStatement& statement, int index, std::string_view text) {
  // The explicit length means the text needs no terminating zero, as a string_view does not
  // promise one.
  if (sqlite3_bind_text64(statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    throw QuorvelStorageFailure::sqlite("فشل ربط البيانات");
  }
}

void StoreConnection::bind(SQLiteStatement& statement, int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement.get(), index, value) != SQLITE_OK)
    throw QuorvelStorageFailure::sqlite("فشل ربط الترتيب");
}

std::string encode(const Json& value) {
  try {
    return platform::writeJson(value);
  } catch (const platform::JsonInvalidUtf8&) {
    throw QuorvelStorageFailure::invalidState("ترميز غير صالح");
  }
}

Json decode(std::string_view text) {
  // Checked ahead of the reader so that bad bytes surface as a storage failure and not as a JSON
  // error.
  if (!platform::isValidUtf8(text)) throw QuorvelStorageFailure::invalidState("UTF-8 غير صالح");
  return platform::readJson(text, platform::JsonTopLevel::anyValue);
}

}  // namespace quorvel::storage
