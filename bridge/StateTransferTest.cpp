// The page's storage roads driven as a page would drive them: messages through the gate, replies read
// back from a recording page, and the real SQLite files checked afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "bridge/LegacyMigration.h"
#include "bridge/PageFailure.h"
#include "bridge/StageFiles.h"
#include "bridge/StateTransfers.h"
#include "platform/JsonCodec.h"
#include "platform/StrictBase64.h"
#include "platform/WorkFolder.h"
#include "tests/support/PageRecorder.h"
#include "tests/support/TestSupport.h"

namespace quorvel::bridge {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storage::AttendanceSQLiteStore;

// A plausible school: `employees` staff (each with a small photo) and `records` attendance movements
// spread over them.
json schoolState(int employees, int records, const std::string& note = "") {
  // The name and job texts are Arabic, so the sizes and cuts that the paged load works with meet
  // letters of more than one byte in UTF-8.
  json state{{"settings", {{"schoolName", "مدرسة النور الابتدائية"}, {"note", note}}},
             {"employees", json::array()},
             {"records", json::array()}};
  // With its 22-character prefix, each photo text is 6,022 bytes, which makes the employee list
  // heavy with few rows: 41 employees carry 246,902 bytes of photos alone. Tests that want light
  // pages erase the photo first.
  for (int e = 0; e < employees; ++e) {
    state["employees"].push_back({{"id", "emp-" + std::to_string(e)},
                                  {"name", "موظف رقم " + std::to_string(e)},
                                  {"national", "10" + std::to_string(10000000 + e)},
                                  {"job", "معلم"},
                                  {"photo", "data:image/png;base64," + std::string(6'000, 'A')}});
  }
  for (int r = 0; r < records; ++r) {
    // Records go round the staff, so `day` rises once everyone has had one. With 41 employees,
    // record 21,319 falls on day 519 and belongs to emp-40. With no employees the divisor is held
    // at 1, so records can still be made, though they name an emp-0 that is not in the list.
    const int day = r / std::max(employees, 1);
    // The date counts 28 days to a month and 12 months to a round, and the last number counts the
    // rounds of 336 days, so no employee gets the same date twice. Day 519 gives month 1 + 18 % 12
    // = 7, day 1 + 15 = 16 and round 1: "2025-7-16-1". Months and days are not padded with zeros.
    state["records"].push_back({{"employeeId", "emp-" + std::to_string(r % std::max(employees, 1))},
                                {"date", "2025-" + std::to_string(1 + day / 28 % 12) + "-" +
                                             std::to_string(1 + day % 28) + "-" + std::to_string(day / 336)},
                                {"type", r % 7 == 0 ? "late" : "present"},
                                {"minutes", r % 60},
                                {"note", "حضور منتظم في الموعد المحدد مع تسجيل وقت الدخول والخروج"}});
  }
  return state;
}

// The application folder's layout (the database, the legacy file and the backups) in a private folder.
class TestFolders final : public StateFolders {
 public:
  // The mode given to the path methods is ignored: whatever name is asked for, the answer lies
  // under this one root, so a test can find the database, the legacy file and the backups without
  // going through the bridge.
  explicit TestFolders(fs::path root) : root_(std::move(root)) {}
  fs::path appDirectory() const override { return root_; }
  fs::path sqliteURL(const std::string&) const override { return root_ / "work.sqlite"; }
  fs::path database(const std::string&) const override { return root_ / "attendance.json"; }
  fs::path backups(const std::string&) const override { return root_ / "Backups"; }
  void initializeDirectories() const override {
    // Mode 0700 leaves the folders to their owner alone. The root comes before the backups folder
    // that stands in it.
    for (const fs::path& folder : {root_, backups("school")}) platform::createDirectories(folder, 0700);
  }
  // The interface makes this method const, which is why the list it fills is mutable. The
  // migration test compares the list exactly, so an extra line fails it just as a missing one
  // does.
  void log(const std::string& message) const override { logged.push_back(message); }
  mutable std::vector<std::string> logged;

 private:
  fs::path root_;
};

// Counts the confirmed paged loads; serves no branch.
class CountingServices final : public BridgeServices {
 public:
  // The counter shows that the transfers told the services of a finished load; the reply to the
  // page is checked separately.
  void pagedLoadCompleted() override { ++completedLoads; }
  int completedLoads = 0;
};

// The bridge's state parts composed as the application composes them.
struct BridgeParts {
  // Members are built in the order they are declared: the folders before the database that takes
  // them, and the router, database and services before the transfers that take all three. Keep
  // that order when adding a part; destruction runs the other way round.
  explicit BridgeParts(const fs::path& root) : folders(root) {}
  TestFolders folders;
  MessageRouter router;
  StateDatabase database{folders};
  CountingServices services;
  StateTransfers transfers{router, database, services};
};

// Fixture for the tests below. A message goes in through post(), the bridge answers into the
// recording page, and take() hands over what arrived, while store() looks at the database file
// without the bridge. GoogleTest builds a new fixture for each test, so files, revisions and open
// loads do not pass from one test to the next.
class StateTransferTest : public ::testing::Test {
 protected:
  // The router learns the resource folder and the page before a message is sent. post() names an
  // index.html inside this same folder as the sender, so the two paths have to be changed
  // together.
  void SetUp() override {
    fs::create_directories(dir / "App.app/Contents/Resources/web");
    parts.router.setResourceFolder(dir / "App.app/Contents/Resources");
    parts.router.setPageSink(page);
  }

  // Sends one message as the page at the bundled index.html, with the router's present sink as its
  // page. The replies are read afterwards with take(); post() itself returns nothing and checks
  // nothing.
  void post(const std::string& name, json body) {
    parts.router.userContentController(
        ScriptMessage{name, std::move(body), parts.router.pageSink(), true,
                      "file://" + (dir / "App.app/Contents/Resources/web/index.html").string()});
  }
  // The replies since the last call, and clears them.
  std::vector<test::PageRecorder::Reply> take() {
    // `auto` makes a copy, which has to happen before clear() empties the recorder. A test that
    // leaves replies untaken finds them mixed into its next take().
    auto replies = page->replies();
    page->clear();
    return replies;
  }
  // Saves a whole state and returns the payload of the last reply. The last one counts because a
  // refused save sends a notice to the page before its own answer. The state travels as JSON text
  // within the message, not as a nested object.
  json saveState(const json& state, const std::string& requestId = "r1") {
    post("saveState", {{"data", state.dump()}, {"mode", "school"}, {"requestId", requestId}});
    auto replies = take();
    // EXPECT and not ASSERT, since the ASSERT macros return from the function without a value and
    // this one returns json. Without a reply the caller gets a null value, whose "ok" equals
    // neither true nor false.
    EXPECT_FALSE(replies.empty());
    return replies.empty() ? json() : replies.back().payload;
  }
  // A new store object on each call, so what a test reads comes from the file and not from an
  // object that the bridge holds.
  AttendanceSQLiteStore store() { return AttendanceSQLiteStore(parts.folders.sqliteURL("school")); }

  // Runs a whole paged load as the page would and returns the state it received.
  json loadAll() {
    // The load is started by a direct call, while the pages, fragments and finish that follow go
    // through post(). The single reply expected is the header, which carries the token, the
    // sections and the row counts.
    parts.transfers.startPagedLoad("school", true);
    auto replies = take();
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].function, "receiveNativePagedHeader");
    const json header = replies[0].payload;
    const std::string token = header["token"];
    // The sections form the base of the state, and the three lists are then added beside them, so
    // the result has the same shape as a state given to saveState().
    json state = header["sections"];
    std::map<std::string, int64_t> counts = header["counts"];
    // Lists are asked for in this order, each from offset 0. The token from the header goes with
    // every request of the load.
    for (const std::string kind : {"employees", "records", "sourceArchives"}) {
      state[kind] = json::array();
      // Empty employees and records are skipped, but sourceArchives is requested even when its
      // count is 0. That is also why the loop below tests at its end: with a count of 0 it still
      // sends one request, gets no rows and stops because 0 < 0 is false.
      if (kind != "sourceArchives" && counts[kind] == 0) continue;
      int64_t offset = 0;
      do {
        post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", kind}, {"offset", offset}});
        auto page = take();
        EXPECT_EQ(page.size(), 1u) << kind << " at " << offset;
        // The EXPECT above only notes the failure and goes on, so this return is what keeps the
        // next line from reading a reply that did not come.
        if (page.empty()) return state;
        json rows;
        // A page arrives in one of two forms: whole, with its rows as JSON, or, when it is too
        // large, as numbered base64 fragments of the JSON text of those rows.
        if (page[0].function == "receiveNativePagedPage") {
          rows = page[0].payload["rows"];
        } else {
          EXPECT_EQ(page[0].function, "receiveNativePagedFragment");
          std::string joined;
          // The step of this loop reads the answer to the post() at the bottom of the body, so
          // each round works on a fragment already received. The last fragment leaves before
          // another is requested. If no answer comes, at(0) throws and the test fails instead of
          // waiting.
          for (auto fragment = page[0].payload;; fragment = take().at(0).payload) {
            EXPECT_EQ(fragment["kind"], kind);
            EXPECT_EQ(fragment["offset"], offset);
            // Each fragment is a complete base64 text of its own, so it is decoded alone and the
            // bytes are joined, not the base64 texts.
            joined += platform::decodeStrictBase64(fragment["base64"].get<std::string>()).value();
            ++fragmentCount;
            if (fragment["last"]) break;
            // The page asks for the next index itself; the bridge does not push the fragments one
            // after another.
            post("loadStateFragment", {{"token", token}, {"index", fragment["index"].get<int>() + 1}});
          }
          // Parsed only once all the bytes are there, because a single fragment can stop in the
          // middle of a value or of a letter.
          rows = json::parse(joined);
        }
        for (auto& row : rows) state[kind].push_back(row);
        // The offset moves by the rows that came, not by a fixed page size, since the bridge
        // decides how many rows a page holds. With 150 light employees it goes 0, 100, 150 and
        // stops at the count.
        offset += static_cast<int64_t>(rows.size());
      } while (offset < counts[kind]);
    }
    // The closing reply is stored in finishReplies because the return value is already taken by
    // the state; a test checks it after loadAll().
    post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
    finishReplies = take();
    return state;
  }

  // Declared first because the initialisers of dataHome and parts use it. For the same reason it
  // is destroyed last, after the bridge parts that work on files below it.
  test::TempDir dir;
  test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  std::shared_ptr<test::PageRecorder> page = std::make_shared<test::PageRecorder>();
  // The application folder lies under the XDG_DATA_HOME set just above, inside the temporary
  // folder, so code that takes its path from that variable also stays there.
  BridgeParts parts{dir / "data" / "QuorvelReportsGeneral"};
  std::vector<test::PageRecorder::Reply> finishReplies;
  // Counts over all the loads of one test and is not set back by loadAll().
  int fragmentCount = 0;
};

// 21,320 records over 41 employees are 520 for each. The state returned is compared as a whole, so
// a row lost, doubled or moved at a page or fragment border fails the test, not only a wrong
// count.
TEST_F(StateTransferTest, WholeSaveThenPagedLoadOfTheStressStateWithFragments) {
  const json state = schoolState(41, 21'320);
  const json reply = saveState(state);
  EXPECT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["requestId"], "r1");
  EXPECT_TRUE(reply["savedAt"].is_string());
  // The first accepted save of an empty database gives revision 1; the tests below count on from
  // there.
  EXPECT_EQ(store().revision(), 1);

  json loaded = loadAll();
  json expected = state;
  // The saved state had no sourceArchives, but loadAll() puts that list into its result, empty if
  // nothing is stored, so the expected state needs it too.
  expected["sourceArchives"] = json::array();
  EXPECT_EQ(loaded, expected);
  // By size: 246,902 bytes of photo text alone pass the 210,000 of a whole page, and at 72,000
  // bytes a fragment (96,000 base64 characters) they need at least four.
  EXPECT_GE(fragmentCount, 3);  // the 41 employees with their photos exceed one whole page
  ASSERT_EQ(finishReplies.size(), 1u);
  EXPECT_EQ(finishReplies[0].function, "receiveNativePagedComplete");
  EXPECT_EQ(parts.services.completedLoads, 1);  // the services then send the backup status and approvals
  // A confirmed finish drops the load itself, so a new load or a patch can begin.
  EXPECT_FALSE(parts.transfers.pagedSQLiteLoad.has_value());
}

// Each case changes a valid small state in one point, so a refusal can be put down to that point.
// The training cases mark an identity in three places: an employee's id, an employee's national
// number and a record's employeeId. The last two cases stand just beyond the rule and have to be
// accepted.
TEST_F(StateTransferTest, SaveRefusalsAnswerWithTheirTexts) {
  struct Case {
    const char* name;
    json state;
    const char* error;
    bool notice;
  };
  // The record of this state still names emp-0, so the training prefix stands in the employee's id
  // only.
  json training = schoolState(1, 1);
  training["employees"][0]["id"] = "fiction-employee-7";
  json trainingNational = schoolState(1, 0);
  // Ten digits beginning with zeros count as a training number. The eleven-digit number further
  // down begins the same way and is accepted, so the length matters as well as the zeros.
  trainingNational["employees"][0]["national"] = "0000000012";
  json trainingRecord = schoolState(1, 1);
  // Here the employee list is an ordinary one; the reference from a record is enough for the
  // refusal.
  trainingRecord["records"][0]["employeeId"] = "fiction-employee-1";
  json capitalised = schoolState(1, 0);
  capitalised["employees"][0]["id"] = "Fiction-employee-1";
  json elevenDigits = schoolState(1, 0);
  elevenDigits["employees"][0]["national"] = "00000000123";
  json notObject = schoolState(1, 0);
  // One number among proper employees makes the whole state unfit: nothing is saved, not even the
  // good entries.
  notObject["employees"].push_back(5);
  json strayArchive = schoolState(1, 0);
  // A whole save refuses a list with a stray element, unlike the migration of a legacy file, which
  // drops such elements and logs them. The refusal has its own text, different from the one for a
  // bad employee list.
  strayArchive["sourceArchives"] = json::array({{{"id", "a1"}}, 7});
  // `error` is null for a save that should succeed. `notice` tells whether an error notice comes
  // before the answer, which makes two replies instead of one.
  const Case cases[] = {
      {"training id", training, "محاولة كتابة هويات تجريبية في قاعدة المدرسة", true},
      {"training national", trainingNational, "محاولة كتابة هويات تجريبية في قاعدة المدرسة", true},
      {"training record", trainingRecord, "محاولة كتابة هويات تجريبية في قاعدة المدرسة", true},
      {"employee that is not an object", notObject, "بيانات الحفظ غير صالحة أو تجاوزت حجم رسالة الواجهة", true},
      {"settings missing", json{{"employees", json::array()}, {"records", json::array()}},
       "بيانات الحفظ غير صالحة أو تجاوزت حجم رسالة الواجهة", true},
      {"archive list with a stray element", strayArchive, "تعذر الحفظ: حالة بيانات غير صالحة: قائمة الأرشيف غير صالحة",
       true},
      {"capital F is no training prefix", capitalised, nullptr, false},
      {"eleven-digit national", elevenDigits, nullptr, false},
  };
  for (const auto& c : cases) {
    post("saveState", {{"data", c.state.dump()}, {"mode", "school"}, {"requestId", c.name}});
    const auto replies = take();
    // ASSERT, since the lines below index into the replies. Using the case name as requestId also
    // proves that the answer belongs to this request and not to the one before.
    ASSERT_EQ(replies.size(), c.notice ? 2u : 1u) << c.name;
    const json& reply = replies.back().payload;
    EXPECT_EQ(reply["requestId"], c.name);
    if (c.error == nullptr) {
      EXPECT_EQ(reply["ok"], true) << c.name;
    } else {
      EXPECT_EQ(reply["ok"], false) << c.name;
      EXPECT_EQ(reply["error"], c.error) << c.name;
      // The notice comes first and the answer to the save last, the order that saveState() relies
      // on.
      EXPECT_EQ(replies[0].function, "receiveNativePDFStatus");
      EXPECT_EQ(replies[0].payload["level"], "error");
    }
  }
  // Only the two accepted saves raised the revision.
  EXPECT_EQ(store().revision(), 2);
}

// A whole save that restores a backup or carries a bulk change (a month purge's removal while the page saves
// whole) first copies what it replaces into a new time-stamped snapshot; any other keeps to the daily one. A
// flag counts only as the Boolean true.
TEST_F(StateTransferTest, WholeSaveForcesASnapshotOnlyBeforeARestoreOrABulkChange) {
  // A first save is needed so that there is a stored state to copy; a database without one gives
  // no snapshot, forced or not.
  ASSERT_EQ(saveState(schoolState(2, 2))["ok"], true);
  const fs::path backups = parts.folders.backups("school");
  // Collects the snapshots that are not the daily one, by name. The iterator does not go into
  // subfolders, so the Monthly and Yearly archives are left out.
  auto forcedSnapshots = [&] {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(backups)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("snapshot-") && !name.ends_with("-daily.sqlite")) found.insert(entry.path());
    }
    return found;
  };
  // The flags are merged into an otherwise ordinary save body, so the flag decides the outcome.
  // The last three cases give the bulk flag as a text, as false and as a number, and none of them
  // may force a copy.
  const std::pair<const char*, json> cases[] = {
      {"no flag", json::object()},
      {"before a restore", {{"beforeRestore", true}}},
      {"before a bulk change", {{"beforeBulkChange", true}}},
      {"bulk change given as a text", {{"beforeBulkChange", "true"}}},
      {"bulk change false", {{"beforeBulkChange", false}}},
      {"bulk change as the number 1", {{"beforeBulkChange", 1}}},
  };
  for (const auto& [name, flags] : cases) {
    // nlohmann::json compares by type first, so the text "true" and the number 1 do not equal the
    // Boolean, and a missing flag becomes null, which does not either.
    const bool forced = flags.contains("beforeRestore") || flags.value("beforeBulkChange", json()) == true;
    // Taken before each save, because the snapshots forced by earlier cases stay in the folder;
    // only the difference belongs to this case.
    const auto before = forcedSnapshots();
    const std::int64_t revision = store().revision();
    // The case name goes into the settings note, so each case saves a state that differs from the
    // one before.
    json body{{"data", schoolState(2, 3, name).dump()}, {"mode", "school"}, {"requestId", name}};
    body.update(flags);
    post("saveState", body);
    const auto replies = take();
    ASSERT_EQ(replies.size(), 1u) << name;
    EXPECT_EQ(replies[0].payload["ok"], true) << name;
    EXPECT_EQ(store().revision(), revision + 1) << name;
    std::vector<fs::path> added;
    for (const auto& path : forcedSnapshots()) {
      if (!before.contains(path)) added.push_back(path);
    }
    // Forced or not, the save itself succeeds. In the restore case the database stands at revision
    // 2 (first save, then "no flag"), so the new copy holds revision 2 while the live file moves
    // on to 3.
    ASSERT_EQ(added.size(), forced ? 1u : 0u) << name;
    // The copy holds the stored state as it was before the save.
    if (forced) EXPECT_EQ(AttendanceSQLiteStore(added[0]).revision(), revision) << name;
  }
}

// Two kinds of message are dropped without a word: bodies whose fields are missing, of the wrong
// type or out of range, and well-formed ones that speak of a patch or a load that is not open. No
// save or load comes before them, so whatever token or request they name is unknown.
TEST_F(StateTransferTest, SilentRuleDropsBodiesOfTheWrongForm) {
  const std::pair<const char*, json> cases[] = {
      {"saveState", json("not an object")},
      {"saveState", json{{"mode", "school"}}},
      {"saveState", json{{"data", "{}"}, {"mode", "other"}}},
      {"saveState", json{{"data", 5}, {"mode", "school"}}},
      {"beginStatePatch", json{{"mode", "school"}, {"requestId", std::string(81, 'x')}, {"revision", 0}}},
      {"beginStatePatch", json{{"mode", "school"}, {"requestId", "a"}, {"revision", -1}}},
      {"beginStatePatch", json{{"mode", "school"}, {"requestId", "a"}, {"revision", "0"}}},
      {"beginStatePatch", json{{"mode", "other"}, {"requestId", "a"}, {"revision", 0}}},
      {"statePatchPart", json{{"mode", "school"}, {"requestId", "a"}, {"sequence", 0}, {"changes", json::object()}}},
      {"commitStatePatch", json{{"mode", "school"}, {"requestId", "a"}, {"partCount", 0}}},
      {"loadStatePage", json{{"token", "x"}, {"mode", "school"}, {"kind", "employees"}, {"offset", 0}}},
      {"loadStateFragment", json{{"token", "x"}, {"index", 0}}},
      {"cancelPagedLoad", json{{"token", 5}}},
      {"finishPagedLoad", json{{"mode", "school"}, {"token", "x"}}},
  };
  // All of them go to the same bridge, one after another, so a dropped message must not leave
  // anything behind that makes a later one answer.
  for (const auto& [name, body] : cases) post(name, body);
  // Looks at the raw scripts and not at take(), so that anything at all sent to the page would be
  // seen.
  EXPECT_TRUE(page->scripts.empty());
  // A message that is dropped does not count as a failed patch; a begin that is refused with an
  // answer does.
  EXPECT_FALSE(parts.transfers.lastPatchFailed);
}

// Revisions through the test: the first save gives 1, p1 and p2 fail and leave it, p3 commits 2,
// the whole save during p4 gives 3, and p4, p5 and p6 leave it at 3. Steps depend on those before
// them, so a new one in between shifts the numbers that follow.
TEST_F(StateTransferTest, StagedPatchInPartsWithWrongSequenceAndStaleRevision) {
  ASSERT_EQ(saveState(schoolState(3, 6))["ok"], true);
  // Returns the replies to the begin, either the ready message or a refusal. Callers that ignore
  // the result still need the take() inside, which empties the recorder for the next step.
  auto begin = [&](const std::string& id, int64_t revision) {
    post("beginStatePatch", {{"mode", "school"}, {"requestId", id}, {"revision", revision}});
    return take();
  };
  auto part = [&](const std::string& id, int64_t sequence, json changes) {
    post("statePatchPart", {{"mode", "school"}, {"requestId", id}, {"sequence", sequence}, {"changes", changes}});
    return take();
  };
  // Position 10 + n puts new employees behind the three saved at positions 0 to 2. The key and the
  // id inside the value are the same text.
  auto item = [](int n) {
    return json{{"kind", "employees"},
                {"key", "emp-new-" + std::to_string(n)},
                {"position", 10 + n},
                {"value", {{"id", "emp-new-" + std::to_string(n)}, {"name", "جديد"}}}};
  };

  // Parts 0 and 1, then part 1 again: the patch ends, its stage file is gone.
  auto replies = begin("p1", 1);
  ASSERT_EQ(replies.at(0).function, "receiveNativePatchReady");
  // Copied out now, because the failure below drops the pending patch and its path with it.
  const fs::path stage = parts.transfers.pendingSQLitePatch->stageURL;
  EXPECT_TRUE(fs::exists(stage));
  // The braces round item(0) make a list of one object, which is the form that "items" needs.
  EXPECT_EQ(part("p1", 0, {{"items", {item(0)}}}).at(0).function, "receiveNativePatchPartStatus");
  EXPECT_EQ(part("p1", 1, {{"items", {item(1)}}}).at(0).payload["sequence"], 1);
  replies = part("p1", 1, {{"items", {item(1)}}});
  // The repeated sequence number 1 comes where 2 is due. The whole payload is compared, so the
  // answer must also name the right request and carry nothing more.
  EXPECT_EQ(replies.at(0).payload,
            (json{{"mode", "school"}, {"requestId", "p1"}, {"ok", false}, {"error", "دفعة غير متسلسلة أو غير صالحة"}}));
  EXPECT_FALSE(fs::exists(stage));
  EXPECT_TRUE(parts.transfers.lastPatchFailed);

  // A staging failure (an invalid item) ends the patch with the engine's text.
  begin("p2", 1);
  // "teachers" is a kind that the staging refuses. The sequence number is right, so the error
  // comes from the content of the part and not from its order.
  replies =
      part("p2", 0, {{"items", {{{"kind", "teachers"}, {"key", "x"}, {"position", 0}, {"value", json::object()}}}}});
  EXPECT_EQ(replies.at(0).payload["error"], "حالة بيانات غير صالحة: حركة غير صالحة");
  EXPECT_FALSE(parts.transfers.pendingSQLitePatch.has_value());

  // Three good parts and a wrong part count (ignored), then the right one.
  begin("p3", 1);
  // Uses emp-new-0 and emp-new-1 again, which p1 had staged already; those went away with p1's
  // stage file and do not get in the way.
  for (int n = 0; n < 3; ++n) part("p3", n, {{"items", {item(n)}}});
  post("commitStatePatch", {{"mode", "school"}, {"requestId", "p3"}, {"partCount", 2}});
  // The wrong count neither answers nor ends the patch. If it did end it, the commit with 3 just
  // below would find nothing to commit.
  EXPECT_TRUE(take().empty());
  post("commitStatePatch", {{"mode", "school"}, {"requestId", "p3"}, {"partCount", 3}});
  replies = take();
  ASSERT_EQ(replies.back().function, "receiveNativeSaveStatus");
  EXPECT_EQ(replies.back().payload["ok"], true);
  EXPECT_EQ(replies.back().payload["revision"], 2);
  // The flag was set by p1 and p2; a commit that succeeds takes it back.
  EXPECT_FALSE(parts.transfers.lastPatchFailed);
  // Three saved employees and three staged ones: the patch adds to the stored state, where a whole
  // save replaces it.
  EXPECT_EQ(store().load()->at("employees").size(), 6u);

  // A whole save between begin and commit: the commit fails its revision check and changes nothing.
  begin("p4", 2);
  part("p4", 0, {{"items", {item(9)}}});
  // An open patch does not hold up a whole save. The save wins, and the patch is refused at its
  // commit because the revision it began from, 2, is now 3.
  ASSERT_EQ(saveState(schoolState(2, 2))["ok"], true);
  post("commitStatePatch", {{"mode", "school"}, {"requestId", "p4"}, {"partCount", 1}});
  replies = take();
  EXPECT_EQ(replies.back().payload["error"],
            "تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء الحفظ؛ يلزم إعادة تحميلها قبل التعديل");
  // Two employees, those of the whole save. A patch applied in spite of the refusal would show as
  // a third.
  EXPECT_EQ(store().load()->at("employees").size(), 2u);

  // A begin naming an old revision.
  replies = begin("p5", 1);
  // Revision 1 was right at the start of the test, but the database now stands at 3, so the patch
  // is refused at its begin, before a part is sent.
  EXPECT_EQ(replies.back().payload["error"], "تعذّر التحقق من سلامة النسخة: تغيير قاعدة البيانات أثناء فتحها");
  // Training identities are refused by the patch road too.
  begin("p6", 3);
  part("p6", 0,
       {{"items",
         {{{"kind", "employees"},
           {"key", "fiction-employee-1"},
           {"position", 0},
           {"value", {{"id", "fiction-employee-1"}}}}}}});
  // The refusal is answered by the commit. The database is still at the revision p6 began from, so
  // a changed revision cannot be the cause.
  post("commitStatePatch", {{"mode", "school"}, {"requestId", "p6"}, {"partCount", 1}});
  replies = take();
  EXPECT_EQ(replies.back().payload["ok"], false);
  EXPECT_EQ(replies.back().payload["error"],
            "تعذّر التحقق من سلامة النسخة: تم منع اختلاط بيانات التدريب ببيانات المدرسة");
  EXPECT_EQ(store().revision(), 3);
  // No stage file is left in the application folder.
  for (const auto& entry : fs::directory_iterator(parts.folders.appDirectory())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".patch-")) << entry.path();
  }
}

