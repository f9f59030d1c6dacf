// The store against real SQLite files: format and version gate, connection layer, full save, whole load,
// revision and paged reads.
#include "storage/SQLiteStateStore.h"

#include <sys/stat.h>

#include <regex>

#include "platform/FileIO.h"
#include "storage/StoreConnection.h"
#include "storage/StoreTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using quorvel::test::TempDir;

// ----- format, gate, connection layer

TEST(StoreFormat, NewFileGetsSchemaVersionAndPermissions) {
  TempDir dir;
  // Neither parent directory exists yet, so opening the store has to create both, and the next
  // lines check that each one is closed to other users.
  const fs::path file = dir / "deep" / "er" / "work.sqlite";
  AttendanceSQLiteStore store(file);
  EXPECT_EQ(quorvel::test::permissionBits(dir / "deep"), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(file.parent_path()), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(file), 0600u);
  EXPECT_EQ(queryOne(file, "PRAGMA user_version"), "1");
  // WAL mode is recorded in the database file, which is why a separate connection sees it.
  EXPECT_EQ(queryOne(file, "PRAGMA journal_mode"), "wal");
  // The sqlite_autoindex entries are made by SQLite for the primary keys of the three tables. The
  // list is exact, so adding a table or index to the schema means changing it here.
  EXPECT_EQ(query(file, "SELECT name FROM sqlite_master ORDER BY name"),
            (std::vector<std::string>{"items_order_idx", "movement_lookup_idx", "save_metadata",
                                      "sqlite_autoindex_save_metadata_1", "sqlite_autoindex_state_items_1",
                                      "sqlite_autoindex_state_sections_1", "state_items", "state_sections"}));
  // A complete schema is not yet a state: an empty database reports revision 0 and load gives
  // nullopt rather than an empty state, so callers can tell the two apart.
  EXPECT_FALSE(store.isInitialized());
  EXPECT_EQ(store.lastSavedAt(), "");
  EXPECT_EQ(store.revision(), 0);
  EXPECT_EQ(store.load(), std::nullopt);
}

