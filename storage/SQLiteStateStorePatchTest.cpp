// Patch staging, fragments and the staged apply against real stage files and databases.
#include <gtest/gtest.h>

#include "storage/SQLiteStateStore.h"
#include "storage/StoreTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using quorvel::test::TempDir;

// Position and value are plain Json rather than typed arguments, so a test can pass 2.5, -1, true
// or an array and reach the checks in stagePatchChunk with a wrong type.
Json item(const std::string& kind, const std::string& key, Json position, Json value) {
  return {{"kind", kind}, {"key", key}, {"position", std::move(position)}, {"value", std::move(value)}};
}

// Part and total stay Json for the same reason as in item. Part counts from 0, so a set with total
// 2 consists of parts 0 and 1.
Json fragment(const std::string& id, Json part, Json total, const std::string& text) {
  return {{"id", id}, {"part", std::move(part)}, {"total", std::move(total)}, {"text", text}};
}

// Each test gets its own directory and stage file. The order of the members matters: dir is built
// before stage opens a file in it, and stage is destroyed before the directory goes.
struct StageFixture : ::testing::Test {
  TempDir dir;
  AttendanceSQLiteStore stage{dir / ".patch-school-X.sqlite"};

  std::vector<std::string> rows(const std::string& sql) { return query(stage.url(), sql); }
};

// Both sides of the size bound are tried with one chunk: 251 + 250 = 501 entries are refused, and
// after dropping one entry 250 + 250 = 500 are accepted.
TEST_F(StageFixture, ChunkSizeLimit) {
  Json chunk = {{"removedSections", Json::array()}, {"items", Json::array()}};
  for (int i = 0; i < 250; ++i) chunk["removedSections"].push_back("s" + std::to_string(i));
  for (int i = 0; i < 250; ++i) chunk["items"].push_back(item("records", "k" + std::to_string(i), i, Json::object()));
  chunk["removedSections"].push_back("one too many");
  EXPECT_STORAGE_FAILURE(stage.stagePatchChunk(chunk), invalidState, "دفعة كبيرة للغاية");
  // A count of 0 shows that the size is checked before any delta table is created, so an oversized
  // first chunk leaves no trace in the schema.
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'delta_%'"), "0");
  // Index 250 is the 251st entry, the one appended last, so exactly 250 remain in the list.
  chunk["removedSections"].erase(250);
  stage.stagePatchChunk(chunk);
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "250");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_sections"), "250");
}

TEST_F(StageFixture, ListsOfTheWrongShapeCountAsEmpty) {
  stage.stagePatchChunk(Json::object());
  // Even an empty chunk creates the five tables: items, deleted items, sections, deleted sections
  // and fragments. Other tests rely on this when they stage Json::object() just to get a stage
  // that can be applied or resolved.
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'delta_%'"), "5");
  // One element of the wrong type empties its whole list instead of raising an error: the 3 takes
  // the good item "a" with it, the 1 takes "x", and the numeric field n takes the removal of "b".
  // The sections list is well formed and is still staged, so one bad list does not affect the
  // others.
  stage.stagePatchChunk({{"items", Json::array({item("records", "a", 0, Json::object()), 3})},
                         {"sections", Json::array({Json{{"key", "s"}, {"value", nullptr}}})},
                         {"removedSections", Json::array({"x", 1})},
                         {"removedItems", Json::array({Json{{"kind", "records"}, {"key", "b"}, {"n", 1}}})},
                         {"fragments", "not a list"}});
  // A null value counts as a value and is stored as the text null. A section entry with no value
  // field at all is refused instead, as EntryRules shows.
  EXPECT_EQ(rows("SELECT section||'='||payload FROM delta_sections"), std::vector<std::string>{"s=null"});
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "0");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_sections"), "0");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_items"), "0");
}