// Checked both ways: a begin is refused while a load is open, and a load is refused while a patch
// is open. In each case the operation that was already open stays open.
TEST_F(StateTransferTest, PatchAndPagedLoadExcludeEachOther) {
  ASSERT_EQ(saveState(schoolState(2, 2))["ok"], true);
  parts.transfers.startPagedLoad("school", true);
  take();
  post("beginStatePatch", {{"mode", "school"}, {"requestId", "b"}, {"revision", 1}});
  // at(0) throws on an empty list, so a missing answer fails the test here. The same form is used
  // for single replies throughout.
  EXPECT_EQ(take().at(0).payload["error"], "هناك عملية تخزين أو قراءة جارية");
  // A begin that is refused with an answer marks the last patch as failed, though no patch was
  // ever open.
  EXPECT_TRUE(parts.transfers.lastPatchFailed);

  // Reads the token from the load that is still open; the refused begin did not end it.
  const std::string token = parts.transfers.pagedSQLiteLoad->token;
  post("cancelPagedLoad", {{"token", token}, {"extra", 1}});  // one value is no text: ignored whole
  EXPECT_TRUE(take().empty());
  // The same token without the extra value now cancels, which shows that the first message was
  // dropped because of its form and that the load was still there.
  post("cancelPagedLoad", {{"token", token}});
  EXPECT_EQ(take().at(0).payload["error"], "أُلغيت قراءة قاعدة البيانات دون تعديل الملفات");

  post("beginStatePatch", {{"mode", "school"}, {"requestId", "b"}, {"revision", 1}});
  EXPECT_EQ(take().at(0).function, "receiveNativePatchReady");
  parts.transfers.startPagedLoad("school", true);
  EXPECT_EQ(take().at(0).payload, (json{{"mode", "school"}, {"error", "حفظ جارٍ أو قاعدة بيانات محمية"}}));
  // The refused load must not cost the page the patch it is in the middle of.
  EXPECT_TRUE(parts.transfers.pendingSQLitePatch.has_value());
}