TEST(StoreFormat, VersionGateRefusesWithoutTouchingTheFile) {
  struct Case {
    const char* name;
    const char* setup;
    const char* message;
  };
  // A negative number is refused just like one that is too high. A file that claims version 1 but
  // lacks a state table is refused as damaged, whereas a file on version 0 is completed, as
  // OlderFilesAreCompletedInPlace shows.
  const Case cases[] = {
      {"user_version 2", "PRAGMA user_version=2; CREATE TABLE t(x);",
       "إصدار قاعدة البيانات أحدث من إصدار التطبيق أو غير قابل للقراءة"},
      {"user_version -1", "PRAGMA user_version=-1;", "إصدار قاعدة البيانات أحدث من إصدار التطبيق أو غير قابل للقراءة"},
      {"version 1 without state_items",
       "PRAGMA user_version=1; CREATE TABLE state_sections(section TEXT PRIMARY KEY, payload TEXT NOT NULL);",
       "قاعدة SQLite ناقصة البنية؛ أوقف التشغيل بدلاً من إنشاء جداول فارغة"},
      {"version 1 without any table", "PRAGMA user_version=1;",
       "قاعدة SQLite ناقصة البنية؛ أوقف التشغيل بدلاً من إنشاء جداول فارغة"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir / "old.sqlite";
    query(file, c.setup);
    const std::string before = platform::readFile(file);
    // The braces matter: with parentheses, a statement of this form would declare a variable
    // called file instead of opening the store.
    EXPECT_STORAGE_FAILURE(AttendanceSQLiteStore{file}, verification, c.message);
    // The gate has to read the version before it writes anything, so the file is compared byte by
    // byte and not just by its tables.
    EXPECT_EQ(platform::readFile(file), before) << c.name;
    EXPECT_FALSE(fs::exists(file.string() + "-wal")) << c.name;
  }
}

TEST(StoreFormat, OlderFilesAreCompletedInPlace) {
  TempDir dir;
  const fs::path file = dir / "v0.sqlite";
  query(file,
        "CREATE TABLE state_sections (section TEXT PRIMARY KEY, payload TEXT NOT NULL);"
        "CREATE TABLE state_items (kind TEXT NOT NULL, row_key TEXT NOT NULL, position INTEGER NOT NULL,"
        " employee_id TEXT, work_date TEXT, payload TEXT NOT NULL, PRIMARY KEY(kind,row_key));"
        "INSERT INTO state_sections VALUES('settings','{}'),('__quorvel_revision','7');");
  // SQLite gives a file version 0 unless told otherwise, so this one counts as older. Opening it
  // adds the missing table and sets the version, and the stored revision 7 has to survive.
  AttendanceSQLiteStore store(file);
  EXPECT_EQ(queryOne(file, "PRAGMA user_version"), "1");
  EXPECT_EQ(queryOne(file, "SELECT count(*) FROM sqlite_master WHERE name='save_metadata'"), "1");
  EXPECT_EQ(store.revision(), 7);
  EXPECT_TRUE(store.isInitialized());
  // Version 1 without save_metadata: the table is added, the version stays.
  query(file, "DROP TABLE save_metadata");
  // save_metadata may be missing from a version 1 file because it can be created empty without
  // hiding a loss. A missing state_items table is refused, since an empty one would look like lost
  // data.
  AttendanceSQLiteStore again(file);
  EXPECT_EQ(queryOne(file, "SELECT count(*) FROM sqlite_master WHERE name='save_metadata'"), "1");
  EXPECT_EQ(queryOne(file, "PRAGMA user_version"), "1");
}

TEST(StoreFormat, FailureDescriptionIsPrefixThenMessage) {
  // what() joins a prefix chosen by the kind of failure with the message, while message(), which
  // other tests compare, holds only the second part.
  EXPECT_STREQ(QuorvelStorageFailure::sqlite("فشل ربط البيانات").what(), "خطأ تخزين SQLite: فشل ربط البيانات");
  EXPECT_STREQ(QuorvelStorageFailure::invalidState("x").what(), "حالة بيانات غير صالحة: x");
  EXPECT_STREQ(QuorvelStorageFailure::verification("integrity_check").what(),
               "تعذّر التحقق من سلامة النسخة: integrity_check");
}

TEST(StoreFormat, RevisionPayloads) {
  struct Case {
    const char* payload;
    std::int64_t revision;  // -1: refused
  };
  // The whole payload has to be a non-negative decimal number. One leading plus is accepted, but
  // spaces, trailing letters and a bare sign are not. 9223372036854775808 is one above the 64-bit
  // maximum and is refused rather than wrapped or cut off.
  const Case cases[] = {
      {"7", 7}, {"+7", 7}, {"0", 0},  {"9223372036854775807", INT64_MAX}, {"-1", -1}, {"7a", -1}, {" 7", -1},
      {"", -1}, {"+", -1}, {"x", -1}, {"9223372036854775808", -1}};
  for (const auto& c : cases) {
    TempDir dir;
    AttendanceSQLiteStore store(dir / "r.sqlite");
    // A new database has no revision row, so the payload can be inserted without clashing with the
    // primary key.
    query(store.url(), std::string("INSERT INTO state_sections VALUES('__quorvel_revision','") + c.payload + "')");
    if (c.revision >= 0) {
      EXPECT_EQ(store.revision(), c.revision) << c.payload;
    } else {
      EXPECT_STORAGE_FAILURE(store.revision(), verification, "مراجعة قاعدة البيانات غير صالحة");
    }
  }
}

TEST(StoreFormat, EncodeAndDecode) {
  // Sorted keys give equal values equal text, so a payload can be compared as a string.
  EXPECT_EQ(encode(Json::parse(R"({"b":1,"a":2})")), R"({"a":2,"b":1})");
  EXPECT_EQ(encode(Json("نص/")), "\"نص\\/\"");
  EXPECT_EQ(decode("42"), Json(42));
  // The bytes are checked as UTF-8 before they are read as JSON, so this gives an invalidState
  // failure and not the JsonError that broken syntax gives below.
  EXPECT_STORAGE_FAILURE(decode("\"\xff\""), invalidState, "UTF-8 غير صالح");
  EXPECT_STORAGE_FAILURE(encode(Json(std::string("\xff"))), invalidState, "ترميز غير صالح");
  EXPECT_THROW(decode("{"), platform::JsonError);
}

// ----- full save and whole load

TEST(StoreSave, SaveAndLoadRoundTrip) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  store.save(state);
  EXPECT_EQ(store.revision(), 1);
  EXPECT_TRUE(store.isInitialized());
  EXPECT_TRUE(std::regex_match(store.lastSavedAt(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  // A second store object reads the file, so the result cannot come from anything the first one
  // kept in memory.
  const auto loaded = AttendanceSQLiteStore(dir / "work.sqlite").load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, state);
  // Stored form: compact, sorted keys, escaped solidus, raw UTF-8.
  EXPECT_EQ(queryOne(store.url(), "SELECT payload FROM state_items WHERE kind='sourceArchives'"),
            R"({"grid":"x\/y","id":"A1"})");
  EXPECT_EQ(queryOne(store.url(), "SELECT payload FROM state_sections WHERE section='settings'"),
            "{\"school\":\"اختبار تقني\"}");
  // The revision lives in state_sections beside the real sections, under a reserved name. Code
  // that lists sections has to leave it out.
  EXPECT_EQ(queryOne(store.url(), "SELECT payload FROM state_sections WHERE section='__quorvel_revision'"), "1");
  // Employees and archives are keyed by their id, records by employeeId, the separator 0x1f and
  // the date. The columns employee_id and work_date are filled for records only. Position is the
  // index in the list, counted separately for each kind.
  EXPECT_EQ(
      query(store.url(), "SELECT kind,row_key,position,employee_id,work_date FROM state_items ORDER BY kind,position"),
      (std::vector<std::string>{"employees|E1|0||", "employees|E2|1||",
                                "records|E1\x1f"
                                "2026-10-01|0|E1|2026-10-01",
                                "records|E2\x1f"
                                "2026-10-01|1|E2|2026-10-01",
                                "sourceArchives|A1|0||"}));
}

TEST(StoreSave, RefusesStatesWithoutTheRequiredShape) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  // A good state is stored first, so that the checks after the loop can show that the refused
  // saves neither changed a row nor raised the revision.
  store.save(smallState());
  const std::string before = queryOne(store.url(), "SELECT group_concat(payload) FROM state_items");
  // The rows cover settings missing or a list, a record that is not an object, employees missing
  // or an object, and a root that is an array. None of them has sourceArchives, which is not
  // required.
  for (const char* bad : {R"({"employees":[],"records":[]})", R"({"settings":[],"employees":[],"records":[]})",
                          R"({"settings":{},"employees":[],"records":[{},3]})", R"({"settings":{},"records":[]})",
                          R"({"settings":{},"employees":{},"records":[]})", R"([1])"}) {
    EXPECT_STORAGE_FAILURE(store.save(Json::parse(bad)), invalidState, "حقول الإعدادات والموظفين والحركات مطلوبة");
  }
  EXPECT_EQ(store.revision(), 1);
  EXPECT_EQ(queryOne(store.url(), "SELECT group_concat(payload) FROM state_items"), before);
}

TEST(StoreSave, UnchangedRowsAreNotRewritten) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  store.save(state);
  // total_changes counts rows written by a connection; a trigger records every update instead.
  query(
      store.url(),
      "CREATE TABLE writes(n); CREATE TRIGGER w AFTER UPDATE ON state_items BEGIN INSERT INTO writes VALUES(1); END;"
      "CREATE TRIGGER s AFTER UPDATE ON state_sections WHEN new.section<>'__quorvel_revision' BEGIN INSERT INTO writes VALUES(2); END;");
  // The section trigger skips the revision row, because that row changes on each save and would
  // hide the result being tested.
  store.save(state);
  EXPECT_EQ(store.revision(), 2);
  // In SQLite an UPDATE trigger fires for a matched row even when the new values equal the old. A
  // count of 0 therefore means that no update reached the rows, not merely that equal values were
  // written.
  EXPECT_EQ(queryOne(store.url(), "SELECT count(*) FROM writes"), "0");
  // Moving an item changes its position only.
  std::swap(state["employees"][0], state["employees"][1]);
  store.save(state);
  // Two employees swapped places, so exactly two rows are updated; the records and the archive
  // entry are left alone.
  EXPECT_EQ(queryOne(store.url(), "SELECT count(*) FROM writes"), "2");
  EXPECT_EQ(query(store.url(), "SELECT row_key FROM state_items WHERE kind='employees' ORDER BY position"),
            (std::vector<std::string>{"E2", "E1"}));
}

