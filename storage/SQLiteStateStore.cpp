/*
 * Keeps the application state in one SQLite file, as named JSON sections plus one row for each
 * element of the three item lists. Constructing the store checks the file's version and creates
 * the tables that later calls rely on. Operations such as save() and load() open a connection of
 * their own through withConnection, whereas PagedReader keeps one open across its reads until
 * release(). save() writes only what differs, within one transaction, and raises a stored revision
 * by one; load() rebuilds the whole state, and the paged calls return a header and then the lists
 * piece by piece.
 */
#include "storage/SQLiteStateStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>
#include <vector>

#include "platform/JsonCodec.h"
#include "platform/WorkFolder.h"
#include "storage/StoreConnection.h"

namespace quorvel::storage {

namespace {

using platform::jsonMember;
using platform::jsonTextOr;

// The top-level lists that are stored row by row in state_items, with these names as the kind
// column's values. Other top-level keys become rows of state_sections.
constexpr std::array<const char*, 3> kItemKinds = {"employees", "records", "sourceArchives"};

// Each statement says IF NOT EXISTS, so running the script on a complete database changes nothing.
// The primary key on (kind,row_key) is what the ON CONFLICT clause in save() depends on, and
// items_order_idx serves the reads that filter by kind and sort by position.
constexpr const char* kSchemaScript =
    "CREATE TABLE IF NOT EXISTS save_metadata (\n"
    "  metadata_key TEXT PRIMARY KEY, metadata_value TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS state_sections (\n"
    "  section TEXT PRIMARY KEY, payload TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS state_items (\n"
    "  kind TEXT NOT NULL,\n"
    "  row_key TEXT NOT NULL,\n"
    "  position INTEGER NOT NULL,\n"
    "  employee_id TEXT,\n"
    "  work_date TEXT,\n"
    "  payload TEXT NOT NULL,\n"
    "  PRIMARY KEY(kind,row_key)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS items_order_idx ON state_items(kind,position);\n"
    "CREATE INDEX IF NOT EXISTS movement_lookup_idx ON state_items(kind,employee_id,work_date);";

constexpr const char* kNewerVersion = "إصدار قاعدة البيانات أحدث من إصدار التطبيق أو غير قابل للقراءة";
constexpr const char* kIncompleteSchema = "قاعدة SQLite ناقصة البنية؛ أوقف التشغيل بدلاً من إنشاء جداول فارغة";

bool isItemKind(std::string_view kind) {
  for (const char* k : kItemKinds) {
    if (kind == k) return true;
  }
  return false;
}

// An empty array passes. A null pointer, which stands for an absent key, does not.
bool isArrayOfObjects(const Json* value) {
  if (value == nullptr || !value->is_array()) return false;
  for (const auto& element : *value) {
    if (!element.is_object()) return false;
  }
  return true;
}

// The result of the version gate's reads on one connection.
enum class GateVerdict {
  pass,
  compileFailed,      // a statement of the gate could not be compiled
  versionUnreadable,  // "PRAGMA user_version" gave no row
  versionOutOfRange,  // below 0 or above 1
  tablesUnreadable,   // the table query ended with an error
  tablesMissing,      // version 1 without exactly the two state tables
};

// Reads the user version and, for version 1, which state tables exist.
GateVerdict readVersionGate(sqlite3* db, int& version) {
  sqlite3_stmt* raw = nullptr;
  const int compiled = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr);
  platform::SQLiteStatement versionQuery(raw);
  if (compiled != SQLITE_OK || !versionQuery) return GateVerdict::compileFailed;
  if (sqlite3_step(versionQuery.get()) != SQLITE_ROW) return GateVerdict::versionUnreadable;
  const sqlite3_int64 value = versionQuery.columnInt64(0);
  versionQuery.reset();
  if (value < 0 || value > 1) return GateVerdict::versionOutOfRange;
  version = static_cast<int>(value);
  // Version 0 means the schema step has not stamped the file yet, as with a new one, so missing
  // tables are no reason to refuse it.
  if (version != 1) return GateVerdict::pass;