TEST_F(StageFixture, EntryRules) {
  struct Case {
    Json chunk;
    const char* message;
  };
  // The prefix op- and 77 Arabic letters make 80 characters but 3 + 77 * 2 = 157 bytes in UTF-8.
  // Since this identifier is accepted below and one more letter is refused, the limit of 80 counts
  // characters, not bytes.
  const std::string arabic80 = [] {
    std::string s = "op-";
    for (int i = 0; i < 77; ++i) s += "ب";
    return s;
  }();
  // Unlike a list of the wrong shape, a well-shaped list with a forbidden entry fails the chunk.
  // Many rows sit one step past a bound: part 1 of total 1 (a part must be below its total), total
  // 100001, text of 150001 bytes, an identifier of 81 characters. The revision section can be
  // neither written nor removed through a patch.
  const Case refused[] = {
      {{{"sections", Json::array({Json{{"key", "s"}}})}}, "تعديل قسم غير صالح"},
      {{{"sections", Json::array({Json{{"key", ""}, {"value", 1}}})}}, "تعديل قسم غير صالح"},
      {{{"sections", Json::array({Json{{"key", "__quorvel_revision"}, {"value", 1}}})}}, "تعديل قسم غير صالح"},
      {{{"items", Json::array({item("records", "k", 2.5, Json::object())})}}, "حركة غير صالحة"},
      {{{"items", Json::array({item("records", "k", -1, Json::object())})}}, "حركة غير صالحة"},
      {{{"items", Json::array({item("records", "k", true, Json::object())})}}, "حركة غير صالحة"},
      {{{"items", Json::array({item("records", "", 0, Json::object())})}}, "حركة غير صالحة"},
      {{{"items", Json::array({item("settings", "k", 0, Json::object())})}}, "حركة غير صالحة"},
      {{{"items", Json::array({item("records", "k", 0, Json::array())})}}, "حركة غير صالحة"},
      {{{"fragments", Json::array({fragment("op-", 1, 1, "")})}}, "جزء أرشيف غير صالح"},
      {{{"fragments", Json::array({fragment("op-x", 0, 100001, "")})}}, "جزء أرشيف غير صالح"},
      {{{"fragments", Json::array({fragment("op-x", 0, 0, "")})}}, "جزء أرشيف غير صالح"},
      {{{"fragments", Json::array({fragment("xop-", 0, 1, "")})}}, "جزء أرشيف غير صالح"},
      {{{"fragments", Json::array({fragment(arabic80 + "ب", 0, 1, "")})}}, "جزء أرشيف غير صالح"},
      {{{"fragments", Json::array({fragment("op-x", 0, 1, std::string(150001, 'a'))})}}, "جزء أرشيف غير صالح"},
      {{{"removedSections", Json::array({"__quorvel_revision"})}}, "حذف غير مسموح"},
      {{{"removedSections", Json::array({""})}}, "حذف غير مسموح"},
      {{{"removedItems", Json::array({Json{{"kind", "records"}, {"key", ""}}})}}, "حذف حركة غير صالح"},
      {{{"removedItems", Json::array({Json{{"kind", "x"}, {"key", "k"}}})}}, "حذف حركة غير صالح"},
  };
  for (const auto& c : refused) {
    // A good entry before the bad one in the same chunk is rolled back with it.
    Json chunk = c.chunk;
    if (!chunk.contains("sections")) chunk["sections"] = Json::array();
    // The good section goes to the front, so it precedes the bad entry even where the case itself
    // is about sections. Without it a count of 0 would prove nothing about rollback.
    chunk["sections"].insert(chunk["sections"].begin(), Json{{"key", "before"}, {"value", 1}});
    EXPECT_STORAGE_FAILURE(stage.stagePatchChunk(chunk), invalidState, c.message);
    // Reading a count of 0 needs the table to exist, so a refused chunk takes back its rows but
    // leaves the delta tables in place.
    EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_sections"), "0") << c.chunk.dump();
  }
  // These are the accepted ends of the same ranges: 80 characters, total 100000, 150000 bytes, and
  // a bare op- with empty text. Position 2.0 passes because it has no fraction, where 2.5 was
  // refused.
  stage.stagePatchChunk(
      {{"fragments", Json::array({fragment(arabic80, 0, 100000, std::string(150000, 'a')), fragment("op-", 0, 1, "")})},
       {"items", Json::array({item("records", "k", 2.0, {{"employeeId", "E"}})})}});
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_fragments"), "2");
  // The position is stored as the integer 2. In SQL, joining with NULL gives NULL, so the trailing
  // bar also proves that a missing date is stored as empty text and not as NULL.
  EXPECT_EQ(queryOne(stage.url(), "SELECT position||'|'||employee_id||'|'||work_date FROM delta_items"), "2|E|");
}

