#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/JsonCodec.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::storage {

class StoreConnection;

// The state storage engine bound to one SQLite database file (the state database "work.sqlite", or a
// stage file of a staged patch, which carries the same schema).
//
// File format: user_version 1, WAL journal; tables save_metadata (last_saved_at), state_sections (one
// row per top-level key of the application state; the reserved row "__quorvel_revision" holds the
// revision in decimal) and state_items (one row per element of "employees", "records",
// "sourceArchives", keyed by kind and row key, ordered by position). Payloads are the stored JSON form:
// compact, keys sorted at every depth, so equal values give equal texts.
//
// Thread safety: an instance holds nothing but its file location. Every operation opens its own
// connection (serialized mode, 5,000 ms busy wait), does its work and closes it before returning, so
// instances may be made freely, used from any thread for their own files, and see everything committed
// before the call. Every change runs in one "BEGIN IMMEDIATE" ... "COMMIT" transaction and is rolled
// back whole on any failure; SQLite's file locks order concurrent operations.
//
// Failures are QuorvelStorageFailure, or the file-system error / JSON reader error passed through.
class AttendanceSQLiteStore {
 public:
  // Creates the file's folder (missing folders 0700 at creation), applies the version gate and the
  // schema, and gives a new file 0600 at creation. A refused file is left as it was.
  explicit AttendanceSQLiteStore(std::filesystem::path url);

  const std::filesystem::path& url() const { return url_; }

  // The last save time (YYYY-MM-DDTHH:MM:SSZ), or the empty text when never saved.
  std::string lastSavedAt() const;
  // Whether the database holds state: a "settings" section exists.
  bool isInitialized() const;

  // Full save: makes the database hold exactly this application state and raises the revision by one.
  // "settings" must be an object, "employees" and "records" lists of objects, and "sourceArchives", when
  // present, a list of objects (missing: none); otherwise invalidState and nothing is written.
  void save(const platform::Json& state) const;
  // Whole load: the stored state with the three item kinds always present, or nothing when the database
  // holds no section besides the revision row.
  std::optional<platform::Json> load() const;
  // Returns the database to holding no state (no sections, no items, no revision row) in one
  // transaction. Used to take back a migration whose proof failed.
  void discardState() const;

  // The revision (0 without its row).
  std::int64_t revision() const;
  // {"sections", "counts", "revision", "lastSavedAt"} for a paged read.
  platform::Json pagedHeader() const;
  // At most `limit` (1 to 150) items of `kind` in position order, starting at place `offset`.
  platform::Json readPage(std::string_view kind, std::int64_t offset, std::int64_t limit = kDefaultPageLimit) const;
  static constexpr std::int64_t kDefaultPageLimit = 100;

  // On a stage file's store: validates one patch chunk and stages it whole or not at all.
  void stagePatchChunk(const platform::Json& chunk) const;
  // On a stage file's store: joins every fragment set and stages the operation it carries.
  void resolveStageFragments() const;
  // Merges the stage file at `at` into this database in one transaction on `expectedRevision`; with
  // `school` true, training identities are refused first. Returns the new revision. A stage file that is
  // missing or cannot be attached fails with `sqlite` kStageUnopened, SQLite's text and the path in its
  // detail only.
  static constexpr const char* kStageUnopened = "تعذر فتح ملف الدفعة المؤقت";
  std::int64_t applyStagedPatch(const std::filesystem::path& at, std::int64_t expectedRevision, bool school) const;

  // "PRAGMA integrity_check" must answer "ok", "PRAGMA foreign_key_check" nothing.
  void verifyIntegrity() const;
  // Online backup into a hidden temporary file beside `to`, verified, then renamed onto `to`. On any
  // failure `to` keeps its previous content and no temporary file remains.
  void backup(const std::filesystem::path& to) const;
  // Rehearses a restore of the copy at `from` in a private work folder made in `workParent` (the
  // temporary folder when empty); returns {"employees", "records"}.
  static std::map<std::string, std::int64_t> verifyBackupRestoration(const std::filesystem::path& from,
                                                                     const std::filesystem::path& workParent = {});

 private:
  friend class PagedReader;

  // Opens a connection, runs the body with it and closes it whether the body returned or threw.
  void withConnection(const std::function<void(StoreConnection&)>& body) const;
  static void createSchema(StoreConnection& connection);
  // The bodies of verifyIntegrity() and pagedHeader() on a connection the caller holds.
  static void checkIntegrity(StoreConnection& connection);
  static platform::Json readPagedHeader(StoreConnection& connection);
  // Refuses a file that fails the version gate before any connection setting touches it.
  void probeVersionGate() const;

  std::filesystem::path url_;
};

// The reads of one paged load on one connection, kept open from its header to its end instead of one
// connection per read. It reads exactly what the store's own operations read (the same checks, the same
// failures); pages follow the item order by position, continuing after the last item read rather than
// counting an offset from the start.
//
// Holding the connection changes nothing for writers: it holds no transaction between two calls (every
// statement is finished or reset before a call returns), so a save or a patch on another connection
// commits as usual and the next read sees it. `release()` closes the connection; the next read opens it
// again. Dropping the reader closes it too; when no other connection is open, SQLite then folds the log
// back and removes the -wal and -shm files, as after any other operation.
//
// Not thread safe: one owner on one thread.
class PagedReader {
 public:
  // Where the next page of a kind begins: after the item last read, in the order (position, row id) in
  // which the index on (kind, position) holds items of equal position. Empty: at the kind's first item.
  struct Cursor {
    bool started = false;
    std::int64_t position = 0;
    std::int64_t rowId = 0;
  };

  // Opens nothing yet: the first read opens the connection.
  explicit PagedReader(AttendanceSQLiteStore store);
  ~PagedReader();
  PagedReader(const PagedReader&) = delete;
  PagedReader& operator=(const PagedReader&) = delete;

  const AttendanceSQLiteStore& store() const { return store_; }
  bool isOpen() const { return connection_ != nullptr; }

  void verifyIntegrity();
  platform::Json pagedHeader();
  std::int64_t revision();
  // At most `limit` (1 to 150) items of `kind` after `cursor`, in position order; on success `cursor` moves
  // past the last item returned. The checks and failures of AttendanceSQLiteStore::readPage.
  platform::Json readPageAfter(std::string_view kind, Cursor& cursor,
                               std::int64_t limit = AttendanceSQLiteStore::kDefaultPageLimit);
  // Closes the connection now; nothing else changes.
  void release();

 private:
  // The open connection, opened first when there is none. A failed read keeps it open: its statement
  // was finalized, so it holds no transaction.
  StoreConnection& connection();

  AttendanceSQLiteStore store_;
  std::unique_ptr<StoreConnection> connection_;
};

}  // namespace quorvel::storage