TEST(StoreSave, RowKeysStayUniqueAndNothingIsLost) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  // A missing or non-text id gives row-<index>-, and a repeated key gets row-<index>- in front.
  // The fifth item, E7 again, would become row-4-E7, but the first item already has that key, so
  // -2 is added. The sixth then finds row-4-E7-2 taken and becomes row-5-row-4-E7-2.
  state["employees"] = Json::parse(R"([{"id":"row-4-E7"},{"id":"E7"},{"name":"no id"},{"id":5},{"id":"E7"},
                                       {"id":"row-4-E7-2"},{"id":"row-4-E7"}])");
  // The number 7 is no text and counts as an empty employeeId, which leaves only the separator and
  // the date. Even {} gives the non-empty key 0x1f, so it needs no row prefix; only the second
  // record, a repeat of the first, gets one.
  state["records"] = Json::parse(R"([{"employeeId":"E1","date":"d"},{"employeeId":"E1","date":"d","n":2},
                                     {"employeeId":7,"date":"d"},{}])");
  store.save(state);
  EXPECT_EQ(query(store.url(), "SELECT row_key FROM state_items WHERE kind='employees' ORDER BY position"),
            (std::vector<std::string>{"row-4-E7", "E7", "row-2-", "row-3-", "row-4-E7-2", "row-5-row-4-E7-2",
                                      "row-6-row-4-E7"}));
  EXPECT_EQ(
      query(store.url(), "SELECT row_key||'#'||employee_id FROM state_items WHERE kind='records' ORDER BY position"),
      (std::vector<std::string>{"E1\x1f"
                                "d#E1",
                                "row-1-E1\x1f"
                                "d#E1",
                                "\x1f"
                                "d#",
                                "\x1f#"}));
  const auto loaded = store.load();
  ASSERT_TRUE(loaded);
  // The generated keys are never written into the items. The payload keeps id 5 and the duplicates
  // as they were given, so the state comes back equal.
  EXPECT_EQ(*loaded, state);
  store.save(state);  // same keys again: nothing moves
  EXPECT_EQ(*store.load(), state);
}