// An item and its removal never stay staged together for one key: staging either one deletes the
// other's row, which is why both counts are checked after each step.
TEST_F(StageFixture, TheLastStagedOperationWins) {
  const Json x = item("records", "X", 0, {{"v", 1}});
  const Json removeX = {{"kind", "records"}, {"key", "X"}};
  stage.stagePatchChunk({{"items", Json::array({x})}});
  stage.stagePatchChunk({{"removedItems", Json::array({removeX})}});
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "0");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_items"), "1");
  stage.stagePatchChunk({{"items", Json::array({x})}});
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "1");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_items"), "0");
  // The removal is written before the item in the literal, yet it wins. Within one chunk the
  // result depends on the store's fixed order of lists, not on the order of the JSON fields.
  stage.stagePatchChunk({{"removedItems", Json::array({removeX})}, {"items", Json::array({x})}});  // writes first
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "0");
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_deleted_items"), "1");
}

TEST_F(StageFixture, FragmentsResolveInIdentifierOrderAfterEveryChunk) {
  const std::string removeX = R"({"type":"removedItem","kind":"records","key":"X"})";
  const std::string section9 = R"({"type":"section","key":"s","value":9})";
  const std::string section10 = R"({"type":"section","key":"s","value":10})";
  // Part 1 of op-rm arrives a chunk before part 0, so joining has to go by part number and not by
  // arrival. The removal text is cut after 10 bytes, which leaves neither half readable as JSON
  // alone.
  stage.stagePatchChunk(
      {{"fragments", Json::array({fragment("op-rm", 1, 2, removeX.substr(10)), fragment("op-9", 0, 1, section9),
                                  fragment("op-10", 0, 1, section10)})}});
  // X is staged here as an ordinary item, in the same chunk that completes its removal. The
  // removal takes effect only in resolveStageFragments, after both chunks, and so it wins.
  stage.stagePatchChunk({{"fragments", Json::array({fragment("op-rm", 0, 2, removeX.substr(0, 10))})},
                         {"items", Json::array({item("records", "X", 0, Json::object())})}});
  stage.resolveStageFragments();
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_items"), "0");
  EXPECT_EQ(queryOne(stage.url(), "SELECT kind||'|'||row_key FROM delta_deleted_items"), "records|X");
  // Identifiers are compared as text: op-10 sorts before op-9 because '1' is below '9'. The value
  // 10 is therefore applied first and 9 overwrites it. A caller that needs numeric order has to
  // pad its identifiers.
  EXPECT_EQ(queryOne(stage.url(), "SELECT payload FROM delta_sections WHERE section='s'"), "9");
  // Resolving leaves the fragment rows in place: two parts of op-rm plus one each of op-9 and
  // op-10.
  EXPECT_EQ(queryOne(stage.url(), "SELECT count(*) FROM delta_fragments"), "4");
}

TEST_F(StageFixture, BrokenFragmentSets) {
  struct Case {
    std::vector<Json> fragments;
    QuorvelStorageFailure::Case kind;
    const char* message;  // nullptr: the JSON reader's error
  };
  using C = QuorvelStorageFailure::Case;
  // The first three sets break the sequence in different ways: parts 0 and 2 leave a gap, parts 0
  // and 1 of 3 lack the end, and the third changes its total from 2 to 3 midway. The others are
  // complete sets whose joined text is refused. A fragment item gets the same checks as a direct
  // one, so a missing position fails. The kind in rows with a null message is not compared.
  const Case cases[] = {
      {{fragment("op-a", 0, 3, "{"), fragment("op-a", 2, 3, "}")}, C::verification, "جزء مفقود أو غير متسلسل"},
      {{fragment("op-a", 0, 3, "{"), fragment("op-a", 1, 3, "}")}, C::verification, "أجزاء الأرشيف ناقصة"},
      {{fragment("op-a", 0, 2, "{"), fragment("op-a", 1, 3, "}")}, C::verification, "جزء مفقود أو غير متسلسل"},
      {{fragment("op-a", 0, 1, "[]")}, C::invalidState, "بيانات جزء غير قابلة للقراءة"},
      {{fragment("op-a", 0, 1, R"({"type":3})")}, C::invalidState, "بيانات جزء غير قابلة للقراءة"},
      {{fragment("op-a", 0, 1, R"({"type":"rename"})")}, C::invalidState, "نوع تعديل غير مسموح"},
      {{fragment("op-a", 0, 1, R"({"type":"item","kind":"records","key":"k","value":{}})")},
       C::invalidState,
       "حركة غير صالحة"},
      {{fragment("op-a", 0, 1, "{")}, C::sqlite, nullptr},
      {{fragment("op-a", 0, 1, "\"scalar\"")}, C::sqlite, nullptr},
  };
  for (const auto& c : cases) {
    // Staged fragments stay in the file, so a shared stage would carry one case's broken set into
    // the next.
    TempDir caseDir;
    AttendanceSQLiteStore caseStage(caseDir / "stage.sqlite");
    caseStage.stagePatchChunk({{"fragments", c.fragments}});
    if (c.message == nullptr) {
      EXPECT_THROW(caseStage.resolveStageFragments(), platform::JsonError);
      continue;
    }
    // The expected kind comes from the table at run time, so the failure is caught and its kind
    // and message are compared one by one.
    try {
      caseStage.resolveStageFragments();
      ADD_FAILURE() << c.message;
    } catch (const QuorvelStorageFailure& failure) {
      EXPECT_EQ(failure.kind(), c.kind);
      EXPECT_EQ(failure.message(), c.message);
    }
  }
  // A removal whose key is no text empties its list and stages nothing.
  TempDir caseDir;
  AttendanceSQLiteStore caseStage(caseDir / "stage.sqlite");
  // This follows the rule for lists of the wrong shape: the number 5 empties the removal list, and
  // no error is raised.
  caseStage.stagePatchChunk({{"fragments", {fragment("op-a", 0, 1, R"({"type":"removedSection","key":5})")}}});
  caseStage.resolveStageFragments();
  EXPECT_EQ(queryOne(caseStage.url(), "SELECT count(*) FROM delta_deleted_sections"), "0");
}

