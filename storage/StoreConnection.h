#pragma once

// The connection layer under AttendanceSQLiteStore: one connection per store operation, the statement
// routines that turn SQLite results into QuorvelStorageFailure, the payload codec, the write transaction
// and the shared readers of the revision and the last save time. Internal to storage/.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/JsonCodec.h"
#include "platform/SQLite.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::storage {

using Json = platform::Json;
using platform::SQLiteStatement;

inline constexpr const char* kRevisionSection = "__quorvel_revision";

class StoreConnection {
 public:
  // Opens the file read-write (created when missing) in serialized mode and applies, in order,
  // busy_timeout=5000, journal_mode=WAL, synchronous=FULL, foreign_keys=ON. Throws `sqlite` with SQLite's
  // message (or a fixed text when SQLite returned no handle); a connection that fails a setting is closed.
  static StoreConnection open(const std::filesystem::path& path);

  sqlite3* handle() const { return database_.get(); }
  std::string errorMessage() const { return database_.errorMessage(); }

  // Runs one or more statements; result rows are ignored. Throws `sqlite`.
  void execute(const std::string& sql);
  // Compiles the first statement of the text; an empty text is a failure. Throws `sqlite`.
  SQLiteStatement prepare(std::string_view sql);
  // Steps a write statement, which must finish with SQLITE_DONE; it is then reset and its bindings
  // cleared for the next row. Any other result throws `sqlite`, leaving the statement to its owner.
  void step(SQLiteStatement& statement);
  // Steps a read statement once: true for a row, false at the end; any other result throws `sqlite`
  // with `failure` as the message, or SQLite's own message when `failure` is empty.
  bool stepRow(SQLiteStatement& statement, std::string_view failure = {});
  // Binds a text (copied by SQLite) or a 64-bit integer at a parameter index counted from 1. Throws
  // `sqlite` with a fixed text.
  static void bind(SQLiteStatement& statement, int index, std::string_view text);
  static void bind(SQLiteStatement& statement, int index, std::int64_t value);

  // The revision: 0 without its row; `verification` when the row is not a non-negative 64-bit decimal.
  std::int64_t readRevision();
  // The last save time, or the empty text when never saved. Throws `sqlite`.
  std::string readLastSavedAt();
  // Sets the last save time to now (UTC, whole seconds, "Z"). Only inside a write transaction.
  void writeLastSavedAt();
  // Writes the revision row (decimal digits) with one statement.
  void writeRevision(std::int64_t revision);

  // "BEGIN IMMEDIATE", the body, "COMMIT". Until the COMMIT has succeeded every way out ends in
  // "ROLLBACK" (whose own failure is ignored) and the body's failure is rethrown. The body's statements
  // are its own locals, so they are finalized before the ROLLBACK runs.
  template <typename Body>
  auto writeTransaction(Body&& body) -> decltype(body()) {
    execute("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        execute("COMMIT");
      } else {
        auto result = body();
        execute("COMMIT");
        return result;
      }
    } catch (...) {
      rollbackQuietly();
      throw;
    }
  }

  void rollbackQuietly() noexcept;

 private:
  explicit StoreConnection(platform::SQLiteDatabase database) : database_(std::move(database)) {}
  platform::SQLiteDatabase database_;
};

// The stored JSON form (compact, keys sorted at every depth, "\/", raw UTF-8, fragments allowed).
// Invalid UTF-8 in the value: `invalidState("ترميز غير صالح")`; other writer failures pass on.
std::string encode(const Json& value);
// Reads any JSON text, fragments included. Bytes that are not UTF-8: `invalidState("UTF-8 غير صالح")`;
// text that is not JSON: the reader's error (platform::JsonError), unchanged.
Json decode(std::string_view text);

// Parses "an optional sign followed by digits and nothing else" as a 64-bit signed value.
bool parseDecimalInt64(std::string_view text, std::int64_t& out);

}  // namespace quorvel::storage