// The revision is checked again at each page, not only when the load starts; otherwise the page
// could join rows of two different states. The error also ends the load, so the page has to begin
// again.
TEST_F(StateTransferTest, WholeSaveDuringAPagedLoadEndsItWithAChangedDatabaseError) {
  // With photos, 100 employees would be over 600,000 bytes and come in fragments, which have no
  // "rows". Without them a page of 100 arrives whole. The state is taken by value, so the caller's
  // own is unchanged.
  auto withoutPhotos = [](json state) {
    for (auto& employee : state["employees"]) employee.erase("photo");
    return state;
  };
  ASSERT_EQ(saveState(withoutPhotos(schoolState(150, 0)))["ok"], true);
  parts.transfers.startPagedLoad("school", true);
  const std::string token = take().at(0).payload["token"];
  post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", "employees"}, {"offset", 0}});
  // A page holds 100 of the 150 employees, so the load is left in the middle, with 50 rows still
  // to come.
  EXPECT_EQ(take().at(0).payload["rows"].size(), 100u);
  ASSERT_EQ(saveState(withoutPhotos(schoolState(150, 0, "changed")))["ok"], true);
  // The request itself is right, with the next offset in turn; the save in between is the only
  // reason for the refusal.
  post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", "employees"}, {"offset", 100}});
  EXPECT_EQ(take().at(0).payload["error"], "تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء القراءة");
  EXPECT_FALSE(parts.transfers.pagedSQLiteLoad.has_value());
}

