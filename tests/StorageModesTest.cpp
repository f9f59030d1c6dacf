// "--storage-self-test" and "--upgrade-self-test" run as a user or a script would: the built executable as
// a child process, on fixture folders built here and on broken variants of them.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/JsonCodec.h"
#include "platform/WorkFolder.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using test::TempDir;

platform::ChildOptions withTemporaryFolder(const fs::path& tmp) {
  platform::ChildOptions options;
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"TMPDIR", tmp.string()}};
  options.limits.limit = test::kWorkCeiling;
  return options;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StorageSelfTestMode, PassesAndLeavesNothingBehind) {
  TempDir tmp;
  const auto result =
      test::runExecutable(test::builtExecutable(), {"--storage-self-test", "stray"}, withTemporaryFolder(tmp.path()));
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            "RELEASE_STORAGE_CYCLE_OK\nSTORAGE_SELF_TEST_OK multi_year_rows=21320 incremental_delta=OK\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(entriesOf(tmp.path()).empty());
}

TEST(StorageSelfTestMode, AFolderThatCannotBeMadeFailsWithTheSystemsDescription) {
  TempDir tmp;
  test::writeText(tmp / "file", "x");
  const auto result =
      test::runExecutable(test::builtExecutable(), {"--storage-self-test"}, withTemporaryFolder(tmp / "file"));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError.rfind("STORAGE_SELF_TEST_FAILED: ", 0), 0u) << result.standardError;
  EXPECT_NE(result.standardError.find("Not a directory"), std::string::npos) << result.standardError;
  EXPECT_EQ(entriesOf(tmp.path()), std::vector<std::string>{"file"});
}

TEST(StorageSelfTestMode, AStorageFailureRemovesTheWorkFolderAndExitsTwo) {
  // Files may grow to 1 MB only (writes past it fail with EFBIG; the signal is ignored): the base state
  // fits, the 21,320-record stress set does not.
  TempDir tmp;
  platform::ChildOptions options = withTemporaryFolder(tmp.path());
  const auto result =
      platform::runChild({"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=1000000 \"$0\" --storage-self-test",
                          test::builtExecutable().string()},
                         options);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "STORAGE_SELF_TEST_FAILED: خطأ تخزين SQLite: disk I/O error\n");
  EXPECT_TRUE(entriesOf(tmp.path()).empty());
}

// ----- upgrade acceptance

Json fixtureState(const std::string& school) {
  Json employees = Json::array();
  for (int i = 1; i <= 3; ++i)
    employees.push_back({{"id", "legacy-synthetic-" + std::to_string(i)}, {"name", "موظف " + std::to_string(i)}});
  Json records = Json::array();
  for (int i = 0; i < 48; ++i) {
    records.push_back({{"employeeId", "legacy-synthetic-" + std::to_string(i % 3 + 1)},
                       {"date", "2025-01-" + std::to_string(10 + i / 3)},
                       {"status", i % 5 == 0 ? "absent" : "present"},
                       {"note", "a/b"}});
  }
  return {{"settings", {{"school", school}}},
          {"employees", employees},
          {"records", records},
          {"sourceArchives", Json::array()},
          {"dailySchedules", {{"sun", {"07:00", "13:30"}}}}};
}

struct Fixture {
  std::string legacy = fixtureState("مدرسة قديمة").dump(2);
  std::string upgraded = fixtureState("مدرسة مرقاة").dump();
  Json manifest;
  std::function<void(const fs::path&)> after;  // a last change to the written folder

  Fixture() { manifest = {{"schema", "quorvel-legacy-upgrade-v1"}, {"syntheticOnly", true}}; }
  void write(const fs::path& folder) const {
    Json m = manifest;
    if (!m.contains("legacySHA256")) m["legacySHA256"] = platform::sha256Hex(legacy);
    if (!m.contains("upgradedSHA256")) m["upgradedSHA256"] = platform::sha256Hex(upgraded);
    if (m.contains("drop")) {
      for (const auto& key : m["drop"]) m.erase(key.get<std::string>());
      m.erase("drop");
    }
    fs::create_directories(folder);
    test::writeText(folder / "upgrade-manifest.json", m.dump());
    test::writeText(folder / "legacy.json", legacy);
    test::writeText(folder / "upgraded.json", upgraded);
    if (after) after(folder);
  }
};