  raw = nullptr;
  const int tablesCompiled = sqlite3_prepare_v2(
      db, "SELECT name FROM sqlite_master WHERE type='table' AND name IN ('state_items','state_sections')", -1, &raw,
      nullptr);
  platform::SQLiteStatement tables(raw);
  if (tablesCompiled != SQLITE_OK || !tables) return GateVerdict::compileFailed;
  std::set<std::string> names;
  int result;
  while ((result = sqlite3_step(tables.get())) == SQLITE_ROW) {
    if (!tables.columnIsNull(0)) names.insert(tables.columnText(0));
  }
  // Must come before the comparison: a query that broke off leaves an incomplete set of names,
  // which would look like missing tables and make the probe refuse a file it merely could not
  // read.
  if (result != SQLITE_DONE) return GateVerdict::tablesUnreadable;
  if (names != std::set<std::string>{"state_items", "state_sections"}) return GateVerdict::tablesMissing;
  return GateVerdict::pass;
}

// Row keys of one kind within one save. The first element with a given own key keeps it; an element
// whose own key is empty or taken falls back to "row-<index>-<own key>", extended by "-<n>" (n = 2, 3,
// ...) in the rare case that this fallback is itself taken, so no element ever overwrites another.
class RowKeys {
 public:
  std::string next(std::string own, std::int64_t index) {
    std::string key = std::move(own);
    // With own key "7" at indexes 0 and 3, the first element keeps "7" and the second gets
    // "row-3-7". An empty key at index 4 gives "row-4-". Because the index is part of a fallback
    // key, a duplicate that moves within its list is stored under a new key at the next save.
    if (key.empty() || taken_.count(key) != 0) {
      key = "row-" + std::to_string(index) + "-" + key;
      if (taken_.count(key) != 0) {
        for (std::int64_t n = 2;; ++n) {
          // Each candidate is built from the same fallback key, so suffixes do not pile up:
          // "row-3-7-2" is followed by "row-3-7-3". The loop ends because the set of taken keys is
          // finite.
          std::string candidate = key + "-" + std::to_string(n);
          if (taken_.count(candidate) == 0) {
            key = std::move(candidate);
            break;
          }
        }
      }
    }
    taken_.insert(key);
    return key;
  }

