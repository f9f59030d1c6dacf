// The ten shell-service messages driven as the page drives them: through the gate, replies read back from
// a recording page, a recording desktop in place of the file manager, dialogs and website panel, and the
// real SQLite files looked at afterwards.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "app/AttendanceAppDelegate.h"
#include "bridge/StateTransfers.h"
#include "app/BackupVerification.h"
#include "app/PageExports.h"
#include "platform/StrictBase64.h"
#include "tests/support/PageRecorder.h"
#include "tests/support/TestSupport.h"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each call becomes one text, a verb and a path, so a test can compare the whole vector and prove
// both the order and the absence of further calls.
class RecordingDesktop final : public bridge::DesktopServices {
 public:
  void openFolder(const fs::path& folder) override { calls.push_back("folder " + folder.string()); }
  void revealFile(const fs::path& file) override { calls.push_back("reveal " + file.string()); }
  // The call is recorded before the answer is given, so an open that the desktop refuses still
  // shows up in the list.
  bool openWithDefaultApplication(const fs::path& file) override {
    calls.push_back("open " + file.string());
    return opens;
  }
  // Nothing is chosen here: the callback is parked and the message returns. The test later plays
  // the user by calling it with a path, or with nullopt for a cancelled dialog. A second dialog
  // replaces the first callback.
  void chooseSaveLocation(const std::string& name, const fs::path& start,
                          std::function<void(std::optional<fs::path>)> chosen) override {
    calls.push_back("save " + name + " in " + start.string());
    pending = std::move(chosen);
  }
  void showSchoolWebsite() override { calls.push_back("website"); }

  std::vector<std::string> calls;
  bool opens = true;
  // Empty until a save dialog has been requested; calling it before that throws
  // std::bad_function_call, so tests look at the recorded calls first.
  std::function<void(std::optional<fs::path>)> pending;
};

// Fixture around a real delegate whose files live in a temporary folder. Tests post messages, take
// the replies recorded since the last take, and then look at the files.
class PageServicesTest : public ::testing::Test {
 protected:
  // The page sink and the desktop are connected before a message is posted: post() names the
  // router's sink as the sender, and desktop messages do nothing without a desktop.
  void SetUp() override {
    fs::create_directories(dir / "App.app/Contents/Resources/web");
    delegate.router().setResourceFolder(dir / "App.app/Contents/Resources");
    delegate.router().setPageSink(page);
    delegate.services().setDesktopServices(desktop);
    delegate.folder().initializeDirectories();
  }
  // Builds the message as the loaded page would send it. The address lies below the resource
  // folder set in SetUp, so the two paths have to be changed together; index.html itself is not
  // created.
  void post(const std::string& name, json body) {
    delegate.router().userContentController(
        bridge::ScriptMessage{name, std::move(body), delegate.router().pageSink(), true,
                              "file://" + (dir / "App.app/Contents/Resources/web/index.html").string()});
  }
  // Copies the replies before clearing the recorder, so each check sees only what arrived since
  // the previous take and an unexpected earlier reply cannot be counted later.
  std::vector<test::PageRecorder::Reply> take() {
    auto replies = page->replies();
    page->clear();
    return replies;
  }
  // Saves two employees and one record, the numbers the verification test expects back. The state
  // travels as a JSON text inside the message, hence the dump. Saving also leaves the day's first
  // snapshot, which tests that count copies have to allow for.
  void saveSomeState() {
    post("saveState", {{"data", json{{"settings", json::object()},
                                     {"employees", {{{"id", "e1"}}, {{"id", "e2"}}}},
                                     {"records", {{{"employeeId", "e1"}, {"date", "2025-03-01"}}}}}
                                    .dump()},
                       {"mode", "school"},
                       {"requestId", "r"}});
    take();
  }
  // Selects by name prefix alone and in no particular order, so use it for counting or when there
  // is a single copy; the newest one comes from BackupVerification::newestCandidate.
  std::vector<fs::path> snapshots() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(delegate.folder().backups("school"))) {
      if (entry.path().filename().string().starts_with("snapshot-")) found.push_back(entry.path());
    }
    return found;
  }
  // Runs the main loop until the page has received `count` replies.
  std::vector<test::PageRecorder::Reply> waitForReplies(std::size_t count) {
    // The count is a lower bound: the loop stops once enough has arrived and everything recorded
    // is returned, so callers still assert the exact number.
    test::iterateMainLoopUntil([&] { return page->scripts.size() >= count; });
    return take();
  }

  // Members are built in this order and destroyed in reverse. The folder has to exist before its
  // path goes into the environment, and the delegate comes last so that XDG_DATA_HOME already
  // points there when it is constructed.
  test::TempDir dir;
  test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  std::shared_ptr<test::PageRecorder> page = std::make_shared<test::PageRecorder>();
  std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
  AttendanceAppDelegate delegate;
};