TEST(StoreSave, SectionsAndKindsFollowTheState) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  // A revision supplied by the caller is ignored: the first save gives 1 and not 99, and load does
  // not return the reserved section.
  state["__quorvel_revision"] = 99;
  state["bareText"] = "نص";
  state["bareNumber"] = 2.5;
  // A section with a null value is stored and loaded as null, unlike one that is absent from the
  // state.
  state["nothing"] = nullptr;
  store.save(state);
  EXPECT_EQ(store.revision(), 1);
  auto loaded = *store.load();
  EXPECT_FALSE(loaded.contains("__quorvel_revision"));
  EXPECT_EQ(loaded["bareText"], "نص");
  EXPECT_EQ(loaded["bareNumber"], 2.5);
  EXPECT_TRUE(loaded["nothing"].is_null());

  state.erase("sourceArchives");
  state.erase("bareText");
  store.save(state);
  loaded = *store.load();
  // A full save removes what the state no longer contains. Archives are rows of a known kind, so
  // load still gives an empty list for them, while the plain section bareText disappears
  // altogether.
  EXPECT_EQ(loaded["sourceArchives"], Json::array());
  EXPECT_FALSE(loaded.contains("bareText"));
  EXPECT_EQ(queryOne(store.url(), "SELECT count(*) FROM state_items WHERE kind='sourceArchives'"), "0");
}

