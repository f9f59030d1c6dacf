// Staged patches: the stage file's delta tables, patch chunks, patch fragments, and the merge of a stage
// file into the state database.
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"
#include "storage/SQLiteStateStore.h"
#include "storage/StoreConnection.h"

namespace quorvel::storage {

namespace {

using platform::jsonMember;
using platform::jsonTextOr;

// IF NOT EXISTS lets many chunks go to one stage file. The primary keys leave one row per section,
// item or fragment part, so a later chunk replaces what an earlier one staged under the same key.
constexpr const char* kDeltaTablesScript =
    "CREATE TABLE IF NOT EXISTS delta_sections (section TEXT PRIMARY KEY,payload TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS delta_items (kind TEXT NOT NULL,row_key TEXT NOT NULL,position INTEGER NOT NULL,"
    "employee_id TEXT,work_date TEXT,payload TEXT NOT NULL,PRIMARY KEY(kind,row_key));\n"
    "CREATE TABLE IF NOT EXISTS delta_deleted_sections (section TEXT PRIMARY KEY);\n"
    "CREATE TABLE IF NOT EXISTS delta_deleted_items (kind TEXT NOT NULL,row_key TEXT NOT NULL,PRIMARY KEY(kind,row_key));\n"
    "CREATE TABLE IF NOT EXISTS delta_fragments (identifier TEXT NOT NULL, part INTEGER NOT NULL, total INTEGER NOT NULL, "
    "data TEXT NOT NULL,PRIMARY KEY(identifier,part));";

// Counts the entries of all five lists together: 500 pass, 501 are refused.
constexpr std::size_t kMaximumChunkEntries = 500;
// The largest joined fragment set: the size of the largest whole save, so one operation never holds more
// in memory than a whole save may.
constexpr std::size_t kMaximumJoinedBytes = 69'999'999;
// Counted in graphemes, not bytes, so an id in a multi-byte script is not cut shorter than a Latin
// one.
constexpr std::size_t kMaximumFragmentIdCharacters = 80;
constexpr long long kMaximumFragmentTotal = 100000;
// Size of one fragment's text in bytes. Against the joined limit above, 466 full fragments
// (69,900,000 bytes) fit and a 467th is refused.
constexpr std::size_t kMaximumFragmentBytes = 150000;

bool isItemKind(const Json& kind) {
  return kind.is_string() && (kind == "employees" || kind == "records" || kind == "sourceArchives");
}

// Takes a pointer so that a missing member, a value of another type and an empty string all give
// the same false.
bool isNonEmptyText(const Json* value) {
  return value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty();
}

// The five lists of a chunk, each empty when it is missing, not an array, or holds an element of the
// wrong shape (one stray element empties its whole list).
struct ChunkLists {
  // These point into the chunk passed to readChunkLists and own nothing, so the chunk must outlive
  // the lists and stay unmodified while they are in use.
  std::vector<const Json*> sections, items, fragments, removedSections, removedItems;