// A paged load reads on one connection from its header to its end, and every way a load ends closes it: the
// database is then at rest, its -wal and -shm files removed. A page that goes away only releases the
// connection; the load stays open and goes on where it stood.
TEST_F(StateTransferTest, EveryEndOfAPagedLoadReleasesItsConnection) {
  json state = schoolState(150, 0);
  for (auto& employee : state["employees"]) employee.erase("photo");
  ASSERT_EQ(saveState(state)["ok"], true);
  // SQLite removes the -wal and -shm files when the last connection to a database in WAL mode
  // closes, so their presence tells whether a connection is still open. No connection of the
  // test's own may be open when they are checked.
  const fs::path wal = parts.folders.sqliteURL("school").string() + "-wal";
  const fs::path shm = parts.folders.sqliteURL("school").string() + "-shm";
  // Starts a load and returns its token. The file check makes the later checks mean something:
  // without it, a load that never opened a connection would pass them too.
  auto start = [&] {
    parts.transfers.startPagedLoad("school", true);
    EXPECT_TRUE(fs::exists(wal));  // the load's connection is open
    return take().at(0).payload["token"].get<std::string>();
  };
  auto page = [&](const std::string& token, const std::string& kind, int offset) {
    post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", kind}, {"offset", offset}});
    return take().at(0);
  };
  // Takes the load to the point where it can be finished: employees in pages of 100 and 50, then
  // the archive page, which is requested though it is empty. There are no records, so no page of
  // them is requested.
  auto readEveryPage = [&](const std::string& token) {
    EXPECT_EQ(page(token, "employees", 0).payload["rows"].size(), 100u);
    EXPECT_EQ(page(token, "employees", 100).payload["rows"].size(), 50u);
    EXPECT_EQ(page(token, "sourceArchives", 0).payload["rows"].size(), 0u);
  };
  auto finish = [&](const std::string& token) {
    post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
    return take().at(0);
  };
  // Each case takes a load from its start to one kind of end; the common checks after the run are
  // the same for all. An ASSERT inside a case leaves only its lambda, so those checks and the next
  // cases still run.
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"finished", [&] { EXPECT_EQ(loadAll().at("employees").size(), 150u); }},
      {"cancelled",
       [&] {
         const std::string token = start();
         page(token, "employees", 0);
         post("cancelPagedLoad", {{"token", token}});
         EXPECT_EQ(take().at(0).payload["error"], "أُلغيت قراءة قاعدة البيانات دون تعديل الملفات");
       }},
      {"a save between two pages",
       [&] {
         const std::string token = start();
         page(token, "employees", 0);
         // Saves the very same state again. The load is ended all the same, so it goes by the
         // revision and not by a change in the content.
         ASSERT_EQ(saveState(state)["ok"], true);
         EXPECT_EQ(page(token, "employees", 100).payload["error"],
                   "تعذّر التحقق من سلامة النسخة: تغيرت القاعدة أثناء القراءة");
       }},
      {"a save before the finish",
       [&] {
         const std::string token = start();
         readEveryPage(token);
         // All rows are already with the page, but the finish checks the revision once more and
         // has its own text for this case. Without that check the page would take an old state for
         // the present one.
         ASSERT_EQ(saveState(state)["ok"], true);
         EXPECT_EQ(finish(token).payload["error"],
                   "تعذّر التحقق من سلامة النسخة: تغيرت قاعدة البيانات قبل اكتمال التحميل");
       }},
      {"a page request the storage refuses",
       [&] {
         const std::string token = start();
         readEveryPage(token);
         EXPECT_EQ(page(token, "done", 0).payload["error"], "حالة بيانات غير صالحة: صفحة غير صالحة");
       }},
      {"replaced by a new load",
       [&] {
         start();
         // A weak pointer, since a shared one would itself keep the first reader, and so its
         // connection, alive and expired() could never become true.
         const std::weak_ptr<storage::PagedReader> first = parts.transfers.pagedSQLiteLoad->reader;
         // A load does not exclude another load: starting again gives up the first and returns a
         // new token, and the new load then runs to its end.
         const std::string token = start();
         EXPECT_TRUE(first.expired());
         readEveryPage(token);
         EXPECT_EQ(finish(token).function, "receiveNativePagedComplete");
       }},
      {"its page went away, and the load went on",
       [&] {
         const std::string token = start();
         page(token, "employees", 0);
         parts.transfers.releasePagedConnection();
         EXPECT_TRUE(parts.transfers.pagedSQLiteLoad.has_value());
         // The load is still open and yet the file is gone, which is the difference between
         // releasing the connection and ending the load.
         EXPECT_FALSE(fs::exists(wal));
         // The same token and the next offset go on working after the release: row 100 is the
         // first after the 100 rows already read, so nothing is repeated or left out.
         EXPECT_EQ(page(token, "employees", 100).payload["rows"][0]["id"], "emp-100");
         EXPECT_EQ(page(token, "sourceArchives", 0).payload["rows"].size(), 0u);
         EXPECT_EQ(finish(token).function, "receiveNativePagedComplete");
       }},
  };
  for (const auto& c : cases) {
    c.run();
    // Three signs of the same end: no load object and neither of SQLite's companion files. All
    // cases share one database, so a connection left open by one would also show in those after
    // it.
    EXPECT_FALSE(parts.transfers.pagedSQLiteLoad.has_value()) << c.name;
    EXPECT_FALSE(fs::exists(wal)) << c.name;
    EXPECT_FALSE(fs::exists(shm)) << c.name;
  }
}