TEST_F(PageServicesTest, BackupNowWithoutStateWarnsInsteadOfClaimingABackup) {
  post("backupNow", {{"mode", "school"}});
  auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload["level"], "warn");
  EXPECT_TRUE(snapshots().empty());

  saveSomeState();
  // The save has already made a snapshot, so the forced one is measured as a difference and not as
  // a total.
  const auto before = snapshots().size();
  post("backupNow", {{"mode", "school"}, {"action", "Verify"}});  // any other action is a forced snapshot
  replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload, (json{{"message", "حُفظت نسخة احتياطية من البيانات"}, {"level", "success"}}));
  EXPECT_EQ(snapshots().size(), before + 1);

  // An unknown dataset and a body that is no object both fail the body check, which has no defined
  // answer, so no reply is expected.
  post("backupNow", {{"mode", "other"}});
  post("backupNow", json("school"));
  EXPECT_TRUE(take().empty());
}

// A blocked dataset is refused before its storage is opened: no database is created and the legacy file
// is left as it was.
TEST_F(PageServicesTest, BackupNowOnABlockedDatasetRefusesAndTouchesNothing) {
  // An old-style JSON state at the legacy path, with no SQLite file beside it. Opening the storage
  // could convert it, so the later comparison is of the exact text.
  const std::string legacy = R"({"settings":{},"employees":[{"id":"e1"}],"records":[]})";
  test::writeText(delegate.folder().database("school"), legacy);
  delegate.database().block("school");
  post("backupNow", {{"mode", "school"}});
  const auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  // A block is an error without a reason after the text, unlike the missing state, which is a
  // warning, and the disk failures, which add a colon and the cause.
  EXPECT_EQ(replies[0].payload, (json{{"message", "تعذّر إنشاء النسخة الاحتياطية"}, {"level", "error"}}));
  EXPECT_FALSE(fs::exists(delegate.folder().sqliteURL("school")));
  EXPECT_EQ(test::readText(delegate.folder().database("school")), legacy);
  EXPECT_TRUE(snapshots().empty());
}

// A failure the page sees as a short Arabic text leaves its exact cause, with the file, in the diagnostics log.
TEST_F(PageServicesTest, FailuresKeepTheirCauseInTheDiagnosticsLog) {
  // A state has to exist first; without one the request would end in the warning about missing
  // data and never reach the folder.
  saveSomeState();
  const fs::path backups = delegate.folder().backups("school");
  // Only the Backups path is replaced by a plain file. The database lies elsewhere, so what fails
  // is the making of a copy and not the storage itself.
  fs::remove_all(backups);
  test::writeText(backups, "a file where the Backups folder belongs");
  post("backupNow", {{"mode", "school"}});
  // The page is told what stands in the way: a file where a folder must be, not a missing one.
  EXPECT_EQ(take().at(0).payload,
            (json{{"message", "تعذّر إنشاء النسخة الاحتياطية: يوجد ملف في مكان مجلد من المسار"}, {"level", "error"}}));
  post("saveState",
       {{"data", json{{"settings", json::object()}, {"employees", json::array()}, {"records", json::array()}}.dump()},
        {"mode", "school"},
        {"requestId", "r2"}});
  // The reply to the save is the last one, so back() finds it whatever the page was sent before
  // it.
  const auto save = take().back().payload;
  EXPECT_EQ(save["ok"], false);
  // Only the ending is compared: the reason is the same text as for the manual backup, while the
  // words in front of it belong to the save.
  EXPECT_TRUE(save["error"].get<std::string>().ends_with(": يوجد ملف في مكان مجلد من المسار")) << save;
  const std::string log = test::readText(delegate.folder().exportLogURL());
  EXPECT_NE(log.find("backup failed: "), std::string::npos) << log;
  EXPECT_NE(log.find("page failure: "), std::string::npos) << log;  // the snapshot after the save
  EXPECT_NE(log.find(backups.string()), std::string::npos) << log;
}