  std::size_t total() const {
    return sections.size() + items.size() + fragments.size() + removedSections.size() + removedItems.size();
  }
};

template <typename Accepts>
std::vector<const Json*> listOf(const Json& chunk, const char* key, Accepts accepts) {
  std::vector<const Json*> list;
  const auto it = chunk.find(key);
  if (it == chunk.end() || !it->is_array()) return list;
  for (const auto& element : *it) {
    if (!accepts(element)) return {};
    list.push_back(&element);
  }
  return list;
}

ChunkLists readChunkLists(const Json& chunk) {
  ChunkLists lists;
  // A chunk that is not an object counts as one with nothing in it, not as an error.
  if (!chunk.is_object()) return lists;
  const auto isObject = [](const Json& e) { return e.is_object(); };
  lists.sections = listOf(chunk, "sections", isObject);
  lists.items = listOf(chunk, "items", isObject);
  lists.fragments = listOf(chunk, "fragments", isObject);
  lists.removedSections = listOf(chunk, "removedSections", [](const Json& e) { return e.is_string(); });
  // Each member must be a string, not just kind and key: an entry with an extra "position": 3
  // empties the whole list. An empty object passes here and is refused later by stageRemovals.
  lists.removedItems = listOf(chunk, "removedItems", [](const Json& e) {
    if (!e.is_object()) return false;
    for (const auto& [key, value] : e.items()) {
      if (!value.is_string()) return false;
    }
    return true;
  });
  return lists;
}

// Prepares and runs a statement once, binding the texts in order from parameter 1, as SQLite
// numbers them. The texts are views, so their owners must live until the call returns.
void runSingle(StoreConnection& connection, const char* sql, std::initializer_list<std::string_view> texts) {
  auto statement = connection.prepare(sql);
  int index = 1;
  for (const auto text : texts) StoreConnection::bind(statement, index++, text);
  connection.step(statement);
}

void stageSections(StoreConnection& connection, const ChunkLists& lists, SQLiteStatement& write) {
  for (const Json* entry : lists.sections) {
    const Json* key = jsonMember(*entry, "key");
    const Json* value = jsonMember(*entry, "value");
    // The revision is kept as a section but belongs to applyStagedPatch, which checks and raises
    // it. A patch that could write it would defeat that check.
    if (!isNonEmptyText(key) || *key == kRevisionSection || value == nullptr) {
      throw QuorvelStorageFailure::invalidState("تعديل قسم غير صالح");
    }
    const auto& section = key->get_ref<const std::string&>();
    // A section is staged either as a write or as a removal. Staging a write therefore withdraws a
    // removal left by an earlier chunk.
    runSingle(connection, "DELETE FROM delta_deleted_sections WHERE section=?", {section});
    StoreConnection::bind(write, 1, section);
    StoreConnection::bind(write, 2, encode(*value));
    connection.step(write);
  }
}

void stageItems(StoreConnection& connection, const ChunkLists& lists, SQLiteStatement& write) {
  for (const Json* entry : lists.items) {
    const Json* kind = jsonMember(*entry, "kind");
    const Json* key = jsonMember(*entry, "key");
    const Json* position = jsonMember(*entry, "position");
    const Json* value = jsonMember(*entry, "value");
    // Starts out of range, so a position that yields no integer cannot pass for a valid one.
    long long place = -1;
    if (kind == nullptr || !isItemKind(*kind) || !isNonEmptyText(key) || position == nullptr ||
        !platform::jsonInteger(*position, place) || place < 0 || value == nullptr || !value->is_object()) {
      throw QuorvelStorageFailure::invalidState("حركة غير صالحة");
    }
    const auto& kindText = kind->get_ref<const std::string&>();
    const auto& rowKey = key->get_ref<const std::string&>();
    const bool isRecords = kindText == "records";
    runSingle(connection, "DELETE FROM delta_deleted_items WHERE kind=? AND row_key=?", {kindText, rowKey});
    StoreConnection::bind(write, 1, kindText);
    StoreConnection::bind(write, 2, rowKey);
    StoreConnection::bind(write, 3, static_cast<std::int64_t>(place));
    // Only records fill the employee and date columns, taken from the value itself so that they
    // agree with the payload. The other kinds store empty text there.
    StoreConnection::bind(write, 4, isRecords ? jsonTextOr(*value, "employeeId") : std::string());
    StoreConnection::bind(write, 5, isRecords ? jsonTextOr(*value, "date") : std::string());
    StoreConnection::bind(write, 6, encode(*value));
    connection.step(write);
  }
}

void stageFragments(StoreConnection& connection, const ChunkLists& lists, SQLiteStatement& write) {
  for (const Json* entry : lists.fragments) {
    const Json* id = jsonMember(*entry, "id");
    const Json* part = jsonMember(*entry, "part");
    const Json* total = jsonMember(*entry, "total");
    const Json* text = jsonMember(*entry, "text");
    long long partNumber = -1;
    long long totalCount = 0;
    // The order of the tests matters: each pointer and type is checked before its value is read,
    // and both numbers are parsed before they are compared. Parts count from 0, so a total of 3
    // allows parts 0, 1 and 2.
    bool valid = id != nullptr && id->is_string() && id->get_ref<const std::string&>().rfind("op-", 0) == 0 &&
                 part != nullptr && platform::jsonInteger(*part, partNumber) && partNumber >= 0 && total != nullptr &&
                 platform::jsonInteger(*total, totalCount) && totalCount >= 1 && totalCount <= kMaximumFragmentTotal &&
                 partNumber < totalCount && text != nullptr && text->is_string() &&
                 text->get_ref<const std::string&>().size() <= kMaximumFragmentBytes;
    // Graphemes are counted only once the id is known to be a string and valid UTF-8.
    if (valid) {
      const std::string& idText = id->get_ref<const std::string&>();
      valid = platform::isValidUtf8(idText) && platform::graphemeCount(idText) <= kMaximumFragmentIdCharacters;
    }
    if (!valid) throw QuorvelStorageFailure::invalidState("جزء أرشيف غير صالح");
    // The id and part form the key, so sending the same part again replaces its text instead of
    // adding a second copy.
    StoreConnection::bind(write, 1, id->get_ref<const std::string&>());
    StoreConnection::bind(write, 2, static_cast<std::int64_t>(partNumber));
    StoreConnection::bind(write, 3, static_cast<std::int64_t>(totalCount));
    StoreConnection::bind(write, 4, text->get_ref<const std::string&>());
    connection.step(write);
  }
}

void stageRemovals(StoreConnection& connection, const ChunkLists& lists, SQLiteStatement& removeSection,
                   SQLiteStatement& removeItem) {
  for (const Json* entry : lists.removedSections) {
    const auto& section = entry->get_ref<const std::string&>();
    // The list check only made sure that this is a string, so the empty name and the revision are
    // refused here.
    if (section.empty() || section == kRevisionSection) throw QuorvelStorageFailure::invalidState("حذف غير مسموح");
    // Needed for the removal to hold: applyStagedPatch deletes before it inserts, so a write left
    // in delta_sections would bring the section back.
    runSingle(connection, "DELETE FROM delta_sections WHERE section=?", {section});
    StoreConnection::bind(removeSection, 1, section);
    connection.step(removeSection);
  }
  for (const Json* entry : lists.removedItems) {
    const Json* kind = jsonMember(*entry, "kind");
    const Json* key = jsonMember(*entry, "key");
    if (kind == nullptr || !isItemKind(*kind) || !isNonEmptyText(key)) {
      throw QuorvelStorageFailure::invalidState("حذف حركة غير صالح");
    }
    const auto& kindText = kind->get_ref<const std::string&>();
    const auto& rowKey = key->get_ref<const std::string&>();
    // As for sections, an earlier staged write of this item would otherwise be inserted again
    // after the deletion.
    runSingle(connection, "DELETE FROM delta_items WHERE kind=? AND row_key=?", {kindText, rowKey});
    StoreConnection::bind(removeItem, 1, kindText);
    StoreConnection::bind(removeItem, 2, rowKey);
    connection.step(removeItem);
  }
}

// The one-entry chunk that stages the operation carried by a fragment set.
Json chunkForOperation(const Json& operation) {
  // The caller has already made sure that type is present and a string; at() would throw a JSON
  // exception, not a storage failure, if it were missing.
  const std::string& type = operation.at("type").get_ref<const std::string&>();
  // The fallbacks are chosen to fail the staging checks. An item without a position gets -1, for
  // example, which stageItems refuses, so no separate validation is needed here.
  const auto valueOr = [&](const char* key, Json fallback) {
    const auto it = operation.find(key);
    return it == operation.end() ? fallback : *it;
  };
  if (type == "section") {
    return {{"sections", Json::array({Json{{"key", valueOr("key", "")}, {"value", valueOr("value", nullptr)}}})}};
  }
  if (type == "item") {
    return {{"items", Json::array({Json{{"kind", valueOr("kind", "")},
                                        {"key", valueOr("key", "")},
                                        {"position", valueOr("position", -1)},
                                        {"value", valueOr("value", nullptr)}}})}};
  }
  if (type == "removedSection") return {{"removedSections", Json::array({valueOr("key", "")})}};
  if (type == "removedItem") {
    return {{"removedItems", Json::array({Json{{"kind", valueOr("kind", "")}, {"key", valueOr("key", "")}}})}};
  }
  // Fragments are not among the accepted types, so a joined operation cannot carry further
  // fragments.
  throw QuorvelStorageFailure::invalidState("نوع تعديل غير مسموح");
}

}  // namespace

// Run on a store opened on the stage file, not on the state database. The size is checked before a
// connection is opened, so an oversized chunk does not touch the file.
void AttendanceSQLiteStore::stagePatchChunk(const Json& chunk) const {
  const ChunkLists lists = readChunkLists(chunk);
  if (lists.total() > kMaximumChunkEntries) throw QuorvelStorageFailure::invalidState("دفعة كبيرة للغاية");

  withConnection([&](StoreConnection& connection) {
    // The tables must exist before the statements below are prepared, since SQLite resolves table
    // names at that point. Even an empty chunk creates them, and applyStagedPatch needs them to be
    // there.
    connection.execute(kDeltaTablesScript);
    connection.writeTransaction([&] {
      auto sectionWrite = connection.prepare("INSERT OR REPLACE INTO delta_sections(section,payload) VALUES(?,?)");
      auto itemWrite = connection.prepare(
          "INSERT OR REPLACE INTO delta_items(kind,row_key,position,employee_id,work_date,payload) VALUES(?,?,?,?,?,?)");
      auto sectionRemoval = connection.prepare("INSERT OR IGNORE INTO delta_deleted_sections(section) VALUES(?)");
      auto itemRemoval = connection.prepare("INSERT OR IGNORE INTO delta_deleted_items(kind,row_key) VALUES(?,?)");
      auto fragmentWrite =
          connection.prepare("INSERT OR REPLACE INTO delta_fragments(identifier,part,total,data) VALUES(?,?,?,?)");
      // Removals come last, so when one chunk both writes and removes the same key, the removal
      // wins.
      stageSections(connection, lists, sectionWrite);
      stageItems(connection, lists, itemWrite);
      stageFragments(connection, lists, fragmentWrite);
      stageRemovals(connection, lists, sectionRemoval, itemRemoval);
    });
  });
}

// Turns each complete fragment set into a normal staged entry. The identifiers are gathered first
// and each set is then read in a connection of its own, because stagePatchChunk opens another one
// to write. A broken set stops the loop after earlier sets have been staged. The fragments stay in
// their table, so a second run stages the same operations again.
void AttendanceSQLiteStore::resolveStageFragments() const {
  std::vector<std::string> identifiers;
  withConnection([&](StoreConnection& connection) {
    // The order is that of text, so "op-10" comes before "op-2". When two sets touch the same key,
    // the one with the later identifier decides.
    auto statement = connection.prepare("SELECT DISTINCT identifier FROM delta_fragments ORDER BY identifier");
    while (connection.stepRow(statement, "فشل قراءة أجزاء الحفظ")) {
      if (statement.columnIsNull(0)) throw QuorvelStorageFailure::verification("معرّف جزء فارغ");
      identifiers.push_back(statement.columnText(0));
    }
  });

  for (const auto& identifier : identifiers) {
    std::string joined;
    withConnection([&](StoreConnection& connection) {
      auto statement =
          connection.prepare("SELECT part,total,data FROM delta_fragments WHERE identifier=? ORDER BY part");
      StoreConnection::bind(statement, 1, identifier);
      int expected = 0;
      int total = 0;
      int result;
      while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const int part = sqlite3_column_int(statement.get(), 0);
        const int rowTotal = sqlite3_column_int(statement.get(), 1);
        // Rows arrive sorted by part and must match a counter from 0: parts 0, 1, 3 fail at 3,
        // where 2 was expected. The first row sets the total and the others must repeat it.
        if (part != expected || rowTotal <= 0 || (expected > 0 && rowTotal != total) || statement.columnIsNull(2)) {
          throw QuorvelStorageFailure::verification("جزء مفقود أو غير متسلسل");
        }
        total = rowTotal;
        // The joined operation is bounded like a whole save, before it is built in memory.
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 2));
        if (joined.size() + bytes > kMaximumJoinedBytes)
          throw QuorvelStorageFailure::invalidState("مجموعة أجزاء أكبر من الحد المسموح");
        joined += statement.columnText(2);
        ++expected;
      }
      // Catches what the loop cannot: a read that ended in an error, and missing parts at the end.
      // Parts 0 and 1 of a total of 3 leave expected at 2 and are refused.
      if (result != SQLITE_DONE || expected == 0 || expected != total) {
        throw QuorvelStorageFailure::verification("أجزاء الأرشيف ناقصة");
      }
    });

    const Json operation = platform::readJson(joined, platform::JsonTopLevel::containersOnly);
    // The text can be tens of megabytes and is no longer needed once parsed. clear() alone would
    // keep its memory, so shrink_to_fit() asks for it back before the operation is staged.
    joined.clear();
    joined.shrink_to_fit();
    const Json* type = operation.is_object() ? jsonMember(operation, "type") : nullptr;
    if (type == nullptr || !type->is_string())
      throw QuorvelStorageFailure::invalidState("بيانات جزء غير قابلة للقراءة");
    // Goes through the same path as a directly sent entry, so a joined operation meets the same
    // checks.
    stagePatchChunk(chunkForOperation(operation));
  }
}

