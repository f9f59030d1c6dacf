#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/ApplicationFolder.h"
#include "app/BackupVerification.h"
#include "platform/ChildProcess.h"
#include "platform/UnicodeText.h"
#include "tests/support/TestSupport.h"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

// Points the user's data folder at a fresh temporary folder for the length of a test.
class ApplicationFolderTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  ApplicationFolder folder;
};

TEST_F(ApplicationFolderTest, PathsIgnoreTheDatasetName) {
  const fs::path app = dir / "data" / "QuorvelReportsGeneral";
  EXPECT_EQ(folder.appDirectory(), app);
  for (const std::string name : {"school", "", "other"}) {
    EXPECT_EQ(bridge::StateDatabase::validDataset(name), "school");
    EXPECT_EQ(folder.backups(name), app / "Backups");
    EXPECT_EQ(folder.reports(name), app / "Reports");
    EXPECT_EQ(folder.approvals(name), app / "Approvals");
    EXPECT_EQ(folder.database(name), app / "attendance.json");
    EXPECT_EQ(folder.sqliteURL(name), app / "work.sqlite");
  }
  EXPECT_EQ(folder.exportLogURL(), app / "ExportDiagnostics.log");
  EXPECT_FALSE(fs::exists(app));  // nothing is created by asking
}

TEST_F(ApplicationFolderTest, InitializeDirectoriesCreatesOwnerOnlyFoldersAndResetsThem) {
  folder.initializeDirectories();
  const fs::path app = folder.appDirectory();
  for (const fs::path& folder : {app, app / "Backups", app / "Reports", app / "Approvals"}) {
    EXPECT_EQ(quorvel::test::permissionBits(folder), 0700u) << folder;
  }
  fs::permissions(app / "Reports", fs::perms(0755));
  folder.initializeDirectories();
  EXPECT_EQ(quorvel::test::permissionBits(app / "Reports"), 0700u);
}

TEST_F(ApplicationFolderTest, AFileInTheWayStopsTheRest) {
  const fs::path app = folder.appDirectory();
  fs::create_directories(app);
  test::writeText(app / "Backups", "not a folder");
  EXPECT_THROW(folder.initializeDirectories(), std::system_error);
  EXPECT_FALSE(fs::exists(app / "Reports"));
  EXPECT_FALSE(fs::exists(app / "Approvals"));
}

