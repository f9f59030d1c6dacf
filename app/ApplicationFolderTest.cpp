#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "app/ApplicationFolder.h"
#include "platform/ChildProcess.h"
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

TEST_F(ApplicationFolderTest, LogAppendsOneStampedLinePerCall) {
  folder.log("PDF worker source capture unavailable; data entry remains available");  // no folder yet: lost
  EXPECT_FALSE(fs::exists(folder.exportLogURL()));
  folder.initializeDirectories();
  folder.log("first");
  folder.log("second\nline");
  const auto lines = platform::outputLines(test::readText(folder.exportLogURL()));
  ASSERT_EQ(lines.size(), 3u);
  const std::regex stamped(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] (first|second))");
  EXPECT_TRUE(std::regex_match(lines[0], stamped)) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], stamped)) << lines[1];
  EXPECT_EQ(lines[2], "line");
}

}  // namespace
}  // namespace quorvel::app