 private:
  std::unordered_set<std::string> taken_;
};

std::string ownRowKey(std::string_view kind, const Json& element) {
  // The separator keeps pairs apart that plain joining would merge, such as "1" with "23" and "12"
  // with "3". It also means that a record lacking both fields has a key that is not empty. Two
  // records of one employee on one date share a key, which RowKeys then resolves.
  if (kind == "records") return jsonTextOr(element, "employeeId") + '\x1F' + jsonTextOr(element, "date");
  return jsonTextOr(element, "id");
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and the connection layer

AttendanceSQLiteStore::AttendanceSQLiteStore(std::filesystem::path url) : url_(std::move(url)) {
  const auto folder = url_.parent_path();
  // A bare file name has an empty parent path, and then there is no folder to create or restrict.
  if (!folder.empty()) {
    platform::createDirectories(folder, 0700);
    platform::restrictFolderToOwner(folder);
  }
  // Comes before the file is created or opened for writing, so a database refused by the probe is
  // only ever opened read-only here.
  probeVersionGate();
  // A new database file is owner-only from its first byte; SQLite gives its -wal and -shm files the
  // main file's permissions. An existing file (or anything else at the path) is left to SQLite.
  {
    const int fd = ::open(url_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  // An exception here leaves the constructor, so constructing a store from a path succeeds only if
  // the schema step did.
  withConnection([](StoreConnection& connection) { createSchema(connection); });
  (void)::chmod(url_.c_str(), 0600);
}

void AttendanceSQLiteStore::probeVersionGate() const {
  struct stat info {};
  // A missing, empty or non-regular file has no version to judge, so the probe leaves it to the
  // steps that follow.
  if (::stat(url_.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return;
  int status = SQLITE_OK;
  auto database = platform::SQLiteDatabase::open(url_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, status);
  if (status != SQLITE_OK || !database) return;
  // Only what the probe read for certain refuses the file here; a file it could not read (not a database,
  // locked, a journal to recover) is left to the connection layer and the gate proper.
  int version = 0;
  const GateVerdict verdict = readVersionGate(database.get(), version);
  if (verdict == GateVerdict::versionOutOfRange) throw QuorvelStorageFailure::verification(kNewerVersion);
  if (verdict == GateVerdict::tablesMissing) throw QuorvelStorageFailure::verification(kIncompleteSchema);
}

void AttendanceSQLiteStore::withConnection(const std::function<void(StoreConnection&)>& body) const {
  // The connection is a local object, destroyed on return and also when body throws. Results
  // therefore have to be moved out through variables that the body captures.
  StoreConnection connection = StoreConnection::open(url_);
  body(connection);
}

void AttendanceSQLiteStore::createSchema(StoreConnection& connection) {
  int version = 0;
  // Unlike in the probe, every verdict other than pass stops the opening here, because the next
  // step writes to the database. The message for a bad version is worded to cover an unreadable
  // one too.
  switch (readVersionGate(connection.handle(), version)) {
    case GateVerdict::pass: break;
    case GateVerdict::compileFailed: throw QuorvelStorageFailure::sqlite(connection.errorMessage());
    case GateVerdict::versionUnreadable:
    case GateVerdict::versionOutOfRange: throw QuorvelStorageFailure::verification(kNewerVersion);
    case GateVerdict::tablesUnreadable:
    case GateVerdict::tablesMissing: throw QuorvelStorageFailure::verification(kIncompleteSchema);
  }
  connection.execute(kSchemaScript);
  // Stamped only after the tables exist. An interruption in between leaves version 0 and the
  // script simply runs again at the next opening, whereas a file stamped first could be left at
  // version 1 without its tables and be refused from then on.
  if (version == 0) connection.execute("PRAGMA user_version=1");
}

std::string AttendanceSQLiteStore::lastSavedAt() const {
  std::string result;
  withConnection([&](StoreConnection& connection) { result = connection.readLastSavedAt(); });
  return result;
}

bool AttendanceSQLiteStore::isInitialized() const {
  bool result = false;
  withConnection([&](StoreConnection& connection) {
    // save() refuses a state without settings, so this row tells a saved state from a bare schema.
    auto statement = connection.prepare("SELECT 1 FROM state_sections WHERE section='settings' LIMIT 1");
    result = connection.stepRow(statement);
  });
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Full save and whole load

void AttendanceSQLiteStore::save(const Json& state) const {
  // The input is checked before a connection is opened, so a malformed state is refused without
  // touching the database.
  const Json* settings = jsonMember(state, "settings");
  if (settings == nullptr || !settings->is_object() || !isArrayOfObjects(jsonMember(state, "employees")) ||
      !isArrayOfObjects(jsonMember(state, "records"))) {
    throw QuorvelStorageFailure::invalidState("حقول الإعدادات والموظفين والحركات مطلوبة");
  }
  // A missing "sourceArchives" means none; one that is there but not a list of objects is refused, so a
  // single stray element never deletes every stored archive entry.
  if (const Json* archives = jsonMember(state, "sourceArchives"); archives != nullptr && !isArrayOfObjects(archives)) {
    throw QuorvelStorageFailure::invalidState("قائمة الأرشيف غير صالحة");
  }

  withConnection([&](StoreConnection& connection) {
    // The rows, the deletions, the revision and the save time belong to one transaction, so other
    // connections see either the old state or the new one, not a mixture.
    connection.writeTransaction([&] {
      // The two temporary tables collect the keys present in this save, for the deletions at the
      // end. They last as long as the connection, so they are emptied first in case the steps run
      // again on it.
      connection.execute("CREATE TEMP TABLE IF NOT EXISTS seen_sections (section TEXT PRIMARY KEY)");
      connection.execute(
          "CREATE TEMP TABLE IF NOT EXISTS seen_items (kind TEXT, row_key TEXT, PRIMARY KEY(kind,row_key))");
      connection.execute("DELETE FROM seen_sections; DELETE FROM seen_items");

      // The WHERE clause turns an unchanged section into no write at all.
      auto sectionUpsert = connection.prepare(
          "INSERT INTO state_sections(section,payload) VALUES(?,?) ON CONFLICT(section) DO UPDATE SET "
          "payload=excluded.payload WHERE state_sections.payload<>excluded.payload");
      // Marking is separate from the upsert because an unchanged row is not written, yet must
      // still be known as present to survive the deletions.
      auto sectionMark = connection.prepare("INSERT OR IGNORE INTO seen_sections(section) VALUES(?)");
      // In SQL a comparison with NULL gives NULL, which the WHERE would take as no difference.
      // ifnull avoids that for the two nullable columns and treats NULL and empty text as equal.
      auto itemUpsert = connection.prepare(
          "INSERT INTO state_items(kind,row_key,position,employee_id,work_date,payload)\n"
          "VALUES(?,?,?,?,?,?) ON CONFLICT(kind,row_key) DO UPDATE SET\n"
          "position=excluded.position,employee_id=excluded.employee_id,\n"
          "work_date=excluded.work_date,payload=excluded.payload\n"
          "WHERE state_items.position<>excluded.position OR state_items.payload<>excluded.payload\n"
          "OR ifnull(state_items.employee_id,'')<>ifnull(excluded.employee_id,'')\n"
          "OR ifnull(state_items.work_date,'')<>ifnull(excluded.work_date,'')");
      auto itemMark = connection.prepare("INSERT OR IGNORE INTO seen_items(kind,row_key) VALUES(?,?)");

      auto writeSection = [&](const std::string& key, std::string_view payload) {
        StoreConnection::bind(sectionUpsert, 1, key);
        StoreConnection::bind(sectionUpsert, 2, payload);
        connection.step(sectionUpsert);
        StoreConnection::bind(sectionMark, 1, key);
        connection.step(sectionMark);
      };

      for (const auto& [key, value] : state.items()) {
        // The item lists are stored as rows further down. A revision key in the input is ignored,
        // since the new number comes from the stored one.
        if (isItemKind(key) || key == kRevisionSection) continue;
        writeSection(key, encode(value));
      }

      static const Json kNoItems = Json::array();
      for (const char* kind : kItemKinds) {
        const Json* items = jsonMember(state, kind);
        // A missing list is handled as an empty one: none of its keys are marked, so the rows
        // stored for that kind are deleted below. Only "sourceArchives" can be missing, as the
        // checks above require the other two.
        if (items == nullptr) items = &kNoItems;
        const bool isRecords = std::string_view(kind) == "records";
        // Starts afresh for each kind, because row keys have to be unique only within a kind.
        RowKeys rowKeys;
        std::int64_t index = 0;
        for (const auto& element : *items) {
          // The index serves twice, as part of a fallback key and as the stored position that lets
          // reads return the list in its input order.
          const std::string rowKey = rowKeys.next(ownRowKey(kind, element), index);
          StoreConnection::bind(itemUpsert, 1, kind);
          StoreConnection::bind(itemUpsert, 2, rowKey);
          StoreConnection::bind(itemUpsert, 3, index);
          StoreConnection::bind(itemUpsert, 4, isRecords ? jsonTextOr(element, "employeeId") : std::string());
          StoreConnection::bind(itemUpsert, 5, isRecords ? jsonTextOr(element, "date") : std::string());
          StoreConnection::bind(itemUpsert, 6, encode(element));
          connection.step(itemUpsert);
          StoreConnection::bind(itemMark, 1, kind);
          StoreConnection::bind(itemMark, 2, rowKey);
          connection.step(itemMark);
          ++index;
        }
      }

      const std::int64_t revision = connection.readRevision();
      // Adding 1 to the largest value would overflow, so the save is refused, and the exception
      // leaves the transaction body before any deletion.
      if (revision == INT64_MAX) {
        throw QuorvelStorageFailure::verification("مراجعة قاعدة البيانات بلغت أقصى قيمة ولا يمكن رفعها");
      }
      // Going through writeSection also marks the revision as seen, without which the next
      // statement would delete it. The number rises even when nothing else changed: 41 becomes 42.
      writeSection(kRevisionSection, std::to_string(revision + 1));

      // Both deletions have to follow the last mark, because whatever is unmarked by now is
      // removed.
      connection.execute("DELETE FROM state_sections WHERE section NOT IN (SELECT section FROM seen_sections)");
      connection.execute(
          "DELETE FROM state_items WHERE NOT EXISTS (SELECT 1 FROM seen_items s WHERE s.kind=state_items.kind AND "
          "s.row_key=state_items.row_key)");
      connection.writeLastSavedAt();
    });
  });
}

std::optional<Json> AttendanceSQLiteStore::load() const {
  std::optional<Json> result;
  withConnection([&](StoreConnection& connection) {
    Json state = Json::object();
    {
      auto sections = connection.prepare("SELECT section,payload FROM state_sections");
      std::string failure = "لم تكتمل قراءة أقسام قاعدة البيانات: ";
      for (;;) {
        const int step = sqlite3_step(sections.get());
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) throw QuorvelStorageFailure::sqlite(failure + connection.errorMessage());
        if (sections.columnIsNull(0) || sections.columnIsNull(1)) {
          throw QuorvelStorageFailure::invalidState("حقل قاعدة بيانات فارغ");
        }
        std::string section = sections.columnText(0);
        // The revision is the store's own bookkeeping and not part of the state. Adding it would
        // also keep the emptiness check below from recognising a database without a saved state.
        if (section == kRevisionSection) continue;
        state[section] = decode(sections.columnText(1));
      }
    }
    // Without any other section there is no saved state, which is reported as an empty optional
    // and not as an error.
    if (state.empty()) return;

    // Starting with three empty lists means the result contains each of them even if no row of
    // that kind is stored.
    Json lists = {{"employees", Json::array()}, {"records", Json::array()}, {"sourceArchives", Json::array()}};
    auto items = connection.prepare("SELECT kind,payload FROM state_items ORDER BY kind,position");
    for (;;) {
      const int step = sqlite3_step(items.get());
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        throw QuorvelStorageFailure::sqlite("لم تكتمل قراءة الحركات والأرشيف: " + connection.errorMessage());
      }
      if (items.columnIsNull(0) || items.columnIsNull(1))
        throw QuorvelStorageFailure::invalidState("صف محفوظ غير قابل للقراءة");
      Json item = decode(items.columnText(1));
      if (!item.is_object()) throw QuorvelStorageFailure::invalidState("صف محفوظ غير قابل للقراءة");
      const std::string kind = items.columnText(0);
      // Has to come before the lookup below, which would otherwise add a new list under the
      // unknown name.
      if (!isItemKind(kind)) throw QuorvelStorageFailure::invalidState("نوع جدول غير معروف");
      lists[kind].push_back(std::move(item));
    }
    for (auto& [kind, list] : lists.items()) state[kind] = std::move(list);

    const Json* settings = jsonMember(state, "settings");
    if (settings == nullptr || !settings->is_object()) {
      throw QuorvelStorageFailure::invalidState("الإعدادات أو الموظفون أو الحركات مفقودة");
    }
    result = std::move(state);
  });
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Revision and paged reads

std::int64_t AttendanceSQLiteStore::revision() const {
  std::int64_t result = 0;
  withConnection([&](StoreConnection& connection) { result = connection.readRevision(); });
  return result;
}

Json AttendanceSQLiteStore::pagedHeader() const {
  Json header;
  withConnection([&](StoreConnection& connection) { header = readPagedHeader(connection); });
  return header;
}

// Works on the caller's connection, so that the one-off pagedHeader() and PagedReader share the
// same reads and checks.
Json AttendanceSQLiteStore::readPagedHeader(StoreConnection& connection) {
  Json sections = Json::object();
  {
    auto statement =
        connection.prepare("SELECT section,payload FROM state_sections WHERE section<>'__quorvel_revision'");
    while (connection.stepRow(statement)) {
      if (statement.columnIsNull(0) || statement.columnIsNull(1))
        throw QuorvelStorageFailure::invalidState("قسم غير صالح");
      sections[statement.columnText(0)] = decode(statement.columnText(1));
    }
  }
  Json counts = Json::object();
  for (const char* kind : kItemKinds) {
    auto statement = connection.prepare("SELECT count(*) FROM state_items WHERE kind=?");
    StoreConnection::bind(statement, 1, kind);
    // count(*) gives a row even when nothing matches, with the value 0, so getting no row can only
    // be a failure.
    if (sqlite3_step(statement.get()) != SQLITE_ROW) throw QuorvelStorageFailure::sqlite("فشل قراءة عدد السجلات");
    counts[kind] = static_cast<std::int64_t>(statement.columnInt64(0));
  }
  // A database without sections is accepted and yields an empty object. Once there is any section,
  // settings has to be among them and be an object.
  if (!sections.empty()) {
    const Json* settings = jsonMember(sections, "settings");
    if (settings == nullptr || !settings->is_object()) {
      throw QuorvelStorageFailure::verification("إعدادات قاعدة البيانات ناقصة أو تالفة");
    }
  }
  const std::int64_t revision = connection.readRevision();
  std::string lastSavedAt = connection.readLastSavedAt();
  return {{"sections", std::move(sections)},
          {"counts", std::move(counts)},
          {"revision", revision},
          {"lastSavedAt", std::move(lastSavedAt)}};
}

namespace {

void checkPageArguments(std::string_view kind, std::int64_t offset, std::int64_t limit) {
  // The limit may run from 1 to 150. A larger one such as 151 is refused, not cut down, so a
  // caller never mistakes a shortened page for the end of the list.
  if (!isItemKind(kind) || offset < 0 || limit < 1 || limit > 150) {
    throw QuorvelStorageFailure::invalidState("صفحة غير صالحة");
  }
}

// Steps a page query to its end; its first column is the item's payload. `eachRow` sees every accepted row.
template <typename EachRow>
Json readPageRows(StoreConnection& connection, SQLiteStatement& statement, EachRow&& eachRow) {
  Json page = Json::array();
  while (connection.stepRow(statement)) {
    if (statement.columnIsNull(0)) throw QuorvelStorageFailure::verification("صف قاعدة البيانات غير صالح");
    Json item = decode(statement.columnText(0));
    if (!item.is_object()) throw QuorvelStorageFailure::verification("صف قاعدة البيانات غير صالح");
    page.push_back(std::move(item));
    // Called while the statement still stands on the accepted row, so the callback can read its
    // further columns.
    eachRow(statement);
  }
  return page;
}

}  // namespace

Json AttendanceSQLiteStore::readPage(std::string_view kind, std::int64_t offset, std::int64_t limit) const {
  checkPageArguments(kind, offset, limit);
  Json page;
  withConnection([&](StoreConnection& connection) {
    // With a limit of 100, an offset of 200 gives the 201st to 300th rows by position. SQLite has
    // to step over the skipped rows, so later pages cost more. An offset past the end gives an
    // empty array.
    auto statement =
        connection.prepare("SELECT payload FROM state_items WHERE kind=? ORDER BY position LIMIT ? OFFSET ?");
    StoreConnection::bind(statement, 1, kind);
    StoreConnection::bind(statement, 2, limit);
    StoreConnection::bind(statement, 3, offset);
    page = readPageRows(connection, statement, [](const SQLiteStatement&) {});
  });
  return page;
}

// ---------------------------------------------------------------------------------------------------
// The paged load's reads on one connection

PagedReader::PagedReader(AttendanceSQLiteStore store) : store_(std::move(store)) {}

// Defined here because destroying connection_ needs the complete StoreConnection type.
PagedReader::~PagedReader() = default;

StoreConnection& PagedReader::connection() {
  // Opened at the first read and then kept. The returned reference holds until release() or the
  // reader's destruction.
  if (!connection_) connection_ = std::make_unique<StoreConnection>(StoreConnection::open(store_.url()));
  return *connection_;
}

// The reader stays usable, since the next read opens a new connection.
void PagedReader::release() { connection_.reset(); }

void PagedReader::verifyIntegrity() { AttendanceSQLiteStore::checkIntegrity(connection()); }

Json PagedReader::pagedHeader() { return AttendanceSQLiteStore::readPagedHeader(connection()); }

std::int64_t PagedReader::revision() { return connection().readRevision(); }

// Items of equal position follow one another by row id, the order in which the index on (kind, position)
// holds them, which is also the order "ORDER BY position" with an offset gives: so the pages are exactly
// those of readPage(kind:offset:limit:), gaps and repeated positions included.
Json PagedReader::readPageAfter(std::string_view kind, Cursor& cursor, std::int64_t limit) {
  // The 0 merely satisfies the offset check, as paging by cursor has no offset.
  checkPageArguments(kind, 0, limit);
  StoreConnection& open = connection();
  // The pair comparison continues right after the last row read. From a cursor at position 5 and
  // row id 12, the rows (5,13) and (6,2) follow, while (5,12) and (4,30) do not. Numbered
  // parameters keep the limit at ?4 in both forms, so one bind call serves either.
  auto statement = open.prepare(cursor.started ? "SELECT payload,position,rowid FROM state_items WHERE kind=?1 AND "
                                                 "(position,rowid)>(?2,?3) ORDER BY position,rowid LIMIT ?4"
                                               : "SELECT payload,position,rowid FROM state_items WHERE kind=?1 "
                                                 "ORDER BY position,rowid LIMIT ?4");
  StoreConnection::bind(statement, 1, kind);
  if (cursor.started) {
    StoreConnection::bind(statement, 2, cursor.position);
    StoreConnection::bind(statement, 3, cursor.rowId);
  }
  StoreConnection::bind(statement, 4, limit);
  // The page advances a copy, so an exception midway leaves the caller's cursor in place and the
  // same page can be asked for again. An empty page leaves the cursor unchanged too.
  Cursor next = cursor;
  Json page = readPageRows(open, statement, [&](const SQLiteStatement& row) {
    next = Cursor{true, row.columnInt64(1), row.columnInt64(2)};
  });
  cursor = next;
  return page;
}

void AttendanceSQLiteStore::discardState() const {
  withConnection([](StoreConnection& connection) {
    // The revision is stored as a section and is therefore deleted as well. The tables themselves,
    // the user version and the rows of save_metadata stay.
    connection.writeTransaction([&] { connection.execute("DELETE FROM state_items; DELETE FROM state_sections"); });
  });
}

}  // namespace quorvel::storage