// One fragment set is joined in memory only up to the size of the largest whole save (69,999,999 bytes):
// a set one byte over is refused before it is joined; one at the bound is joined and read (and fails
// here only as JSON, for it is all zeros).
TEST(StageResolve, JoinedFragmentSetIsBounded) {
  // The 466 full parts hold 69,900,000 bytes. Adding 99,999 gives 69,999,999, the largest accepted
  // size, and adding 100,000 gives 70,000,000, which is refused.
  struct Case {
    int lastPartBytes;  // after 466 parts of 150,000 bytes
    bool refusedBySize;
  };
  for (const Case c : {Case{99'999, false}, Case{100'000, true}}) {
    TempDir dir;
    AttendanceSQLiteStore stage(dir / "stage.sqlite");
    // The empty chunk is there only to create delta_fragments, which the direct INSERT below
    // needs.
    stage.stagePatchChunk(Json::object());
    // The recursive query yields i from 0 to 466, so 467 parts are written inside SQLite without
    // building them here. Hex doubles the length: 75,000 zero bytes become 150,000 characters, and
    // the last part is cut from 100,000.
    query(stage.url(),
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<466) "
          "INSERT INTO delta_fragments(identifier,part,total,data) SELECT 'op-big', i, 467, "
          "CASE WHEN i<466 THEN hex(zeroblob(75000)) ELSE substr(hex(zeroblob(50000)),1," +
              std::to_string(c.lastPartBytes) + ") END FROM n");
    // Checking the sum first makes sure the case really sits on its side of the bound before the
    // outcome is judged.
    ASSERT_EQ(queryOne(stage.url(), "SELECT sum(length(data)) FROM delta_fragments"),
              std::to_string(466 * 150'000 + c.lastPartBytes));
    if (c.refusedBySize) {
      EXPECT_STORAGE_FAILURE(stage.resolveStageFragments(), invalidState, "مجموعة أجزاء أكبر من الحد المسموح");
    } else {
      EXPECT_THROW(stage.resolveStageFragments(), platform::JsonError);
    }
  }
}

TEST(StageResolve, WithoutDeltaTablesFailsWithSQLitesMessage) {
  TempDir dir;
  AttendanceSQLiteStore stage(dir / "stage.sqlite");
  // Opening a store does not create the delta tables; only staging does. SQLite's own text reaches
  // the caller unchanged as the failure message.
  EXPECT_STORAGE_FAILURE(stage.resolveStageFragments(), sqlite, "no such table: delta_fragments");
}

// ----- staged apply

struct ApplyFixture : ::testing::Test {
  TempDir dir;
  AttendanceSQLiteStore store{dir / "work.sqlite"};
  fs::path stagePath = dir / ".patch-school-A.sqlite";

  // The save leaves the database on revision 1, which is the expected revision passed by the tests
  // of this fixture.
  void SetUp() override { store.save(smallState()); }
  AttendanceSQLiteStore stage() { return AttendanceSQLiteStore(stagePath); }
};

TEST_F(ApplyFixture, AppliesOnTheExpectedRevision) {
  auto s = stage();
  // The item for E1 has the key of a stored record and replaces it, while E3 is new. Position 7
  // leaves a gap after 0 and 1, and E3 still loads third. Key literals are split after \x1f
  // because a hex escape would otherwise swallow the digits that follow. Removing the absent key
  // "none" is no error.
  s.stagePatchChunk({{"items", Json::array({item("records",
                                                 "E1\x1f"
                                                 "2026-10-01",
                                                 0, {{"employeeId", "E1"}, {"date", "2026-10-01"}, {"status", "late"}}),
                                            item("records",
                                                 "E3\x1f"
                                                 "2026-10-02",
                                                 7, {{"employeeId", "E3"}, {"date", "2026-10-02"}})})},
                     {"sections", Json::array({Json{{"key", "dailySchedules"}, {"value", {{"a", 1}}}}})},
                     {"removedItems", Json::array({Json{{"kind", "sourceArchives"}, {"key", "A1"}},
                                                   Json{{"kind", "records"}, {"key", "none"}}})}});
  const std::string before = store.lastSavedAt();
  // The second argument is the revision the caller believes is current, and the result is the
  // revision after the patch, here 2.
  EXPECT_EQ(store.applyStagedPatch(stagePath, 1, true), 2);
  EXPECT_EQ(store.revision(), 2);
  const Json state = *store.load();
  EXPECT_EQ(state["records"].size(), 3u);
  EXPECT_EQ(state["records"][0]["status"], "late");
  EXPECT_EQ(state["records"][2]["employeeId"], "E3");
  // Removing the last archive entry leaves an empty list in the loaded state, not a missing field.
  EXPECT_EQ(state["sourceArchives"], Json::array());
  EXPECT_EQ(state["dailySchedules"], Json({{"a", 1}}));
  EXPECT_EQ(queryOne(store.url(), "SELECT employee_id||'|'||work_date FROM state_items WHERE row_key LIKE 'E3%'"),
            "E3|2026-10-02");
  EXPECT_FALSE(store.lastSavedAt().empty());
  (void)before;
  // The stage file is only read.
  EXPECT_EQ(queryOne(stagePath, "SELECT count(*) FROM delta_items"), "2");
}

TEST_F(ApplyFixture, RefusalsLeaveTheDatabaseUnchanged) {
  // Both tables are folded into one two-column result, so a single comparison covers sections,
  // including the stored revision, as well as item keys, payloads and positions.
  const auto snapshot = [&] {
    return query(store.url(),
                 "SELECT * FROM state_sections UNION ALL SELECT kind||row_key||payload,position FROM state_items");
  };
  const auto before = snapshot();
  auto s = stage();
  s.stagePatchChunk({{"items", Json::array({item("records", "k", 0, {{"a", 1}})})}});
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(stagePath, -1, true), invalidState, "مرجع دفعة غير صالح");
  // The store's own file is refused as a stage even when its path is spelled differently. The
  // paths have to be normalised before they are compared, and in the next call the directory x
  // does not even exist.
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(dir / "." / "work.sqlite", 1, true), invalidState,
                         "مرجع دفعة غير صالح");
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(dir / "x" / ".." / "work.sqlite", 1, true), invalidState,
                         "مرجع دفعة غير صالح");
  // The stage itself is good; the caller's revision 0 just no longer matches the stored 1. This is
  // the guard against overwriting a save made in the meantime.
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(stagePath, 0, true), verification,
                         "تغيرت القاعدة أثناء الحفظ؛ يلزم إعادة تحميلها قبل التعديل");
  EXPECT_EQ(snapshot(), before);

  TempDir other;
  EXPECT_THROW(store.applyStagedPatch(other / "missing.sqlite", 1, true), QuorvelStorageFailure);
  EXPECT_FALSE(fs::exists(other / "missing.sqlite"));  // not created by the attempt
  AttendanceSQLiteStore bare(other / "bare.sqlite");   // no delta tables
  EXPECT_THROW(store.applyStagedPatch(bare.url(), 1, false), QuorvelStorageFailure);
  AttendanceSQLiteStore removesSettings(other / "rm.sqlite");
  // Staging accepts the removal of settings. The rule that a state must keep them as an object can
  // only be judged on the merged result, so it is enforced when the patch is applied.
  removesSettings.stagePatchChunk({{"removedSections", Json::array({"settings"})}});
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(removesSettings.url(), 1, true), invalidState,
                         "لا يمكن حفظ قاعدة دون الإعدادات");
  AttendanceSQLiteStore arraySettings(other / "arr.sqlite");
  arraySettings.stagePatchChunk({{"sections", Json::array({Json{{"key", "settings"}, {"value", Json::array()}}})}});
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(arraySettings.url(), 1, true), invalidState,
                         "لا يمكن حفظ قاعدة دون الإعدادات");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(store.revision(), 1);
  // The stage file was detached every time: it can be removed and used again.
  EXPECT_EQ(store.applyStagedPatch(stagePath, 1, true), 2);
}