platform::ChildResult runUpgrade(const fs::path& folder) {
  platform::ChildOptions options;
  options.limits.limit = test::kWorkCeiling;
  return test::runExecutable(test::builtExecutable(), {"--upgrade-self-test", folder.string()}, options);
}

TEST(UpgradeSelfTestMode, PassesOnAGoodFixtureAndWritesTheReopenedState) {
  TempDir dir;
  const fs::path folder = dir / "fixture";
  Fixture fixture;
  fixture.write(folder);
  test::writeText(folder / "SQL-Reopened.json", "old");
  const auto result = runUpgrade(folder);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "LEGACY_SQLITE_UPGRADE_OK\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(entriesOf(folder),
            (std::vector<std::string>{"SQL-Reopened.json", "legacy.json", "upgrade-manifest.json", "upgraded.json"}));
  const std::string reopened = platform::readFile(folder / "SQL-Reopened.json");
  EXPECT_EQ(Json::parse(reopened), Json::parse(fixture.upgraded));
  EXPECT_EQ(reopened, platform::writeJson(Json::parse(fixture.upgraded)));  // compact, keys sorted, "\/"
  EXPECT_NE(reopened.find("a\\/b"), std::string::npos);
}

TEST(UpgradeSelfTestMode, RefusesBrokenFixtures) {
  struct Case {
    std::string name;
    std::function<void(Fixture&)> breakIt;
  };
  auto stateWith = [](const std::function<void(Json&)>& change) {
    Json state = fixtureState("x");
    change(state);
    return state.dump();
  };
  const std::vector<Case> cases = {
      {"wrong schema", [](Fixture& f) { f.manifest["schema"] = "quorvel-legacy-upgrade-v2"; }},
      {"wrong schema, state files missing",
       [](Fixture& f) {
         f.manifest["schema"] = 1;
         f.after = [](const fs::path& folder) {
           fs::remove(folder / "legacy.json");
           fs::remove(folder / "upgraded.json");
         };
       }},
      {"syntheticOnly false", [](Fixture& f) { f.manifest["syntheticOnly"] = false; }},
      {"syntheticOnly missing", [](Fixture& f) { f.manifest["drop"] = {"syntheticOnly"}; }},
      {"upper-case digest",
       [](Fixture& f) {
         std::string digest = platform::sha256Hex(f.legacy);
         for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         f.manifest["legacySHA256"] = digest;
       }},
      {"one byte more in legacy.json",
       [](Fixture& f) {
         f.manifest["legacySHA256"] = platform::sha256Hex(f.legacy);
         f.legacy += " ";
       }},
      {"digest missing", [](Fixture& f) { f.manifest["drop"] = {"upgradedSHA256"}; }},
      {"manifest is an array",
       [](Fixture& f) {
         f.after = [](const fs::path& folder) { test::writeText(folder / "upgrade-manifest.json", "[]"); };
       }},
      {"manifest is a scalar",
       [](Fixture& f) {
         f.after = [](const fs::path& folder) {
           test::writeText(folder / "upgrade-manifest.json", "\"quorvel-legacy-upgrade-v1\"");
         };
       }},
      {"legacy.json not JSON", [](Fixture& f) { f.legacy = "{\"settings\":"; }},
      {"legacy.json too large",
       [](Fixture& f) {
         Json state = fixtureState("x");
         const std::string compact = state.dump();
         f.legacy = compact + std::string(2000000 - compact.size(), ' ');
       }},
      {"empty employees", [&](Fixture& f) { f.upgraded = stateWith([](Json& s) { s["employees"] = Json::array(); }); }},
      {"employee id a number",
       [&](Fixture& f) { f.upgraded = stateWith([](Json& s) { s["employees"][0]["id"] = 5; }); }},
      {"employee id not synthetic",
       [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["employees"][1]["id"] = "E1"; }); }},
      {"employee without id",
       [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["employees"][1].erase("id"); }); }},
      {"employees holding a string",
       [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["employees"].push_back("x"); }); }},
      {"47 records", [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["records"].erase(0); }); }},
      {"49 records",
       [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["records"].push_back(Json::object()); }); }},
      {"a record that is no object", [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s["records"][3] = 1; }); }},
      {"no sourceArchives: the reload differs",
       [&](Fixture& f) { f.legacy = stateWith([](Json& s) { s.erase("sourceArchives"); }); }},
      {"reserved revision key: the reload differs",
       [&](Fixture& f) { f.upgraded = stateWith([](Json& s) { s["__quorvel_revision"] = 1; }); }},
      {"no settings: the save refuses",
       [&](Fixture& f) { f.upgraded = stateWith([](Json& s) { s.erase("settings"); }); }},
      {"manifest missing",
       [](Fixture& f) { f.after = [](const fs::path& folder) { fs::remove(folder / "upgrade-manifest.json"); }; }},
      {"legacy.json is a folder",
       [](Fixture& f) {
         f.after = [](const fs::path& folder) {
           fs::remove(folder / "legacy.json");
           fs::create_directory(folder / "legacy.json");
         };
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path folder = dir / "fixture";
    Fixture fixture;
    c.breakIt(fixture);
    fixture.write(folder);
    test::writeText(folder / "SQL-Reopened.json", "from an earlier run");
    const auto before = entriesOf(folder);
    const auto result = runUpgrade(folder);
    EXPECT_EQ(result.exitStatus, 4) << c.name;
    EXPECT_EQ(result.standardOutput, "") << c.name;
    EXPECT_EQ(result.standardError, "LEGACY_SQLITE_UPGRADE_FAILED\n") << c.name;
    EXPECT_EQ(entriesOf(folder), before) << c.name;  // no isolated folder left behind
    EXPECT_EQ(platform::readFile(folder / "SQL-Reopened.json"), "from an earlier run") << c.name;
  }
}