// Backups on a disk without room for a copy (a small tmpfs: a real full disk; mounting it needs root):
// "back up now" says that the disk is full, and a start whose copies cannot be made warns with that reason
// but leaves the sound database usable, so a save succeeds once there is room again.
TEST_F(PageServicesTest, FullBackupDiskIsNamedAndBlocksNothing) {
  // The note alone is 300,000 bytes, while the tmpfs below holds 64 KiB, or 65,536 bytes, so a
  // full copy of this database cannot fit.
  json state{
      {"settings", {{"note", std::string(300'000, 'n')}}}, {"employees", json::array()}, {"records", json::array()}};
  post("saveState", {{"data", state.dump()}, {"mode", "school"}, {"requestId", "big"}});
  ASSERT_EQ(take().back().payload["ok"], true);
  const fs::path backups = delegate.folder().backups("school");
  // Mounting over the folder hides the snapshot made by the save until the unmount. Without the
  // right to mount, the test is skipped and not failed.
  if (::mount("tmpfs", backups.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  // A failed ASSERT returns from the test at once, so the unmount sits in a destructor. It runs
  // before the fixture's temporary folder is removed. The flag keeps the destructor from
  // unmounting a second time after an explicit now().
  struct Unmount {
    fs::path folder;
    bool mounted = true;
    void now() {
      if (mounted) ::umount(folder.c_str());
      mounted = false;
    }
    ~Unmount() { now(); }
  } unmount{backups};

  post("backupNow", {{"mode", "school"}});
  const auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload,
            (json{{"message", "تعذّر إنشاء النسخة الاحتياطية: مساحة القرص غير كافية"}, {"level", "error"}}));

  // Runs the storage preparation again, as a start would, while the backup folder is still full.
  // The result keeps a failure, which would stop the start, apart from a warning about copies.
  const auto start = delegate.prepareStorage();
  // The streamed text is evaluated only when the expectation fails, so the empty optional is not
  // dereferenced in the good case.
  EXPECT_FALSE(start.failure.has_value()) << *start.failure;
  ASSERT_TRUE(start.copyWarning.has_value());
  EXPECT_NE(start.copyWarning->find("مساحة القرص غير كافية"), std::string::npos) << *start.copyWarning;
  EXPECT_FALSE(delegate.database().isBlocked("school"));

  unmount.now();  // room again: the next copy is made when due, and the data was never blocked
  state["settings"]["note"] = "after";
  post("saveState", {{"data", state.dump()}, {"mode", "school"}, {"requestId", "after"}});
  EXPECT_EQ(take().back().payload["ok"], true);
  EXPECT_FALSE(snapshots().empty());
}

// The counts are of the copies a verification would read: a folder or a link with a backup's name is no
// backup, and neither is a file named "snapshot-…" that is no ".sqlite" copy (a note, a spreadsheet).
TEST_F(PageServicesTest, BackupStatusCountsOnlyTheCopiesAVerificationReads) {
  saveSomeState();
  const fs::path backups = delegate.folder().backups("school");
  delegate.services().sendBackupStatus();
  const json before = take().at(0).payload;
  ASSERT_EQ(before["count"], 1);
  const fs::path copy = snapshots().at(0);
  // The folder and the link carry a perfectly valid backup name, and the link even leads to a
  // sound copy, so only the kind of the entry can rule them out.
  fs::create_directories(backups / "snapshot-folder.sqlite");
  fs::create_symlink(copy, backups / "snapshot-link.sqlite");
  // Each name misses ".sqlite" in its own way: another extension, capital letters, a further
  // ending after it, and nothing after the prefix.
  for (const char* name : {"snapshot-note.txt", "snapshot-copy.SQLITE", "snapshot-old.sqlite.bak", "snapshot-"}) {
    test::writeText(backups / name, "no copy");
    // Dated one hour after the real copy, so if one of them were considered, lastBackup would move
    // even if the count happened to stay right.
    fs::last_write_time(backups / name, fs::last_write_time(copy) + std::chrono::hours(1));
  }
  for (const char* archives : {"Monthly", "Yearly"})
    fs::create_directories(backups / archives / "archive-folder.sqlite");
  delegate.services().sendBackupStatus();
  const json after = take().at(0).payload;
  // Compared with the status taken before the extra entries were added, so the test does not
  // depend on the actual time of the snapshot.
  for (const char* key : {"count", "monthlyCount", "yearlyCount", "lastBackup"})
    EXPECT_EQ(after[key], before[key]) << key;
}

// A confirmed paged load is followed by the backup status and the approval images, in that order.
TEST_F(PageServicesTest, ConfirmedPagedLoadIsFollowedByTheBackupStatusAndApprovalImages) {
  saveSomeState();
  delegate.transfers().startPagedLoad("school", true);
  // The first reply carries the token of this load, and each later message has to repeat it.
  const std::string token = take().at(0).payload["token"];
  // All three kinds are fetched from offset 0 before the load is finished, and each page is
  // checked so that a refused one stops the test here and not at the final count.
  for (const std::string kind : {"employees", "records", "sourceArchives"}) {
    post("loadStatePage", {{"token", token}, {"mode", "school"}, {"kind", kind}, {"offset", 0}});
    ASSERT_EQ(take().at(0).function, "receiveNativePagedPage") << kind;
  }
  post("finishPagedLoad", {{"mode", "school"}, {"token", token}});
  const auto replies = take();
  // The completion reply comes first; then pagedLoadCompleted() sends the backup status and after
  // it the approval images.
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].function, "receiveNativePagedComplete");
  EXPECT_EQ(replies[1].function, "receiveNativeBackupStatus");
  EXPECT_EQ(replies[1].payload["count"], 1);  // the daily snapshot of the save
  EXPECT_EQ(replies[2].function, "receiveApprovalAssets");
}

TEST_F(PageServicesTest, MonthPurgeTokens) {
  // The token is well formed, so the request is answered, but with ok false: without a saved state
  // there is no database to copy before the purge.
  post("prepareMonthPurge", {{"mode", "school"}, {"token", "month-2024-05"}});
  auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveNativeMonthPurgeReady");
  EXPECT_EQ(replies[0].payload["ok"], false);
  EXPECT_EQ(replies[0].payload["error"], "تعذّر التحقق من سلامة النسخة: قاعدة البيانات غير جاهزة للنسخ قبل الحذف");

  saveSomeState();
  // The prefix "month-" has 6 bytes and 113 more make 119, the longest token accepted here; the
  // case with one more "x" reaches 120 and is dropped.
  const std::string token119 = "month-" + std::string(113, 'x');
  // A case that is not answered must produce no reply at all, which differs from a reply with ok
  // false.
  struct Case {
    json body;
    bool answered;
  };
  // The prefix alone is enough, as "month-" shows, but it is case-sensitive, the token must be a
  // text, and the dataset name must match exactly.
  const Case cases[] = {
      {{{"mode", "school"}, {"token", token119}}, true},         {{{"mode", "school"}, {"token", "month-"}}, true},
      {{{"mode", "school"}, {"token", token119 + "x"}}, false},  // 120 bytes
      {{{"mode", "school"}, {"token", "Month-2024-05"}}, false}, {{{"mode", "school"}, {"token", 5}}, false},
      {{{"mode", "School"}, {"token", "month-1"}}, false},
  };
  for (const Case& c : cases) {
    post("prepareMonthPurge", c.body);
    replies = take();
    ASSERT_EQ(replies.size(), c.answered ? 1u : 0u) << c.body;
    if (c.answered) {
      EXPECT_EQ(replies[0].payload, (json{{"mode", "school"}, {"token", c.body["token"]}, {"ok", true}}));
    }
  }

  // A block does not silence a well-formed request: the page still gets an answer, with ok false,
  // and so knows that the copy was not made.
  delegate.database().block("school");
  post("prepareMonthPurge", {{"mode", "school"}, {"token", "month-1"}});
  EXPECT_EQ(take().at(0).payload["ok"], false);
}

TEST_F(PageServicesTest, VerificationRunsOneAtATimeOnTheNewestSnapshotOnly) {
  // With no snapshot the refusal is sent at once, so take() finds it without running the main
  // loop.
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", "none"}});
  EXPECT_EQ(take().at(0).payload, BackupVerification::refusal(BackupVerification::kNoSnapshot, "school", "none"));

  saveSomeState();
  post("backupNow", {{"mode", "school"}});
  take();
  // An id of 80 bytes is the longest accepted. This request starts the check in the background and
  // marks it as in flight for the requests that follow.
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", std::string(80, 'a')}});
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", "second"}});
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", std::string(81, 'a')}});  // dropped
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", ""}});                    // dropped
  // The main loop has not run since the first request, so its result cannot have been delivered
  // yet, however fast the check was. The single reply is therefore the busy refusal of "second".
  auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload, BackupVerification::refusal(BackupVerification::kBusy, "school", "second"));
  replies = waitForReplies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveNativeBackupVerification");
  EXPECT_EQ(replies[0].payload["ok"], true);
  // The two employees and one record of saveSomeState, read back from the copy by the check.
  EXPECT_EQ(replies[0].payload["employees"], 2);
  EXPECT_EQ(replies[0].payload["records"], 1);
  EXPECT_EQ(replies[0].payload["requestId"], std::string(80, 'a'));

  // A damaged newest snapshot fails though older ones are sound; nothing is changed by the check.
  post("backupNow", {{"mode", "school"}});
  take();
  const auto newest = BackupVerification::newestCandidate(delegate.folder().backups("school"));
  ASSERT_TRUE(newest);
  // Cutting the file in half keeps its name and place, so it stays the newest candidate and the
  // check has to meet the damage instead of passing over it.
  fs::resize_file(*newest, fs::file_size(*newest) / 2);
  // Both files are read after the damage and before the check, so the comparisons at the end show
  // that the check neither repaired the copy nor wrote to the live database.
  const std::string damaged = test::readText(*newest), database = test::readText(delegate.folder().sqliteURL("school"));
  post("backupNow", {{"mode", "school"}, {"action", "verify"}, {"requestId", "again"}});
  replies = waitForReplies(1);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].payload["ok"], false);
  EXPECT_FALSE(replies[0].payload["error"].get<std::string>().empty());
  EXPECT_EQ(test::readText(*newest), damaged);
  EXPECT_EQ(test::readText(delegate.folder().sqliteURL("school")), database);
}

TEST_F(PageServicesTest, FoldersReportsAndTheWebsiteGoToTheDesktop) {
  const fs::path reports = delegate.folder().reports("school");
  // The extension in capitals is deliberate input: the report must be listed, revealed and opened
  // like one ending in ".pdf".
  test::writeText(reports / "May.PDF", "%PDF");
  fs::create_symlink(reports / "May.PDF", reports / "link.pdf");
  post("backupFolder", {{"mode", "school"}});
  post("reportsFolder", {{"mode", "school"}});
  post("reportsFolder", {{"mode", "other"}});
  post("pdfDiagnostics", json());
  post("schoolWebsite", {{"action", "open"}});
  post("schoolWebsite", {{"action", "open"}, {"extra", true}});  // not all values are texts
  post("schoolWebsite", {{"action", "close"}});
  post("openReport", {{"mode", "school"}, {"name", "May.PDF"}, {"action", "reveal"}});
  post("openReport", {{"mode", "school"}, {"name", "May.PDF"}, {"action", "open"}});
  // Nine messages lead to six calls. The unknown dataset, the website body with a value that is no
  // text and the action "close" leave no trace, and the order is that of posting.
  EXPECT_EQ(desktop->calls, (std::vector<std::string>{
                                "folder " + delegate.folder().backups("school").string(), "folder " + reports.string(),
                                "reveal " + delegate.folder().exportLogURL().string(), "website",
                                "reveal " + (reports / "May.PDF").string(), "open " + (reports / "May.PDF").string()}));
  // A successful hand-over is not reported to the page; openReport replies only when something
  // went wrong.
  EXPECT_TRUE(take().empty());

  desktop->calls.clear();
  // From here the desktop refuses to open files, which gives its own message: the report exists,
  // and the user can still reach it through the file manager.
  desktop->opens = false;
  post("openReport", {{"mode", "school"}, {"name", "May.PDF"}, {"action", "open"}});
  // A link, an action with the wrong capital and a name that climbs out of the folder share one
  // answer, and none of them reaches the desktop.
  post("openReport", {{"mode", "school"}, {"name", "link.pdf"}, {"action", "open"}});
  post("openReport", {{"mode", "school"}, {"name", "May.PDF"}, {"action", "Open"}});
  post("openReport", {{"mode", "school"}, {"name", "../data/x.pdf"}, {"action", "reveal"}});
  const auto replies = take();
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].payload["message"], "تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(replies[i].payload["message"], "الملف غير متاح في مجلد هذا الوضع.");
  EXPECT_EQ(desktop->calls.size(), 1u);  // only the file that exists was handed on

  post("listReports", {{"mode", "school"}});
  const auto list = take();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].function, "receiveExportedFiles");
  // The link lies in the same folder but is not listed, in line with openReport, which refuses it
  // too.
  ASSERT_EQ(list[0].payload["files"].size(), 1u);
  EXPECT_EQ(list[0].payload["files"][0]["name"], "May.PDF");
}