TEST_F(ApplyFixture, TrainingIdentityGuard) {
  struct Case {
    Json staged;
    bool refused;
  };
  // Either letter case of the fictional identifier is refused, in an employee's id as well as in a
  // record's employeeId. The ten-digit national value is refused while the eleven-digit one
  // passes. A removal that names a fictional identifier passes, since it brings no such data in.
  const Case cases[] = {
      {{{"items", Json::array({item("employees", "x", 0, {{"id", "FICTION-EMPLOYEE-1"}})})}}, true},
      {{{"items", Json::array({item("employees", "x", 0, {{"id", "E9"}, {"national", "0000000012"}})})}}, true},
      {{{"items", Json::array({item("employees", "x", 0, {{"id", "E9"}, {"national", "00000000123"}})})}}, false},
      {{{"items", Json::array({item("records", "x", 0, {{"employeeId", "fiction-employee-2"}})})}}, true},
      {{{"removedItems", Json::array({Json{{"kind", "records"},
                                           {"key",
                                            "fiction-employee-2\x1f"
                                            "d"}}})}},
       false},
  };
  // Each case ends with one successful apply, so the expected revision goes up by one per case and
  // reaches 6 after the five.
  int expected = 1;
  for (const auto& c : cases) {
    TempDir caseDir;
    AttendanceSQLiteStore s(caseDir / "stage.sqlite");
    s.stagePatchChunk(c.staged);
    if (c.refused) {
      EXPECT_STORAGE_FAILURE(store.applyStagedPatch(s.url(), expected, true), verification,
                             "تم منع اختلاط بيانات التدريب ببيانات المدرسة");
      // With the guard off, the same stage is accepted on the same revision, so the refusal
      // changed nothing. The fictional record from the fourth case stays stored, yet the fifth
      // case passes with the guard on: staged rows are judged, not those already in the database.
      EXPECT_EQ(store.applyStagedPatch(s.url(), expected, false), expected + 1);  // other datasets take it
    } else {
      EXPECT_EQ(store.applyStagedPatch(s.url(), expected, true), expected + 1);
    }
    ++expected;
  }
}