// An archive list that is there but is not a list of objects is refused whole; the stored archive
// entries stay as they were.
TEST(StoreSave, RefusesAnArchiveListThatIsNotAListOfObjects) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  // The bad element stands last in one list and first in another, so checking only one end would
  // not do. An explicit null is refused too, although leaving the field out is allowed and means
  // an empty list.
  for (const char* archives : {R"([{"id":"A"}, 3])", R"([1, {"id":"a"}])", R"("x")", R"({})", "null"}) {
    Json state = smallState();
    state["sourceArchives"] = Json::parse(archives);
    EXPECT_STORAGE_FAILURE(store.save(state), invalidState, "قائمة الأرشيف غير صالحة");
  }
  EXPECT_EQ(store.revision(), 1);
  // The revision alone would not show a partial write, so the stored archive entries are compared
  // as well.
  EXPECT_EQ(store.load()->at("sourceArchives"), smallState()["sourceArchives"]);
}

TEST(StoreSave, RevisionAtTheLargestValueIsRefusedNotWrapped) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  query(store.url(), "UPDATE state_sections SET payload='9223372036854775807' WHERE section='__quorvel_revision'");
  Json changed = smallState();
  changed["settings"]["school"] = "other";
  // The settings were changed on purpose: the check on the last line can then tell a refused save
  // from one that wrote its data and failed only on the revision.
  EXPECT_STORAGE_FAILURE(store.save(changed), verification, "مراجعة قاعدة البيانات بلغت أقصى قيمة ولا يمكن رفعها");
  EXPECT_EQ(store.revision(), INT64_MAX);
  EXPECT_EQ(store.load()->at("settings"), smallState()["settings"]);
}

TEST(StoreSave, FailedSaveRollsBackWhole) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  const std::string savedAt = queryOne(store.url(), "SELECT metadata_value FROM save_metadata");
  // A trigger that fails the last step of the save (the last save time) after everything else was written.
  query(store.url(),
        "CREATE TRIGGER refuse BEFORE INSERT ON save_metadata BEGIN SELECT RAISE(ABORT,'disk says no'); END;");
  // This state differs from the stored one in its settings and empties both lists, so any part
  // left behind by a failed save would show in the comparison.
  Json other = Json::parse(R"({"settings":{"x":1},"employees":[],"records":[]})");
  // The text given to RAISE comes back as the message of the failure, under the sqlite kind.
  EXPECT_STORAGE_FAILURE(store.save(other), sqlite, "disk says no");
  EXPECT_EQ(store.revision(), 1);
  EXPECT_EQ(*store.load(), smallState());
  EXPECT_EQ(queryOne(store.url(), "SELECT metadata_value FROM save_metadata"), savedAt);
  // An unreadable stored revision also rolls the save back.
  query(store.url(), "DROP TRIGGER refuse; UPDATE state_sections SET payload='x' WHERE section='__quorvel_revision'");
  // The save reads the old revision in order to raise it. A value it cannot read stops the save
  // instead of restarting the count at 1.
  EXPECT_STORAGE_FAILURE(store.save(other), verification, "مراجعة قاعدة البيانات غير صالحة");
  // load succeeds although the revision row holds x, so a damaged revision does not block reading
  // the data itself.
  EXPECT_EQ(store.load()->at("settings"), smallState()["settings"]);
}