TEST_F(PageServicesTest, PageExportThroughTheSaveDialog) {
  fs::create_directories(dir / "Desktop");
  const std::string csv = "name,day\nأحمد,1\n";
  // Slashes in the proposed name become dashes, so "2024/05/list.csv" is offered as
  // "2024-05-list.csv" and cannot name subfolders. The dialog starts in the reports folder of the
  // dataset.
  post("nativeExport", {{"dataset", "school"}, {"base64", platform::encodeBase64(csv)}, {"name", "2024/05/list.csv"}});
  ASSERT_EQ(desktop->calls,
            (std::vector<std::string>{"save 2024-05-list.csv in " + delegate.folder().reports("school").string()}));
  // Plays the user choosing a place outside the managed folders. The export is written only now,
  // both there and as a copy in the reports folder, which is why a fresh file list precedes the
  // notice.
  desktop->pending(dir / "Desktop/2024-05-list.csv");
  auto replies = take();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].function, "receiveExportedFiles");
  EXPECT_EQ(replies[0].payload["files"][0]["name"], "2024-05-list.csv");
  EXPECT_EQ(replies[1].payload, (json{{"message", PageExports::kSavedManaged},
                                      {"level", "success"},
                                      {"filename", (dir / "Desktop/2024-05-list.csv").string()}}));
  EXPECT_EQ(test::readText(delegate.folder().reports("school") / "2024-05-list.csv"), csv);

  // A name typed without the extension: the file is written with it, and the notice names it so.
  desktop->calls.clear();
  post("nativeExport", {{"dataset", "school"}, {"base64", platform::encodeBase64(csv)}, {"name", "كشف.csv"}});
  // The missing extension comes from the proposed name, so "late2" becomes "late2.csv". The
  // managed copy follows the name the user typed, not the proposed one.
  desktop->pending(dir / "Desktop/late2");
  replies = take();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].payload["filename"], (dir / "Desktop/late2.csv").string());
  EXPECT_EQ(test::readText(dir / "Desktop/late2.csv"), csv);
  EXPECT_EQ(test::readText(delegate.folder().reports("school") / "late2.csv"), csv);

  desktop->calls.clear();
  // A ".json" export starts in the backups folder, where the CSV files above started in the
  // reports folder.
  post("nativeExport", {{"dataset", "school"}, {"base64", platform::encodeBase64("{}")}, {"name", "backup.json"}});
  EXPECT_EQ(desktop->calls.at(0), "save backup.json in " + delegate.folder().backups("school").string());
  desktop->pending(std::nullopt);  // cancelled: nothing is written or sent
  EXPECT_TRUE(take().empty());

  // The line break inside the base64 text is not accepted. The page gets a warning for it and no
  // dialog opens, whereas an unknown dataset or a missing text below is dropped without a reply.
  post("nativeExport", {{"dataset", "school"}, {"base64", "TWFu\nTWFu"}});
  EXPECT_EQ(take().at(0).payload, (json{{"message", PageExports::kTooLarge}, {"level", "warn"}}));
  post("nativeExport", {{"dataset", "other"}, {"base64", "TWFu"}});
  post("nativeExport", {{"dataset", "school"}});
  EXPECT_TRUE(take().empty());
}

TEST_F(PageServicesTest, ApprovalAssetAnswersThroughTheStatusReply) {
  // Removing an image that was never stored is still answered. The unknown key and the body that
  // is no object are dropped, so three messages give one reply.
  post("approvalAsset", {{"dataset", "school"}, {"key", "manager"}, {"remove", true}});
  post("approvalAsset", {{"dataset", "school"}, {"key", "principal"}, {"remove", true}});
  post("approvalAsset", json::array());
  const auto replies = take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].function, "receiveApprovalStatus");
  EXPECT_EQ(replies[0].payload, (json{{"mode", "school"}, {"key", "manager"}, {"data", ""}}));
}

}  // namespace
}  // namespace quorvel::app