// Positions need not be 0, 1, 2 and so on (a staged patch keeps the positions the page gave): with gaps and
// repeated positions, the load still delivers every item once, in the stored order.
TEST_F(StateTransferTest, PagedLoadFollowsPositionsWithGapsAndRepeats) {
  // 430 records make groups of four equal positions, the last with two, so a reader that went on
  // from the last position alone could lose or repeat rows at a page border.
  json state = schoolState(3, 430);
  for (auto& employee : state["employees"]) employee.erase("photo");
  ASSERT_EQ(saveState(state)["ok"], true);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(parts.folders.sqliteURL("school").c_str(), &db), SQLITE_OK);
  // Integer division puts records 0 to 3 at position 7, 4 to 7 at 1007, and 428 and 429 at 107007.
  // The employees at 0, 1 and 2 go to 0, -3 and -6. The positions are changed by plain SQL, past
  // the store, and the revision stays as it is.
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE state_items SET position=(position/4)*1000+7 WHERE kind='records';"
                         "UPDATE state_items SET position=position*-3 WHERE kind='employees'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  std::reverse(state["employees"].begin(), state["employees"].end());  // positions 0, -3, -6
  state["sourceArchives"] = json::array();
  // Records with the same position are expected in the order in which they were saved, while the
  // employees come out reversed, as their positions now say.
  EXPECT_EQ(loadAll(), state);
  ASSERT_EQ(finishReplies.size(), 1u);
  EXPECT_EQ(finishReplies[0].function, "receiveNativePagedComplete");
}