TEST(StoreLoad, RefusesUnreadableRows) {
  struct Case {
    const char* damage;
    QuorvelStorageFailure::Case kind;
    const char* message;
  };
  // Apart from the last case, the damaged rows hold readable JSON or are missing, and it is the
  // content that is refused: an unknown kind, a list where an object belongs, or settings absent
  // or of the wrong type. The last case stores a byte that is not valid UTF-8.
  const Case cases[] = {
      {"INSERT INTO state_items VALUES('other','k',0,'','','{}')", QuorvelStorageFailure::Case::invalidState,
       "نوع جدول غير معروف"},
      {"UPDATE state_items SET payload='[1]' WHERE kind='records'", QuorvelStorageFailure::Case::invalidState,
       "صف محفوظ غير قابل للقراءة"},
      {"DELETE FROM state_sections WHERE section='settings'", QuorvelStorageFailure::Case::invalidState,
       "الإعدادات أو الموظفون أو الحركات مفقودة"},
      {"UPDATE state_sections SET payload='[]' WHERE section='settings'", QuorvelStorageFailure::Case::invalidState,
       "الإعدادات أو الموظفون أو الحركات مفقودة"},
      {"UPDATE state_items SET payload=CAST(X'22FF22' AS TEXT) WHERE kind='records'",
       QuorvelStorageFailure::Case::invalidState, "UTF-8 غير صالح"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    AttendanceSQLiteStore store(dir / "work.sqlite");
    store.save(smallState());
    // The damage is done through a separate connection, because save and stage would refuse such
    // rows.
    query(store.url(), c.damage);
    try {
      store.load();
      ADD_FAILURE() << c.damage;
    } catch (const QuorvelStorageFailure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << c.damage;
      EXPECT_EQ(failure.message(), c.message) << c.damage;
    }
  }
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  query(store.url(), "UPDATE state_items SET payload='{' WHERE kind='records'");
  // Broken JSON syntax surfaces as the reader's own error type, so callers that handle only
  // QuorvelStorageFailure will not catch it.
  EXPECT_THROW(store.load(), platform::JsonError);
  query(store.url(), "DELETE FROM state_sections WHERE section<>'__quorvel_revision'");
  // With no section left but the revision, the database counts as having no state. The answer is
  // nullopt even though item rows, one kind with broken payloads, are still there.
  EXPECT_EQ(store.load(), std::nullopt);
  EXPECT_FALSE(store.isInitialized());
}

// ----- revision and paged reads

TEST(StorePaging, HeaderOfNewAndSavedDatabases) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  // Missing settings are no error on an empty database, and the three counts are present as 0.
  // Once other sections exist, missing settings are treated as damage, as the end of this test
  // shows.
  EXPECT_EQ(store.pagedHeader(), Json::parse(R"({"sections":{},"counts":{"employees":0,"records":0,"sourceArchives":0},
                                                 "revision":0,"lastSavedAt":""})"));
  store.save(smallState());
  const Json header = store.pagedHeader();
  // The reserved revision row is not listed among the sections; its number appears only in the
  // header's own revision field.
  EXPECT_EQ(header["sections"], Json::parse(R"({"settings":{"school":"اختبار تقني"},"dailySchedules":{}})"));
  EXPECT_EQ(header["counts"], Json::parse(R"({"employees":2,"records":2,"sourceArchives":1})"));
  EXPECT_EQ(header["revision"], 1);
  EXPECT_EQ(header["lastSavedAt"], store.lastSavedAt());

  query(store.url(), "UPDATE state_sections SET payload='[]' WHERE section='settings'");
  EXPECT_STORAGE_FAILURE(store.pagedHeader(), verification, "إعدادات قاعدة البيانات ناقصة أو تالفة");
  query(store.url(), "DELETE FROM state_sections WHERE section='settings'");
  // dailySchedules and the items are still stored at this point, so the database cannot pass for a
  // new one.
  EXPECT_STORAGE_FAILURE(store.pagedHeader(), verification, "إعدادات قاعدة البيانات ناقصة أو تالفة");
}

TEST(StorePaging, PagesInPositionOrder) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  state["records"] = Json::array();
  for (int i = 0; i < 250; ++i)
    state["records"].push_back({{"employeeId", "E"}, {"date", std::to_string(1000 + i)}, {"i", i}});
  store.save(state);
  std::vector<std::size_t> sizes;
  // Called without a limit, readPage returns up to 100 items. An offset at or past the end gives
  // an empty page and not an error, which lets a caller read until a page comes back empty.
  for (std::int64_t offset : {0, 100, 200, 250, 1000}) sizes.push_back(store.readPage("records", offset).size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50, 0, 0}));
  // From offset 120 only 250 - 120 = 130 items remain, so a request for 150 returns 130.
  const Json page = store.readPage("records", 120, 150);
  ASSERT_EQ(page.size(), 130u);
  EXPECT_EQ(page[0]["i"], 120);
  EXPECT_EQ(page[129]["i"], 249);
  // The limit has to lie between 1 and 150 and the offset must not be negative. Kinds are matched
  // exactly, so Records is refused, and settings is a section and has no pages.
  for (const auto& [kind, offset, limit] : std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{
           {"records", 0, 151}, {"records", 0, 0}, {"records", -1, 10}, {"settings", 0, 10}, {"Records", 0, 10}}) {
    EXPECT_STORAGE_FAILURE(store.readPage(kind, offset, limit), invalidState, "صفحة غير صالحة");
  }
  query(store.url(), "UPDATE state_items SET payload='[]' WHERE kind='records' AND position=3");
  EXPECT_STORAGE_FAILURE(store.readPage("records", 0, 10), verification, "صف قاعدة البيانات غير صالح");
  // Only the rows of the requested page are read, so the bad row at position 3 does not affect a
  // page that starts at offset 4.
  EXPECT_EQ(store.readPage("records", 4, 10).size(), 10u);
}