// Merges the stage file into this database and returns the new revision. It does not read
// delta_fragments, so resolveStageFragments must have run first if the stage holds fragments. The
// stage file is not deleted here.
std::int64_t AttendanceSQLiteStore::applyStagedPatch(const std::filesystem::path& at, std::int64_t expectedRevision,
                                                     bool school) const {
  // Compares spellings without needing the file to exist: /d/x/../s.sqlite and /d/s.sqlite come
  // out equal.
  const auto standardized = [](const std::filesystem::path& p) {
    return std::filesystem::absolute(p).lexically_normal();
  };
  if (expectedRevision < 0 || standardized(at) == standardized(url_)) {
    throw QuorvelStorageFailure::invalidState("مرجع دفعة غير صالح");
  }

  // ATTACH would create a missing file; a stage file that is not there is refused without leaving one.
  std::error_code ignored;
  if (!std::filesystem::exists(at, ignored)) {
    throw QuorvelStorageFailure::sqlite(kStageUnopened).withDetail("no stage file at " + at.string());
  }

  std::int64_t newRevision = 0;
  withConnection([&](StoreConnection& connection) {
    {
      // The path is bound as a parameter, so quotes in it need no escaping. The block ends the
      // statement before the merge starts.
      auto attach = connection.prepare("ATTACH DATABASE ? AS staged");
      StoreConnection::bind(attach, 1, at.string());
      try {
        connection.step(attach);
      } catch (QuorvelStorageFailure& failure) {
        // SQLite's text names the stage file's whole path: it stays in the failure's detail.
        throw QuorvelStorageFailure::sqlite(kStageUnopened).withDetail(failure.message() + " (" + at.string() + ")");
      }
    }
    // Created only after ATTACH succeeded, and runs on return and on exceptions alike. The
    // transaction and the guard statement are inside its lifetime, so they have ended by then;
    // SQLite refuses to detach a database that is still in use. The result is ignored because a
    // destructor must not throw.
    struct Detach {
      StoreConnection& connection;
      ~Detach() { sqlite3_exec(connection.handle(), "DETACH DATABASE staged", nullptr, nullptr, nullptr); }
    } detach{connection};

    if (school) {
      // For a school database, looks for one staged employee or record that carries a training
      // mark. A ten-character national value starting with eight zeros, such as 0000000012, counts
      // as one. It runs before the transaction, so a refusal comes before any change.
      auto guard = connection.prepare(
          "SELECT 1 FROM staged.delta_items WHERE\n"
          "(kind='employees' AND (json_extract(payload,'$.id') LIKE 'fiction-employee-%' OR "
          "(length(json_extract(payload,'$.national'))=10 AND json_extract(payload,'$.national') LIKE '00000000%'))) OR\n"
          "(kind='records' AND json_extract(payload,'$.employeeId') LIKE 'fiction-employee-%') LIMIT 1");
      // Only a search that finished without a match lets the merge go on. A found row and an
      // SQLite error, such as a payload that is not valid JSON, both refuse it.
      if (sqlite3_step(guard.get()) != SQLITE_DONE) {
        throw QuorvelStorageFailure::verification("تم منع اختلاط بيانات التدريب ببيانات المدرسة");
      }
    }

    newRevision = connection.writeTransaction([&] {
      // Read inside the transaction that also makes the changes, so the comparison and the merge
      // apply to the same state. A caller holding an older revision must reload.
      if (connection.readRevision() != expectedRevision) {
        throw QuorvelStorageFailure::verification("تغيرت القاعدة أثناء الحفظ؛ يلزم إعادة تحميلها قبل التعديل");
      }
      // Adding 1 to the largest 64-bit value would overflow, which is undefined for signed
      // integers.
      if (expectedRevision == INT64_MAX) {
        throw QuorvelStorageFailure::verification("مراجعة قاعدة البيانات بلغت أقصى قيمة ولا يمكن رفعها");
      }
      // Deletions run before insertions, so a key present in both would end up written. Rows that
      // the stage does not name are left alone.
      connection.execute(
          "DELETE FROM state_items WHERE EXISTS (SELECT 1 FROM staged.delta_deleted_items d WHERE d.kind=state_items.kind "
          "AND d.row_key=state_items.row_key);\n"
          "DELETE FROM state_sections WHERE section IN (SELECT section FROM staged.delta_deleted_sections);\n"
          "INSERT OR REPLACE INTO state_sections(section,payload) SELECT section,payload FROM staged.delta_sections;\n"
          "INSERT OR REPLACE INTO state_items(kind,row_key,position,employee_id,work_date,payload)\n"
          "   SELECT kind,row_key,position,employee_id,work_date,payload FROM staged.delta_items;");
      {
        // Checked after the merge, so it covers a patch that removed the settings or replaced them
        // with something other than an object. A patch that leaves them out passes on the stored
        // row.
        auto settings = connection.prepare("SELECT payload FROM state_sections WHERE section='settings'");
        if (sqlite3_step(settings.get()) != SQLITE_ROW || settings.columnIsNull(0) ||
            !decode(settings.columnText(0)).is_object()) {
          throw QuorvelStorageFailure::invalidState("لا يمكن حفظ قاعدة دون الإعدادات");
        }
      }
      // Raised by exactly one per merge, however many rows changed: a patch made against revision
      // 7 leaves 8. The next patch must then expect 8.
      connection.writeRevision(expectedRevision + 1);
      connection.writeLastSavedAt();
      return expectedRevision + 1;
    });
  });
  return newRevision;
}

}  // namespace quorvel::storage