TEST(UpgradeSelfTestMode, SizeLimitIsBelowTwoMillionBytes) {
  TempDir dir;
  const fs::path folder = dir / "fixture";
  Fixture fixture;
  const std::string compact = fixtureState("x").dump();
  fixture.legacy = compact + std::string(1999999 - compact.size(), ' ');
  fixture.write(folder);
  EXPECT_EQ(runUpgrade(folder).exitStatus, 0);
}

TEST(UpgradeSelfTestMode, MissingOperandFails) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--upgrade-self-test"}, {"--storage-self-test", "--upgrade-self-test"}}) {
    const auto result = test::runExecutable(test::builtExecutable(), arguments);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardError, "LEGACY_SQLITE_UPGRADE_FAILED\n");
    EXPECT_EQ(result.standardOutput, "");
  }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(StorageModesOrder, EarliestFlagOfTheOrderRuns) {
  // "--upgrade-self-test" comes first in the order, "--storage-self-test" after "--self-test".
  const auto upgrade =
      test::runExecutable(test::builtExecutable(), {"--self-test", "--storage-self-test", "--upgrade-self-test"});
  EXPECT_EQ(upgrade.exitStatus, 4);
  EXPECT_EQ(upgrade.standardError, "LEGACY_SQLITE_UPGRADE_FAILED\n");
  const auto resources = test::runExecutable(test::builtExecutable(), {"--storage-self-test", "--self-test"});
  EXPECT_EQ(resources.exitStatus, 0);
  EXPECT_EQ(resources.standardOutput, "SELF_TEST_OK\n");
}

}  // namespace
}  // namespace quorvel