// The paged load's reader continues after the last item read instead of counting an offset: with positions
// that have gaps and repeats (a staged patch keeps the positions the page gave), it must give exactly the
// pages that the offset query gives, for any page size.
TEST(StorePaging, ReaderPagesByPositionMatchTheOffsetPages) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  state["records"] = Json::array();
  for (int i = 0; i < 250; ++i)
    state["records"].push_back({{"employeeId", "E"}, {"date", std::to_string(1000 + i)}, {"i", i}});
  store.save(state);
  // Groups of three items share a position, and the groups are 7 apart; the last group's items come first
  // by position and one item sits below zero.
  query(store.url(), "UPDATE state_items SET position=(position/3)*7 WHERE kind='records'");
  // Items 0 to 248 form 83 groups of three. Item 249 stands alone at 83 * 7 = 581, the highest
  // position, and moves to -5, so the item saved last is now read first.
  query(store.url(),
        "UPDATE state_items SET position=-5 WHERE kind='records' AND position=(SELECT max(position) FROM state_items)");

  // Limits 1, 7 and 100 end pages inside a group of equal positions. A cursor that remembered only
  // the position would then skip or repeat items, so it has to tell apart items that share one.
  for (const std::int64_t limit : {std::int64_t{1}, std::int64_t{7}, std::int64_t{100}, std::int64_t{150}}) {
    PagedReader reader(store);
    PagedReader::Cursor cursor;
    std::int64_t offset = 0;
    for (;;) {
      const Json page = reader.readPageAfter("records", cursor, limit);
      ASSERT_EQ(page, store.readPage("records", offset, limit)) << "limit " << limit << " at " << offset;
      // The empty page is compared too before the loop ends, so both ways of reading agree on
      // where the end is.
      if (page.empty()) break;
      offset += static_cast<std::int64_t>(page.size());
    }
    EXPECT_EQ(offset, 250) << "limit " << limit;
  }

  PagedReader reader(store);
  PagedReader::Cursor cursor;
  for (const auto& [kind, limit] : std::vector<std::pair<std::string, std::int64_t>>{
           {"records", 151}, {"records", 0}, {"settings", 10}, {"done", 100}}) {
    EXPECT_STORAGE_FAILURE(reader.readPageAfter(kind, cursor, limit), invalidState, "صفحة غير صالحة");
  }
  // Refused arguments must not touch the cursor, otherwise a later valid call would start in the
  // wrong place.
  EXPECT_FALSE(cursor.started);
  // A bad row refuses the whole page and leaves the cursor where it was.
  query(store.url(), "UPDATE state_items SET payload='[]' WHERE kind='records' AND json_extract(payload,'$.i')=3");
  // Item 3 now has position 7. The first ten are item 249 at -5, items 0 to 2 at 0, items 3 to 5
  // at 7 and items 6 to 8 at 14, so the bad row falls inside this page.
  EXPECT_STORAGE_FAILURE(reader.readPageAfter("records", cursor, 10), verification, "صف قاعدة البيانات غير صالح");
  EXPECT_FALSE(cursor.started);
  // The first three items lie at positions -5 and 0, before the bad row, so the same cursor can
  // now start from the beginning.
  EXPECT_EQ(reader.readPageAfter("records", cursor, 3).size(), 3u);
  EXPECT_TRUE(cursor.started);
}