TEST_F(StateTransferTest, FinishIsIgnoredWhileFragmentsArePending) {
  // One sourceArchives page of more than 210,000 bytes: the last page travels in fragments.
  json state = schoolState(1, 0);
  state["sourceArchives"] = json::array();
  // Three blobs of 90,000 bytes make at least 270,000, above the 210,000 of a whole page. At
  // 72,000 bytes a fragment they need four, with indexes 0 to 3.
  for (int i = 0; i < 3; ++i)
    state["sourceArchives"].push_back({{"id", "a" + std::to_string(i)}, {"blob", std::string(90'000, 'x')}});
  ASSERT_EQ(saveState(state)["ok"], true);
  parts.transfers.startPagedLoad("school", true);
  const std::string token = take().at(0).payload["token"];
  // The employees page has to come before the archive page. One photo is small, so it arrives
  // whole; its reply is not checked here, only taken out of the way.
  post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", "employees"}, {"offset", 0}});
  take();
  post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", "sourceArchives"}, {"offset", 0}});
  auto first = take();
  ASSERT_EQ(first.at(0).function, "receiveNativePagedFragment");
  EXPECT_EQ(first.at(0).payload["index"], 0);
  // 96,000 base64 characters stand for 72,000 bytes. Both numbers divide evenly (by 4 and by 3),
  // so a full fragment needs no padding.
  EXPECT_EQ(first.at(0).payload["base64"].get<std::string>().size(), 96'000u);

  // The last page has been requested but not received in full, and a finish now would confirm a
  // state that the page does not have yet. It is ignored and not answered with an error, so the
  // load can go on.
  post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
  EXPECT_TRUE(take().empty());                                  // data still on its way: no confirmation
  post("loadStateFragment", {{"token", token}, {"index", 0}});  // a repeated index is ignored
  EXPECT_TRUE(take().empty());
  // Goes on from index 1, as index 0 came with the page request. The ASSERT ends the loop if an
  // answer is missing, for otherwise it would wait for a last fragment without end.
  for (int index = 1;; ++index) {
    post("loadStateFragment", {{"token", token}, {"index", index}});
    auto fragment = take();
    ASSERT_EQ(fragment.size(), 1u);
    if (fragment[0].payload["last"]) break;
  }
  // The same message as the one ignored above; now that the last fragment has been sent, it is
  // accepted.
  post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
  EXPECT_EQ(take().at(0).function, "receiveNativePagedComplete");
}

TEST_F(StateTransferTest, BlockedDatasetRefusesEveryRoad) {
  ASSERT_EQ(saveState(schoolState(1, 1))["ok"], true);
  parts.database.block("school");
  // The whole save names the protection outright, while the patch and the load answer with texts
  // that they share with a running operation. A page cannot tell from those two alone which of the
  // reasons applies.
  EXPECT_EQ(saveState(schoolState(1, 1))["error"],
            "قاعدة البيانات محمية بسبب فشل فحص أو ترحيل؛ يُرجى استخدام نسخة احتياطية سليمة");
  post("beginStatePatch", {{"mode", "school"}, {"requestId", "x"}, {"revision", 1}});
  EXPECT_EQ(take().at(0).payload["error"], "هناك عملية تخزين أو قراءة جارية");
  parts.transfers.startPagedLoad("school", true);
  EXPECT_EQ(take().at(0).payload["error"], "حفظ جارٍ أو قاعدة بيانات محمية");
  // Still the revision from before the block: none of the three attempts wrote to the stored
  // state.
  EXPECT_EQ(store().revision(), 1);
}

TEST_F(StateTransferTest, LegacyMigration) {
  // The same folder is used by the fixture's own parts, so store() reads the database that the
  // bridge built for each case has made.
  const fs::path app = parts.folders.appDirectory();
  fs::create_directories(app);
  // `legacy` is the exact text of the old file, so that it can be text that is no JSON at all. The
  // last two fields keep their defaults, an empty list and no log line, unless a case has archives
  // to keep or to drop.
  struct Case {
    const char* name;
    std::string legacy;
    bool migrates;
    json archives = json::array();  // what the database holds after the migration
    std::string logged = "";        // the diagnostics line of the dropped archive entries
  };
  // Carries an archive and a section that the bridge has no list for, so the migration must take
  // over more than the known parts.
  json withArchives = schoolState(2, 3);
  withArchives["sourceArchives"] = json::array({{{"id", "ar1"}, {"month", "2025-01"}}});
  withArchives["customSection"] = {{"a", 1}};
  // Some texts are built by a lambda called on the spot, which lets a case change a state before
  // it is written out. The first four cases migrate; the last four are refused, and the database
  // must then stay without a state.
  const Case cases[] = {
      {"without sourceArchives, with the revision key",
       [] {
         json legacy = schoolState(2, 3);
         legacy["__quorvel_revision"] = "77";
         return legacy.dump();
       }(),
       true},
      {"with archives and a custom section", withArchives.dump(), true, withArchives["sourceArchives"]},
      // The good entries are kept, as a whole save keeps them; the ones that are no entry are logged.
      {"archives holding non-objects",
       [] {
         json legacy = schoolState(1, 1);
         legacy["sourceArchives"] = json::array({1, {{"id", "a"}}, nullptr, {{"id", "b"}, {"grid", "x"}}, "c"});
         return legacy.dump();
       }(),
       true, json::array({{{"id", "a"}}, {{"id", "b"}, {"grid", "x"}}}),
       "Legacy migration kept the archive entries and dropped the \"sourceArchives\" elements at 0 (number), 2 (null), "
       "4 (string), which are no archive entries; the original stays in Backups/BeforeSQLite"},
      {"archives that are a text",
       [] {
         json legacy = schoolState(1, 1);
         legacy["sourceArchives"] = "old";
         return legacy.dump();
       }(),
       true, json::array(),
       "Legacy migration kept the archive entries and dropped the whole \"sourceArchives\" value (string), which are "
       "no archive entries; the original stays in Backups/BeforeSQLite"},
      {"empty file", "", false},
      {"invalid UTF-8", "{\"settings\":{\"n\":\"\xff\"},\"employees\":[],\"records\":[]}", false},
      {"top-level list", "[]", false},
      {"employee that is no object", R"({"settings":{},"employees":[1],"records":[]})", false},
  };
  for (const auto& c : cases) {
    // The database, backups and legacy file of the case before would change the result, as a
    // migration runs only into an empty database.
    fs::remove_all(app);
    fs::create_directories(app);
    test::writeText(app / "attendance.json", c.legacy);
    // A new set of parts for each case, so neither log lines nor anything the database object
    // remembers come over from the one before.
    BridgeParts fresh(app);
    bool threw = false;
    try {
      // The migration happens inside the preparation of the storage; no message from the page is
      // needed for it.
      fresh.database.preparedStorage("school");
    } catch (const storage::QuorvelStorageFailure& failure) {
      threw = true;
      EXPECT_EQ(std::string(failure.what()), "حالة بيانات غير صالحة: الملف القديم غير صالح؛ لن يتم استبداله أو تجاهله")
          << c.name;
    }
    EXPECT_EQ(threw, !c.migrates) << c.name;
    EXPECT_EQ(test::readText(app / "attendance.json"), c.legacy) << c.name;  // never changed
    EXPECT_EQ(store().isInitialized(), c.migrates) << c.name;
    const fs::path copies = app / "Backups" / "BeforeSQLite";
    // Iterating over a folder that does not exist throws, hence the check first. A refused file is
    // not copied either, so 0 is expected there and the folder may be missing.
    const size_t copyCount =
        fs::exists(copies) ? std::distance(fs::directory_iterator(copies), fs::directory_iterator()) : 0;
    EXPECT_EQ(copyCount, c.migrates ? 1u : 0u) << c.name;
    if (c.migrates) {
      // The migrated state starts at revision 1, even in the case whose legacy file carried a
      // "__quorvel_revision" of "77": that number is not taken over.
      EXPECT_EQ(store().revision(), 1) << c.name;
      // Compared in the stored form and not with the raw file, since the stored state differs from
      // it by design, as with a list of archives that the old file did not have.
      EXPECT_EQ(store().load(), inStoredForm(json::parse(c.legacy))) << c.name;
      EXPECT_EQ(store().load()->at("sourceArchives"), c.archives) << c.name;
      EXPECT_EQ(fresh.folders.logged,
                c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
          << c.name;
      // A second preparation finds state and leaves the legacy file alone.
      fresh.database.preparedStorage("school");
      EXPECT_EQ(std::distance(fs::directory_iterator(copies), fs::directory_iterator()), 1) << c.name;
      // The migrated state takes whole saves.
      fresh.router.setPageSink(page);
      fresh.transfers.saveJSON(store().load()->dump(), "school", c.name, false);
      EXPECT_EQ(take().back().payload["ok"], true) << c.name;
    }
  }
}

// A proof that fails takes the migrated state back out of the database.
TEST_F(StateTransferTest, MigrationThatFailsItsProofIsNotKept) {
  const json legacy = schoolState(2, 1);
  json different = legacy;
  different["settings"]["note"] = "changed on the way";
  // The folder holds no legacy file, so the preparation gives an empty store, and the test can
  // play both halves of a migration itself.
  AttendanceSQLiteStore live = parts.database.preparedStorage("school");
  live.save(different);
  try {
    // The store holds "changed on the way" where the legacy state has an empty note. One differing
    // text deep in the settings is enough to fail the proof.
    proveMigration(live, legacy);
    ADD_FAILURE() << "the proof should fail";
  } catch (const storage::QuorvelStorageFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "تعذّر التحقق من سلامة النسخة: المطابقة بعد ترحيل البيانات القديمة فشلت");
  }
  // The failed proof has removed what was saved, so a database with a wrong copy is not later
  // mistaken for a migrated one.
  EXPECT_FALSE(live.isInitialized());
  EXPECT_FALSE(live.load().has_value());
  // The same proof passes for a matching state, and a legacy object without "sourceArchives" matches the
  // stored form that has an empty list.
  live.save(legacy);
  EXPECT_NO_THROW(proveMigration(live, legacy));
  EXPECT_TRUE(live.isInitialized());
}

// Data without a "settings" row is still data: the legacy file is not migrated over it, and the failure
// is reported before anything is copied or written.
TEST_F(StateTransferTest, MigrationOnlyIntoAnEmptyDatabase) {
  struct Case {
    const char* name;
    // The first damage leaves the employees and records but no section, apart from the revision.
    // The second leaves one section, customSection, and no items. Either remainder is somebody's
    // data, and each has its own error text.
    const char* damage;  // SQL run on a database holding a saved state
    const char* error;
  };
  const Case cases[] = {
      {"items without any section", "DELETE FROM state_sections WHERE section<>'__quorvel_revision'",
       "تعذّر التحقق من سلامة النسخة: قاعدة البيانات تحتوي على سجلات دون إعدادات؛ لن يُرحَّل الملف القديم فوقها"},
      {"a section without settings", "DELETE FROM state_sections WHERE section='settings'; DELETE FROM state_items",
       "تعذّر التحقق من سلامة النسخة: إعدادات قاعدة البيانات ناقصة أو تالفة"},
  };
  const fs::path app = parts.folders.appDirectory();
  // Every stored row, in one text.
  auto rows = [&] {
    // Read through plain SQLite and not through the store, which refuses or interprets damaged
    // data. The sorting by the first column makes two readings comparable as text.
    std::string text;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(parts.folders.sqliteURL("school").c_str(), &db), SQLITE_OK);
    sqlite3_exec(
        db, "SELECT section,payload FROM state_sections UNION ALL SELECT row_key,payload FROM state_items ORDER BY 1",
        [](void* out, int columns, char** values, char**) {
          // Adds every column to the text given as the fourth argument of sqlite3_exec. The return
          // value 0 lets the reading go on; any other would stop it.
          for (int i = 0; i < columns; ++i) *static_cast<std::string*>(out) += std::string(values[i]) + "\n";
          return 0;
        },
        &text, nullptr);
    sqlite3_close(db);
    return text;
  };
  for (const auto& c : cases) {
    fs::remove_all(app);
    json saved = schoolState(2, 3);
    saved["customSection"] = {{"kept", true}};
    store().save(saved);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(parts.folders.sqliteURL("school").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK) << c.name;
    sqlite3_close(db);
    const std::string before = rows();
    // Makes sure that the damage has left something to lose: "emp-1" in the items of the first
    // case, "kept" in customSection in the second. With nothing left, the comparison below would
    // prove little.
    ASSERT_TRUE(before.find("emp-1") != std::string::npos || before.find("kept") != std::string::npos) << c.name;
    // A valid legacy file, so the refusal can only come from what the database holds.
    test::writeText(app / "attendance.json", schoolState(1, 1).dump());

    try {
      parts.database.preparedStorage("school");
      ADD_FAILURE() << c.name << ": migrated over stored data";
    } catch (const storage::QuorvelStorageFailure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.error) << c.name;
    }
    EXPECT_EQ(rows(), before) << c.name;
    // The refusal comes before the copy to BeforeSQLite, so a start that is refused again and
    // again does not pile up copies.
    EXPECT_FALSE(fs::exists(app / "Backups" / "BeforeSQLite")) << c.name;
  }
}

// Failures caused by text from outside (a stored payload or a fragment set that is not JSON and cuts an
// Arabic letter in two where the reader stops) still reach the page, in words of our own.
TEST_F(StateTransferTest, ReaderFailuresStillAnswerThePage) {
  // The letter is the two bytes D8 A7. After "t" the parser expects "r" and stops at D8, so an
  // error text quoting what it read could end in half a letter, and nlohmann::json by default
  // throws when asked to dump such text. The answer to the page would then be lost.
  const std::string cutLetter = "t\xd8\xa7";  // the reader stops inside the letter after "t"
  ASSERT_EQ(saveState(schoolState(1, 1))["ok"], true);

  // A commit whose fragment set is no JSON.
  post("beginStatePatch", {{"mode", "school"}, {"requestId", "f"}, {"revision", 1}});
  // The fragment set is complete, part 0 of 1, so it is the joined text that fails and not a
  // missing piece. The fault shows when the commit reads the operation.
  post("statePatchPart", {{"mode", "school"},
                          {"requestId", "f"},
                          {"sequence", 0},
                          {"changes",
                           {{"fragments",
                             {{{"id", "op-1"},
                               {"part", 0},
                               {"total", 1},
                               {"text", R"({"type":"section","key":"k","value":)" + cutLetter + "}"}}}}}}});
  take();
  post("commitStatePatch", {{"mode", "school"}, {"requestId", "f"}, {"partCount", 1}});
  auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveNativeSaveStatus");
  EXPECT_EQ(replies[0].payload["ok"], false);
  // Only the beginning is compared, as the rest can depend on where the parser stopped.
  EXPECT_TRUE(replies[0].payload["error"].get<std::string>().starts_with("نص JSON غير صالح")) << replies[0].payload;
  EXPECT_EQ(store().revision(), 1);

  // A paged load whose stored section is no JSON: the dataset is blocked and the page is told.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(parts.folders.sqliteURL("school").c_str(), &db), SQLITE_OK);
  // Inserted by SQL, past the store. The settings and the other rows stay intact, so this one
  // section is what the load stumbles over.
  const std::string damage = "INSERT INTO state_sections(section,payload) VALUES('broken','" + cutLetter + "')";
  ASSERT_EQ(sqlite3_exec(db, damage.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  parts.transfers.startPagedLoad("school", true);
  replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveNativeModeError");
  EXPECT_TRUE(
      replies[0].payload["error"].get<std::string>().starts_with("تعذّرت قراءة قاعدة البيانات بأمان: نص JSON غير صالح"))
      << replies[0].payload;
  // A failed patch leaves the dataset usable, but a stored section that cannot be read blocks it,
  // so no save can be laid over data in doubt.
  EXPECT_TRUE(parts.database.isBlocked("school"));
  EXPECT_FALSE(parts.transfers.pagedSQLiteLoad.has_value());
}

// Whatever a save or a patch stored can be sent back: a section at the reader's full depth comes back in
// the paged header, and the load it opens runs to its end.
TEST_F(StateTransferTest, DeepestStoredValuesTravelBack) {
  // Builds lists within lists: 1 gives [], 3 gives [[[]]]. The call json::array makes each step
  // one more list round the value and not a copy of it.
  auto nested = [](int levels) {
    json value = json::array();
    for (int i = 1; i < levels; ++i) value = json::array({value});
    return value;
  };
  struct Case {
    const char* name;
    std::function<void()> store;
  };
  const Case cases[] = {
      {"whole save of a state 512 levels deep",
       [&] {
         // The state's own object is one level and the value adds 511, which makes 512. On the way
         // back the header puts the sections inside its payload, so the same value travels at 513
         // levels, one deeper than it was read.
         json state = schoolState(1, 1);
         state["deep"] = nested(511);
         ASSERT_EQ(saveState(state)["ok"], true);
       }},
      {"staged patch of a section from a fragment set 512 levels deep",
       [&] {
         ASSERT_EQ(saveState(schoolState(1, 1))["ok"], true);
         const int64_t revision = store().revision();
         post("beginStatePatch", {{"mode", "school"}, {"requestId", "d"}, {"revision", revision}});
         // The operation is an object round the same 511 levels, so it too is 512 deep. It is sent
         // as text, as fragments carry pieces of JSON text and not values.
         const std::string operation = json{{"type", "section"}, {"key", "deep"}, {"value", nested(511)}}.dump();
         post("statePatchPart",
              {{"mode", "school"},
               {"requestId", "d"},
               {"sequence", 0},
               {"changes", {{"fragments", {{{"id", "op-1"}, {"part", 0}, {"total", 1}, {"text", operation}}}}}}});
         post("commitStatePatch", {{"mode", "school"}, {"requestId", "d"}, {"partCount", 1}});
         ASSERT_EQ(take().back().payload["ok"], true);
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(parts.folders.appDirectory());
    c.store();
    // The whole load is run, not only its header, because a load that opens could still fail at a
    // later page or at its finish.
    const json loaded = loadAll();
    EXPECT_EQ(loaded["deep"], nested(511)) << c.name;
    ASSERT_FALSE(finishReplies.empty()) << c.name;
    EXPECT_EQ(finishReplies[0].function, "receiveNativePagedComplete") << c.name;
    EXPECT_FALSE(parts.transfers.pagedSQLiteLoad.has_value()) << c.name;
  }
}

// A stage file that vanished while its patch was open is never made anew: the patch fails like any failed
// part, and nothing of it is committed.
TEST_F(StateTransferTest, VanishedStageFileFailsThePatch) {
  // The loss can be noticed in two places, by the next part or by the commit, and both have to end
  // the patch in the same way.
  for (const bool beforeCommit : {false, true}) {
    fs::remove_all(parts.folders.appDirectory());
    ASSERT_EQ(saveState(schoolState(1, 1))["ok"], true);
    post("beginStatePatch", {{"mode", "school"}, {"requestId", "v"}, {"revision", 1}});
    const auto item = [](int n) {
      return json{{"kind", "employees"},
                  {"key", "emp-v" + std::to_string(n)},
                  {"position", 5 + n},
                  {"value", {{"id", "emp-v"}}}};
    };
    post("statePatchPart",
         {{"mode", "school"}, {"requestId", "v"}, {"sequence", 0}, {"changes", {{"items", {item(0)}}}}});
    ASSERT_EQ(take().back().function, "receiveNativePatchPartStatus");
    const fs::path stage = parts.transfers.pendingSQLitePatch->stageURL;
    // The companions go too, so nothing of the stage is left. fs::remove returns false for a file
    // that is not there and does not throw, so it does not matter whether they exist.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(stage.string() + suffix);

    if (beforeCommit) {
      post("commitStatePatch", {{"mode", "school"}, {"requestId", "v"}, {"partCount", 1}});
    } else {
      post("statePatchPart",
           {{"mode", "school"}, {"requestId", "v"}, {"sequence", 1}, {"changes", {{"items", {item(1)}}}}});
    }
    const auto replies = take();
    ASSERT_EQ(replies.size(), 1u) << beforeCommit;
    // The same payload for a part and for a commit, although the two go through different
    // messages.
    EXPECT_EQ(replies[0].payload, (json{{"mode", "school"},
                                        {"requestId", "v"},
                                        {"ok", false},
                                        {"error", "تعذّر التحقق من سلامة النسخة: ملف الدفعة المؤقت مفقود"}}))
        << beforeCommit;
    // SQLite creates a missing file when it is opened in the usual way. A stage made anew would be
    // empty, and the commit would then report success for a patch whose first part was lost.
    EXPECT_FALSE(fs::exists(stage)) << beforeCommit;
    EXPECT_FALSE(parts.transfers.pendingSQLitePatch.has_value());
    EXPECT_TRUE(parts.transfers.lastPatchFailed);
    EXPECT_EQ(store().revision(), 1);
  }
}

// A stage file that SQLite cannot open fails the patch with the fixed text; SQLite's own words and the
// file's path go to the diagnostics log only.
TEST_F(StateTransferTest, StageFileThatCannotBeOpenedShowsNoSystemTextOrPath) {
  std::vector<std::string> logged;
  // The log goes into a local list, through a capture by reference; the handler is therefore taken
  // out again at the end of the test.
  setFailureLog([&](const std::string& line) { logged.push_back(line); });
  const std::string expected = "خطأ تخزين SQLite: تعذر فتح ملف الدفعة المؤقت";
  for (const bool beforeCommit : {false, true}) {
    fs::remove_all(parts.folders.appDirectory());
    logged.clear();
    ASSERT_EQ(saveState(schoolState(1, 1))["ok"], true);
    post("beginStatePatch", {{"mode", "school"}, {"requestId", "u"}, {"revision", 1}});
    const json item{{"kind", "employees"}, {"key", "emp-u"}, {"position", 5}, {"value", {{"id", "emp-u"}}}};
    post("statePatchPart", {{"mode", "school"}, {"requestId", "u"}, {"sequence", 0}, {"changes", {{"items", {item}}}}});
    ASSERT_EQ(take().back().function, "receiveNativePatchPartStatus");
    const fs::path stage = parts.transfers.pendingSQLitePatch->stageURL;
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(stage.string() + suffix);
    // An SQLite file begins with a fixed header, and 8,192 letters x have none, so SQLite reports
    // that the file is not a database. The path still exists, which sets this case apart from the
    // vanished file with its different text.
    test::writeText(stage, std::string(8192, 'x'));  // no database any more

    if (beforeCommit) {
      post("commitStatePatch", {{"mode", "school"}, {"requestId", "u"}, {"partCount", 1}});
    } else {
      post("statePatchPart",
           {{"mode", "school"}, {"requestId", "u"}, {"sequence", 1}, {"changes", {{"items", {item}}}}});
    }
    const auto replies = take();
    ASSERT_EQ(replies.size(), 1u) << beforeCommit;
    EXPECT_EQ(replies[0].payload["error"], expected) << beforeCommit;
    // One failure gives one line. The log has both the path and SQLite's own words, so the cause
    // can still be found although the page sees the fixed text only.
    ASSERT_EQ(logged.size(), 1u) << beforeCommit;
    EXPECT_NE(logged[0].find(stage.string()), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("not a database"), std::string::npos) << logged[0];
    EXPECT_EQ(store().revision(), 1);
  }
  // The store's own refusal of a missing stage file keeps the path out of its description as well.
  const fs::path missing = parts.folders.appDirectory() / ".patch-school-gone.sqlite";
  try {
    // Called on the store directly, without the bridge, to show that the division into a public
    // text and a detail is already made in the failure itself.
    store().applyStagedPatch(missing, 1, true);
    ADD_FAILURE() << "a missing stage file was applied";
  } catch (const storage::QuorvelStorageFailure& failure) {
    // description() is the text that may be shown, and detail() the one that names the file. A
    // caller that passes on the detail would bring the path back to the page.
    EXPECT_EQ(failure.description(), expected);
    EXPECT_NE(failure.detail().find(missing.string()), std::string::npos) << failure.detail();
  }
  // Takes the handler out before `logged`, which it refers to, goes out of scope.
  setFailureLog({});
}

// A run killed during a staged patch leaves its stage file; the next start removes it with its companions
// and nothing else that stands in the application folder.
TEST_F(StateTransferTest, StartRemovesTheStageFilesOfAKilledRunOnly) {
  const fs::path app = parts.folders.appDirectory();
  ASSERT_EQ(saveState(schoolState(2, 2))["ok"], true);
  post("beginStatePatch", {{"mode", "school"}, {"requestId", "k"}, {"revision", 1}});
  post("statePatchPart",
       {{"mode", "school"},
        {"requestId", "k"},
        {"sequence", 0},
        {"changes",
         {{"items", {{{"kind", "employees"}, {"key", "emp-k"}, {"position", 9}, {"value", {{"id", "emp-k"}}}}}}}}});
  ASSERT_EQ(take().back().function, "receiveNativePatchPartStatus");
  // The kill: the open patch is never ended, and its journal files stay beside it.
  const fs::path stage = parts.transfers.pendingSQLitePatch->stageURL;
  for (const char* suffix : {"-wal", "-shm"}) test::writeText(stage.string() + suffix, "journal");
  // A second leftover with another identifier and no companions: the removal goes by the form of
  // the name and not by the patch that this bridge has open.
  const fs::path older = app / ".patch-school-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite";
  test::writeText(older, "stage");

  fs::create_directories(app / "Backups");
  const fs::path outside = dir / "outside.sqlite";
  test::writeText(outside, "kept");
  // Besides the database, each name misses the stage file's form in one point: no UUID, something
  // after .sqlite, an empty part where "school" stands, no leading dot, or a place in a subfolder.
  const std::vector<fs::path> kept = {
      app / "work.sqlite",
      app / ".patch-school-not-a-uuid.sqlite",
      app / ".patch-school-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite.bak",
      app / ".patch--0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite",
      app / "patch-school-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite",
      app / "Backups" / ".patch-school-1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite",
  };
  for (const auto& path : kept) {
    // The database already exists and must not be overwritten by the text, since its revision is
    // read at the end.
    if (!fs::exists(path)) test::writeText(path, "kept");
  }
  // A link and a folder that carry a stage file's name are no stage files.
  const fs::path link = app / ".patch-school-2F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite";
  // The name of the link is right in every point, so only the kind of the entry can save it. Its
  // target lies outside the application folder and is checked as well.
  fs::create_symlink(outside, link);
  const fs::path folder = app / ".patch-school-3F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.sqlite";
  fs::create_directory(folder);
  test::writeText(folder / "inside", "kept");

  // Four files: the stage with its -wal and -shm, and the older one. The count takes in
  // companions, not only the stage files themselves.
  EXPECT_EQ(removeStaleStageFiles(app), 4);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(stage.string() + suffix)) << suffix;
  EXPECT_FALSE(fs::exists(older));
  for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::readText(outside), "kept");
  EXPECT_TRUE(fs::exists(folder / "inside"));
  EXPECT_EQ(store().revision(), 1);  // the committed state is untouched
  // A folder that does not exist counts as nothing to remove and raises no error, as on a first
  // start.
  EXPECT_EQ(removeStaleStageFiles(dir / "missing"), 0);
}

TEST_F(StateTransferTest, SnapshotsAcrossADayAndAMonthBoundary) {
  // The snapshot names contain dates and times, so the zone is fixed; otherwise 23:50 could
  // already belong to the next day on another machine. tzset() makes the C library read the
  // changed variable.
  test::ScopedEnvironmentVariable zone("TZ", "UTC");
  ::tzset();
  using namespace std::chrono;
  sys_days day = year(2026) / January / 31;
  system_clock::time_point clock = day + hours(23) + minutes(50);
  // The lambda refers to the local clock, so moving `clock` forward moves the time of the database
  // with it, and no real waiting is needed.
  parts.database.now = [&] { return clock; };
  // Not even the folder is made when there is nothing to copy.
  parts.database.snapshot(false, "school");  // no state yet: nothing
  EXPECT_FALSE(fs::exists(parts.folders.backups("school")));

  ASSERT_EQ(saveState(schoolState(2, 2))["ok"], true);
  const fs::path backups = parts.folders.backups("school");
  // The save makes the snapshots on its own, without a call from the test: one for the day, one
  // for the month and one for the year.
  EXPECT_TRUE(fs::exists(backups / "snapshot-2026-01-31-daily.sqlite"));
  EXPECT_TRUE(fs::exists(backups / "Monthly/archive-2026-01.sqlite"));
  EXPECT_TRUE(fs::exists(backups / "Yearly/archive-2026.sqlite"));

  clock += minutes(20);  // 2026-02-01 00:10
  // Twenty minutes later both the day and the month are new, so a call that is not forced still
  // makes a daily and a monthly copy. Within the same day it would keep to the one that is there.
  parts.database.snapshot(false, "school");
  EXPECT_TRUE(fs::exists(backups / "snapshot-2026-02-01-daily.sqlite"));
  EXPECT_TRUE(fs::exists(backups / "Monthly/archive-2026-02.sqlite"));
  EXPECT_TRUE(fs::exists(backups / "Monthly/archive-2026-01.sqlite"));
  // No save came in between, so the February copy holds revision 1 like the January one: a new day
  // is reason enough for a copy, without a change in the data.
  EXPECT_EQ(AttendanceSQLiteStore(backups / "snapshot-2026-02-01-daily.sqlite").revision(), 1);

  // The daily file for this date exists already, and a forced snapshot is made beside it under a
  // name with the full time and a further ending, so it does not replace the daily one.
  parts.database.snapshot(true, "school");
  size_t forced = 0;
  for (const auto& entry : fs::directory_iterator(backups)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("snapshot-2026-02-01T00-10-00Z-") && name.ends_with(".sqlite")) ++forced;
  }
  EXPECT_EQ(forced, 1u);
}

}  // namespace
}  // namespace quorvel::bridge
