// A full disk met while a backup copy is written, made by SQLite's own file layer failing a write with
// SQLITE_FULL (no small file system to mount, so no root needed): the person reads that the disk is full,
// at "back up now" and at a start, and the data stays usable.
#include <gtest/gtest.h>

#include "app/AttendanceAppDelegate.h"
#include "storage/FaultInjectingVfs.h"
#include "tests/support/PageRecorder.h"
#include "tests/support/TestSupport.h"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storage::test::FaultInjectingVfs;

constexpr const char* kDiskFull = "مساحة القرص غير كافية";

class FullDiskFaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FaultInjectingVfs::install(); }
  void SetUp() override {
    fs::create_directories(dir / "App.app/Contents/Resources/web");
    delegate.router().setResourceFolder(dir / "App.app/Contents/Resources");
    delegate.router().setPageSink(page);
    delegate.folder().initializeDirectories();
  }
  void TearDown() override { FaultInjectingVfs::disarm(); }
  void post(const std::string& name, json body) {
    delegate.router().userContentController(
        bridge::ScriptMessage{name, std::move(body), delegate.router().pageSink(), true,
                              "file://" + (dir / "App.app/Contents/Resources/web/index.html").string()});
  }
  json lastReply() {
    auto replies = page->replies();
    page->clear();
    return replies.empty() ? json() : replies.back().payload;
  }
  void save(const std::string& requestId) {
    const json state{{"settings", {{"requestId", requestId}}},
                     {"employees", {{{"id", "e1"}}}},
                     {"records", {{{"employeeId", "e1"}, {"date", "2025-03-01"}}}}};
    post("saveState", {{"data", state.dump()}, {"mode", "school"}, {"requestId", requestId}});
  }

  test::TempDir dir;
  test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  std::shared_ptr<test::PageRecorder> page = std::make_shared<test::PageRecorder>();
  AttendanceAppDelegate delegate;
};

TEST_F(FullDiskFaultTest, ACopyThatFindsTheDiskFullSaysSoAndBlocksNothing) {
  save("first");
  ASSERT_EQ(lastReply()["ok"], true);

  FaultInjectingVfs::armFault(1, SQLITE_FULL);  // the copy's first write
  post("backupNow", {{"mode", "school"}});
  EXPECT_TRUE(FaultInjectingVfs::faultDelivered());
  EXPECT_EQ(lastReply(),
            (json{{"message", std::string("تعذّر إنشاء النسخة الاحتياطية: ") + kDiskFull}, {"level", "error"}}));

  // At the next start every copy is due (none is left), and the first one finds the disk full.
  FaultInjectingVfs::disarm();
  for (const auto& entry : fs::directory_iterator(delegate.folder().backups("school"))) fs::remove_all(entry.path());
  FaultInjectingVfs::armFault(1, SQLITE_FULL);
  const auto start = delegate.prepareStorage();
  EXPECT_TRUE(FaultInjectingVfs::faultDelivered());
  EXPECT_FALSE(start.failure.has_value()) << *start.failure;
  ASSERT_TRUE(start.copyWarning.has_value());
  EXPECT_TRUE(start.copyWarning->starts_with(std::string("تعذّر إنشاء النسخة الاحتياطية عند بدء التشغيل: ") + kDiskFull))
      << *start.copyWarning;
  EXPECT_NE(start.copyWarning->find("البيانات سليمة ويمكن العمل عليها"), std::string::npos) << *start.copyWarning;
  EXPECT_FALSE(delegate.database().isBlocked("school"));

  FaultInjectingVfs::disarm();  // room again: the data was never blocked and saves as before
  save("after");
  EXPECT_EQ(lastReply()["ok"], true);
}

}  // namespace
}  // namespace quorvel::app