TEST(StageApply, IntoADatabaseWithoutStateOnRevisionZero) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  AttendanceSQLiteStore stage(dir / "stage.sqlite");
  // A database that was never saved has revision 0 and no settings, so its first patch has to
  // bring them; an empty object is enough.
  stage.stagePatchChunk({{"sections", Json::array({Json{{"key", "settings"}, {"value", Json::object()}}})}});
  EXPECT_EQ(store.applyStagedPatch(stage.url(), 0, true), 1);
  EXPECT_TRUE(store.isInitialized());
  AttendanceSQLiteStore empty(dir / "empty.sqlite");
  empty.stagePatchChunk(Json::object());
  EXPECT_EQ(store.applyStagedPatch(empty.url(), 1, true), 2);  // an empty patch still raises the revision
}

TEST(StageApply, RevisionAtTheLargestValueIsRefused) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  // The revision is written straight into its row, since reaching it by saving is out of the
  // question.
  query(store.url(), "UPDATE state_sections SET payload='9223372036854775807' WHERE section='__quorvel_revision'");
  AttendanceSQLiteStore stage(dir / "stage.sqlite");
  stage.stagePatchChunk(Json::object());
  // The expected revision matches, so the refusal comes from the step that raises it: one more
  // would not fit in a signed 64-bit integer.
  EXPECT_STORAGE_FAILURE(store.applyStagedPatch(stage.url(), INT64_MAX, true), verification,
                         "مراجعة قاعدة البيانات بلغت أقصى قيمة ولا يمكن رفعها");
  EXPECT_EQ(store.revision(), INT64_MAX);
}

}  // namespace
}  // namespace quorvel::storage