// One connection from the header to the end, that holds no transaction between reads: a save on another
// connection commits and is seen by the next read, a checkpoint folds the whole log back, and releasing
// (or dropping) the reader leaves the database at rest, without its -wal and -shm files.
TEST(StorePaging, ReaderKeepsOneConnectionThatHoldsNothingBetweenReads) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  for (int i = 0; i < 30; ++i) state["employees"].push_back({{"id", "X" + std::to_string(i)}});
  store.save(state);
  const fs::path wal = store.url().string() + "-wal", shm = store.url().string() + "-shm";
  // The store closes its connection after each call. Checking this first means that a -wal file
  // seen later belongs to the reader.
  ASSERT_FALSE(fs::exists(wal));

  // The reader is held by pointer so that the test can destroy it at a chosen moment. Creating it
  // opens nothing; the connection is made by the first read.
  auto reader = std::make_unique<PagedReader>(store);
  EXPECT_FALSE(reader->isOpen());
  reader->verifyIntegrity();
  EXPECT_EQ(reader->pagedHeader()["revision"], 1);
  PagedReader::Cursor cursor;
  EXPECT_EQ(reader->readPageAfter("employees", cursor, 10).size(), 10u);  // stopped early, before the end
  EXPECT_TRUE(reader->isOpen());
  EXPECT_TRUE(fs::exists(wal));

  // This save would wait for a lock and the checkpoint below would report busy if the reader still
  // held a transaction after its page. The revision read next shows that the reader also sees the
  // new data.
  store.save(state);
  EXPECT_EQ(reader->revision(), 2);
  EXPECT_EQ(queryOne(store.url(), "PRAGMA wal_checkpoint(TRUNCATE)"), "0|0|0");  // not busy: no reader holds it back
  EXPECT_TRUE(fs::exists(wal));                                                  // this connection is still open

  // The reader's connection is the last one open, and SQLite folds back the log and removes both
  // side files when the last connection closes.
  reader->release();
  EXPECT_FALSE(reader->isOpen());
  EXPECT_FALSE(fs::exists(wal));
  EXPECT_FALSE(fs::exists(shm));
  // The next read opens it again and goes on where the cursor stands.
  const Json next = reader->readPageAfter("employees", cursor, 100);
  EXPECT_EQ(next.size(), 22u);
  EXPECT_EQ(next[0]["id"], "X8");
  reader.reset();
  EXPECT_FALSE(fs::exists(wal));
  EXPECT_FALSE(fs::exists(shm));
}

TEST(StoreConnectionLayer, FailureClosesTheConnectionAndTheNextCallWorks) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  query(store.url(), "UPDATE state_sections SET payload='-3' WHERE section='__quorvel_revision'");
  // The failure is raised while the connection is in use, so that path has to close it as well; a
  // connection left open would show in the check for the -wal file at the end.
  EXPECT_STORAGE_FAILURE(store.revision(), verification, "مراجعة قاعدة البيانات غير صالحة");
  query(store.url(), "UPDATE state_sections SET payload='3' WHERE section='__quorvel_revision'");
  EXPECT_EQ(store.revision(), 3);
  // No connection stays open between calls: the WAL is folded back and removed once the last one closes.
  EXPECT_FALSE(fs::exists(store.url().string() + "-wal"));
}

TEST(StoreConnectionLayer, WaitsForAWriterThenGivesUp) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(store.url().c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and holds it until the
  // rollback below.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store.load()->at("settings"), smallState()["settings"]);  // readers pass a writer (WAL)
  const auto started = std::chrono::steady_clock::now();
  EXPECT_STORAGE_FAILURE(store.save(smallState()), sqlite, "database is locked");
  // The save has to keep trying for at least 4.5 seconds before it gives up with SQLite's own
  // message. This makes the test slow by design.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  store.save(smallState());
  // The save that gave up did not count, so the revision moves from 1 to 2 and not to 3.
  EXPECT_EQ(store.revision(), 2);
}

}  // namespace
}  // namespace quorvel::storage