TEST_F(ApplicationFolderTest, AbandonedPreviewsOlderThanADayAreRemoved) {
  folder.initializeDirectories();
  const fs::path app = folder.appDirectory();
  fs::create_directory(app / ".pdf-preview-A");
  test::writeText(app / ".pdf-preview-A" / "report.pdf", "x");
  test::writeText(app / ".pdf-preview-file", "a plain file keeps its place");
  fs::create_directory(app / "other-folder");
  const auto now = std::chrono::system_clock::now();

  folder.cleanAbandonedPDFPreviews(now + std::chrono::seconds(86'399));
  EXPECT_TRUE(fs::exists(app / ".pdf-preview-A"));
  folder.cleanAbandonedPDFPreviews(now + std::chrono::seconds(86'402));
  EXPECT_FALSE(fs::exists(app / ".pdf-preview-A"));
  EXPECT_TRUE(fs::exists(app / ".pdf-preview-file"));
  EXPECT_TRUE(fs::exists(app / "other-folder"));
  // A missing application folder is no failure.
  fs::remove_all(app);
  folder.cleanAbandonedPDFPreviews();
}

// A backup verification's copies left by a run that ended without its clean-up go a day later, as previews do.
TEST_F(ApplicationFolderTest, AbandonedRestoreChecksOlderThanADayAreRemoved) {
  const test::ScopedEnvironmentVariable temporary{"TMPDIR", (dir / "tmp").string()};
  fs::create_directories(dir / "tmp" / "Quorvel-Restore-Check-A" / "Quorvel-Restore-Check-B");
  test::writeText(dir / "tmp" / "Quorvel-Restore-Check-A" / "Quorvel-Restore-Check-B" / "snapshot.sqlite", "data");
  test::writeText(dir / "tmp" / "Quorvel-Restore-Check-file", "a plain file keeps its place");
  fs::create_directory(dir / "tmp" / "other-folder");
  const auto now = std::chrono::system_clock::now();
  folder.cleanAbandonedRestoreChecks(now + std::chrono::seconds(86'399));
  EXPECT_TRUE(fs::exists(dir / "tmp" / "Quorvel-Restore-Check-A"));
  folder.cleanAbandonedRestoreChecks(now + std::chrono::seconds(86'402));
  EXPECT_FALSE(fs::exists(dir / "tmp" / "Quorvel-Restore-Check-A"));
  EXPECT_TRUE(fs::exists(dir / "tmp" / "Quorvel-Restore-Check-file"));
  EXPECT_TRUE(fs::exists(dir / "tmp" / "other-folder"));
}

// A verification's copies left by a process killed during it go at the next start at once, since no running
// process holds their lock any more; those of a verification still running stay. The verification here waits
// on a snapshot that is a pipe, so it is caught with its copy of the data half made.
TEST_F(ApplicationFolderTest, RestoreChecksOfAKilledRunGoAtOnce) {
  const test::ScopedEnvironmentVariable temporary{"TMPDIR", (dir / "tmp").string()};
  fs::create_directories(dir / "tmp");
  const fs::path snapshot = dir / "snapshot-pipe.sqlite";
  ASSERT_EQ(::mkfifo(snapshot.c_str(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    BackupVerification::check(snapshot, "school", "killed");
    ::_exit(0);
  }
  struct EndChild {  // however the test ends, the child does not outlive it
    pid_t pid;
    void now() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    ~EndChild() { now(); }
  } endChild{child};
  // The verification has opened the snapshot for reading once a writer can open it without waiting.
  int writer = -1;
  ASSERT_TRUE(test::iterateMainLoopUntil([&] {
    writer = ::open(snapshot.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  })) << "the verification never opened its snapshot";
  const auto restoreFolders = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "tmp")) names.push_back(entry.path().filename().string());
    return names;
  };
  ASSERT_EQ(restoreFolders().size(), 1u);
  EXPECT_TRUE(restoreFolders()[0].starts_with("Quorvel-Restore-Check-")) << restoreFolders()[0];

  folder.cleanAbandonedRestoreChecks();
  EXPECT_EQ(restoreFolders().size(), 1u) << "a running verification lost its folder";

  endChild.now();
  ::close(writer);
  ASSERT_EQ(restoreFolders().size(), 1u);  // the kill left it behind
  folder.cleanAbandonedRestoreChecks();
  EXPECT_TRUE(restoreFolders().empty());
}

// The temporary folder is every account's: what another user plants there under a rehearsal's name (a pipe
// as the lock, links, folders or locks of another account) is neither opened nor waited on nor removed, and
// is told in one line of the diagnostics log, with what made each entry foreign; the start goes on. The clean-up runs
// in a child, so that a start held by the pipe shows as a reader of it instead of holding the test.
TEST_F(ApplicationFolderTest, PlantedRestoreFoldersNeverHoldTheStartAndStay) {
  const test::ScopedEnvironmentVariable temporary{"TMPDIR", (dir / "tmp").string()};
  const fs::path tmp = dir / "tmp";
  folder.initializeDirectories();
  const auto restoreFolder = [&](const std::string& tail) {
    const fs::path made = tmp / ("Quorvel-Restore-Check-" + tail);
    fs::create_directories(made);
    return made;
  };
  const auto freeLock = [](const fs::path& file) { test::writeText(file, ""); };
  const fs::path pipe = restoreFolder("pipe") / "owner.lock";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  freeLock(dir / "elsewhere.lock");
  fs::create_symlink(dir / "elsewhere.lock", restoreFolder("linked-lock") / "owner.lock");
  fs::create_directories(dir / "target");
  freeLock(dir / "target" / "owner.lock");
  fs::create_directory_symlink(dir / "target", tmp / "Quorvel-Restore-Check-link");
  freeLock(restoreFolder("mine") / "owner.lock");  // abandoned by a run of this user's: goes
  test::writeText(tmp / "Quorvel-Restore-Check-file", "a plain file");
  const bool root = ::geteuid() == 0;  // only root can give a file to another account
  const uid_t other = 65534;
  if (root) {
    const fs::path theirs = restoreFolder("theirs");
    freeLock(theirs / "owner.lock");
    ASSERT_EQ(::chown((theirs / "owner.lock").c_str(), other, other), 0);
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
    freeLock(restoreFolder("their-lock") / "owner.lock");
    ASSERT_EQ(::chown((tmp / "Quorvel-Restore-Check-their-lock" / "owner.lock").c_str(), other, other), 0);
  }

  const pid_t child = ::fork();
  if (child == 0) {
    folder.cleanAbandonedRestoreChecks();
    ::_exit(0);
  }
  int status = -1;
  bool readerSeen = false;
  test::iterateMainLoopUntil([&] {
    if (::waitpid(child, &status, WNOHANG) == child) return true;
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // succeeds only with a reader
    if (writer >= 0) ::close(writer);
    return readerSeen = writer >= 0;
  });
  if (readerSeen || !WIFEXITED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_FALSE(readerSeen) << "the start opened the planted pipe and waits on it";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_FALSE(fs::exists(tmp / "Quorvel-Restore-Check-mine"));
  for (const char* stays : {"pipe", "linked-lock", "link", "file"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(tmp / (std::string("Quorvel-Restore-Check-") + stays)))) << stays;
  }
  EXPECT_TRUE(fs::exists(dir / "target" / "owner.lock"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere.lock"));
  // One line: the number, then the first five names in byte order with what made each foreign (the sixth,
  // "theirs", sorts last).
  const auto lines = platform::outputLines(test::readText(folder.exportLogURL()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(root ? ": 6 entries named Quorvel-Restore-Check-*: " : ": 4 entries named"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].ends_with("; and 1 more"), root) << lines[0];
  struct Named {
    const char* name;
    const char* why;
  };
  std::vector<Named> named{{"file", "not a folder that can be opened"},
                           {"link", "not a folder that can be opened"},
                           {"linked-lock", "its lock file is no regular file"},
                           {"pipe", "its lock file is no regular file"}};
  if (root) named.push_back({"their-lock", "its lock file belongs to user 65534"});
  for (const Named& entry : named) {
    EXPECT_NE(lines[0].find(std::string("\"Quorvel-Restore-Check-") + entry.name + "\": " + entry.why),
              std::string::npos)
        << entry.name << "\n"
        << lines[0];
  }
  if (!root) GTEST_SKIP() << "another account's folders cannot be made without root";
  // A day later this user's own leftovers go, the folder with another account's lock among them; another
  // account's folder stays whatever its age, and the next start's line names it.
  folder.cleanAbandonedRestoreChecks(std::chrono::system_clock::now() + std::chrono::hours(48));
  EXPECT_TRUE(fs::exists(tmp / "Quorvel-Restore-Check-theirs" / "owner.lock"));
  EXPECT_FALSE(fs::exists(tmp / "Quorvel-Restore-Check-pipe"));
  folder.cleanAbandonedRestoreChecks();
  const std::string later = platform::outputLines(test::readText(folder.exportLogURL())).back();
  EXPECT_NE(later.find(": 3 entries named"), std::string::npos) << later;
  EXPECT_TRUE(later.ends_with("; \"Quorvel-Restore-Check-theirs\": a folder of user 65534")) << later;
}

// Entries planted by the thousand take one line of the log at each start, so they never push the office's
// own lines out of it: their number and the first five names in byte order, each quoted and cut, however it
// was named (a line break, quotes, bytes that are no UTF-8).
TEST_F(ApplicationFolderTest, RestoreFolderEntriesPlantedByTheThousandTakeOneLinePerStart) {
  const test::ScopedEnvironmentVariable temporary{"TMPDIR", (dir / "tmp").string()};
  const fs::path tmp = dir / "tmp";
  folder.initializeDirectories();
  folder.log("Backup failed: the office's own line");
  fs::create_directories(tmp);
  // Long names, as one line each would fill the log and its older one more than once over.
  const std::string padding(200, 'p');
  constexpr int kPlanted = 8000;
  for (int i = 0; i < kPlanted; ++i) {
    test::writeText(tmp / ("Quorvel-Restore-Check-" + std::to_string(10'000 + i) + padding), "");
  }
  const std::string forged = "Quorvel-Restore-Check-\n[2026-01-01T00:00:00Z] \"forged\"; \xC3" + std::string(100, 'p');
  test::writeText(tmp / forged, "");  // first in byte order: the line break sorts before every digit

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    folder.cleanAbandonedRestoreChecks();
    EXPECT_FALSE(fs::exists(folder.olderExportLogURL()));
    const auto lines = platform::outputLines(test::readText(folder.exportLogURL()));
    ASSERT_EQ(lines.size(), 1u + start);
    EXPECT_TRUE(lines[0].ends_with("] Backup failed: the office's own line")) << lines[0];
    const std::string& line = lines.back();
    EXPECT_LT(line.size(), 2048u);
    EXPECT_NE(line.find(": 8001 entries named Quorvel-Restore-Check-*: "), std::string::npos) << line;
    EXPECT_NE(line.find(": \"Quorvel-Restore-Check-\\n[2026-01-01T00:00:00Z] \"\"forged\"\"; \uFFFDppp"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(padding), std::string::npos) << "a name is shown whole: " << line;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NE(line.find("; \"Quorvel-Restore-Check-" + std::to_string(10'000 + i) + "ppp"), std::string::npos)
          << i << ": " << line;
    }
    EXPECT_EQ(line.find("Quorvel-Restore-Check-10004"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("pp\"[...]: not a folder that can be opened (Not a directory); and 7996 more")) << line;
  }
}

TEST_F(ApplicationFolderTest, LogAppendsOneStampedLinePerCall) {
  folder.log("PDF worker source capture unavailable; data entry remains available");  // no folder yet: lost
  EXPECT_FALSE(fs::exists(folder.exportLogURL()));
  folder.initializeDirectories();
  folder.log("first");
  folder.log("second\n[2026-01-01T00:00:00Z] forged");
  const auto lines = platform::outputLines(test::readText(folder.exportLogURL()));
  ASSERT_EQ(lines.size(), 2u);
  const std::regex stamped(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] (first|second.*))");
  EXPECT_TRUE(std::regex_match(lines[0], stamped)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], stamped)) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("] second\\n[2026-01-01T00:00:00Z] forged")) << lines[1];
}

// Each message is one line of at most 8 KiB after its stamp, escaped so that it reads back unambiguously.
TEST_F(ApplicationFolderTest, LogEntriesAreEscapedAndBoundedInBytes) {
  folder.initializeDirectories();
  const std::string arabic = "تقرير";  // 10 bytes
  struct Case {
    std::string message, logged;
  };
  const Case cases[] = {
      {"a\r\nb\tc", "a\\x0D\\nb\\tc"},
      {std::string("nul\0bell\a del\x7F", 14), "nul\\x00bell\\x07 del\\x7F"},
      {"path C:\\x0A", "path C:\\\\x0A"},  // a backslash cannot pass for an escape
      {"bad \xC3( utf", "bad \uFFFD( utf"},
      {arabic + "\n", arabic + "\\n"},
      {std::string(8192, 'x'), std::string(8192, 'x')},
      {std::string(8193, 'x'), std::string(8186, 'x') + " [...]"},
      {"x" + std::string(5000, '\n'), "x" +
                                          [] {
                                            std::string kept;
                                            for (int i = 0; i < 4092; ++i)
                                              kept += "\\n";  // 8185 bytes: no escape is cut in two
                                            return kept;
                                          }() +
                                          " [...]"},
      {"x" + std::string(20'000, '\xCC'), ""},  // invalid bytes: replaced, then cut at a code point
  };
  for (const Case& c : cases) {
    fs::remove(folder.exportLogURL());
    folder.log(c.message);
    const std::string text = test::readText(folder.exportLogURL());
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.logged;
    const std::string logged = text.substr(text.find("] ") + 2, text.size() - text.find("] ") - 3);
    EXPECT_LE(logged.size(), 8192u);
    EXPECT_TRUE(platform::isValidUtf8(logged));
    if (!c.logged.empty())
      EXPECT_EQ(logged, c.logged);
    else
      EXPECT_TRUE(logged.ends_with(" [...]")) << logged.substr(0, 40);
  }
}

// Past its size limit the log starts afresh; the full one is kept as the older log, replacing the one before.
TEST_F(ApplicationFolderTest, LogStartsANewFileWhenFullKeepingOneOlder) {
  folder.initializeDirectories();
  const std::string entry(1000, 'e');
  std::uint64_t lineBytes = 0;
  folder.log(entry);
  lineBytes = fs::file_size(folder.exportLogURL());
  const std::uint64_t linesPerFile = ApplicationFolder::kLogFileLimit / lineBytes;
  for (std::uint64_t i = 1; i < linesPerFile; ++i) folder.log(entry);
  EXPECT_FALSE(fs::exists(folder.olderExportLogURL()));
  folder.log("first of the second file");
  EXPECT_EQ(fs::file_size(folder.olderExportLogURL()), linesPerFile * lineBytes);
  EXPECT_TRUE(test::readText(folder.exportLogURL()).ends_with("] first of the second file\n"));
  for (std::uint64_t i = 0; i < linesPerFile; ++i) folder.log(entry);
  EXPECT_TRUE(test::readText(folder.olderExportLogURL()).find("first of the second file") != std::string::npos);
  EXPECT_LE(fs::file_size(folder.exportLogURL()), ApplicationFolder::kLogFileLimit);
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(folder.appDirectory())) {
    logs += entry.path().filename().string().starts_with("ExportDiagnostics.log");
  }
  EXPECT_EQ(logs, 2u);
}

// Two threads write while the log fills up (the verification thread writes beside the main thread): each
// round writes a little more than one full log, so exactly one move to the older log happens, and every
// line must then be in the older log or the current one. A second move of the same full log would lose
// lines, or put a one-line log in the place of the full older one.
TEST_F(ApplicationFolderTest, TwoThreadsFillingTheLogLoseNoLine) {
  folder.initializeDirectories();
  const std::string padding(4000, 'p');
  const std::uint64_t linesPerRound = ApplicationFolder::kLogFileLimit / padding.size() + 40;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove(folder.exportLogURL());
    fs::remove(folder.olderExportLogURL());
    auto writer = [&](char thread) {
      for (std::uint64_t i = 0; i < linesPerRound / 2; ++i) folder.log(std::string(1, thread) + padding);
    };
    std::thread first(writer, 'a');
    std::thread second(writer, 'b');
    first.join();
    second.join();
    ASSERT_TRUE(fs::exists(folder.olderExportLogURL()));
    const std::string older = test::readText(folder.olderExportLogURL());
    EXPECT_GT(older.size() + padding.size() + 100, ApplicationFolder::kLogFileLimit);  // a full log
    const std::size_t lines =
        platform::outputLines(older).size() + platform::outputLines(test::readText(folder.exportLogURL())).size();
    EXPECT_EQ(lines, linesPerRound / 2 * 2);
  }
}

}  // namespace
}  // namespace quorvel::app
