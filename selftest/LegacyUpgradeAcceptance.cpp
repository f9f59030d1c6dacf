/*
 * Takes the upgrade through one full pass on fixture files, from JSON state to SQLite state and
 * back to JSON. read, checkDigest and checkShape vet the input before anything is written, and
 * their refusals go through refuseFixture. run then saves, reopens and compares; mismatches from
 * there on go through refuseOutput, so the error case separates a bad fixture from a bad result.
 * The status line is the last step, reached only if no earlier step threw.
 */
#include "selftest/LegacyUpgradeAcceptance.h"

#include "report/NativePDFError.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/JsonCodec.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::selftest {

namespace {

using platform::Json;
using storage::AttendanceSQLiteStore;
namespace fs = std::filesystem;

// Fixture files are read whole; each must stay below this size (1,999,999 bytes pass).
constexpr std::uintmax_t kFixtureSizeLimit = 2000000;

// The detail names the failed check for a reader of the code; the error itself carries only its case.
[[noreturn]] void refuseFixture(const std::string& /*detail*/) { throw report::NativePDFError::invalidDocument(); }

[[noreturn]] void refuseOutput(const std::string& /*detail*/) { throw report::NativePDFError::invalidOutput(); }

struct FixtureFile {
  std::string bytes;
  Json object;
};

FixtureFile read(const fs::path& folder, const char* name) {
  const fs::path path = folder / name;
  // The size is refused before the file is read into memory, and again on what was read.
  struct stat info {};
  // A path that stat cannot examine, or that is not a regular file, skips this check and is left
  // to readFile.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) >= kFixtureSizeLimit) {
    refuseFixture(std::string(name) + " is too large");
  }
  FixtureFile file;
  file.bytes = platform::readFile(path);
  if (file.bytes.size() >= kFixtureSizeLimit) refuseFixture(std::string(name) + " is too large");
  file.object = platform::readJson(file.bytes, platform::JsonTopLevel::containersOnly);
  // An array is a JSON container too, so the object test is still needed after parsing.
  if (!file.object.is_object()) refuseFixture(std::string(name) + " is not a JSON object");
  return file;
}

void checkDigest(const Json& manifest, const char* key, const FixtureFile& file) {
  const auto it = manifest.find(key);
  // The hash covers the raw bytes, not the parsed value, so even a whitespace change in the file
  // is refused. The comparison is by exact text, letter case included.
  if (it == manifest.end() || !it->is_string() || *it != platform::sha256Hex(file.bytes)) {
    refuseFixture(std::string(key) + " does not match");
  }
}

void checkShape(const Json& state, const char* name) {
  const auto employees = state.find("employees");
  if (employees == state.end() || !employees->is_array() || employees->empty())
    refuseFixture(std::string(name) + ": employees");
  for (const auto& employee : *employees) {
    if (!employee.is_object()) refuseFixture(std::string(name) + ": employees");
    const auto id = employee.find("id");
    // The string test must come before get_ref, which throws on another type. rfind from position
    // 0 is a prefix test: "legacy-synthetic-7" passes, "x-legacy-synthetic-7" does not.
    if (id == employee.end() || !id->is_string() ||
        id->get_ref<const std::string&>().rfind("legacy-synthetic-", 0) != 0) {
      refuseFixture(std::string(name) + ": employee id");
    }
  }
  const auto records = state.find("records");
  // The record count is fixed at 48, whereas employees only have to be non-empty.
  if (records == state.end() || !records->is_array() || records->size() != 48)
    refuseFixture(std::string(name) + ": records");
  for (const auto& record : *records) {
    if (!record.is_object()) refuseFixture(std::string(name) + ": records");
  }
}

}  // namespace

void LegacyUpgradeAcceptance::run(const fs::path& fixtureFolder) {
  const FixtureFile manifest = read(fixtureFolder, "upgrade-manifest.json");
  const auto schema = manifest.object.find("schema");
  if (schema == manifest.object.end() || !schema->is_string() || *schema != "quorvel-legacy-upgrade-v1")
    refuseFixture("schema");
  const auto synthetic = manifest.object.find("syntheticOnly");
  if (synthetic == manifest.object.end() || !synthetic->is_boolean() || !synthetic->get<bool>())
    refuseFixture("syntheticOnly");

  const FixtureFile legacy = read(fixtureFolder, "legacy.json");
  const FixtureFile upgraded = read(fixtureFolder, "upgraded.json");
  checkDigest(manifest.object, "legacySHA256", legacy);
  checkDigest(manifest.object, "upgradedSHA256", upgraded);
  checkShape(legacy.object, "legacy.json");
  checkShape(upgraded.object, "upgraded.json");

  // Declared before reader, so reader is destroyed before the folder is removed.
  const platform::ScopedFolder isolatedFolder(fixtureFolder, "Isolated-");
  const fs::path& isolated = isolatedFolder.path();

  const fs::path legacyFile = isolated / "attendance.json";
  const fs::path legacyCopy = isolated / "BeforeSQLite.json";
  // The original bytes are written, not a re-serialised object, which lets the checks near the end
  // compare byte for byte.
  platform::writeFileAtomically(legacyFile, legacy.bytes, 0600);
  platform::copyFileExclusive(legacyFile, legacyCopy, 0600);

  const fs::path database = isolated / "upgrade.sqlite";
  // This store object is gone when the statement ends; the load below goes through a new one, so
  // it cannot be answered from memory held by the saver.
  AttendanceSQLiteStore(database).save(legacy.object);
  const auto legacyReloaded = AttendanceSQLiteStore(database).load();
  // Equality is on JSON values, so key order and spacing in the stored form do not matter.
  if (!legacyReloaded || *legacyReloaded != legacy.object) refuseOutput("legacy state did not read back equal");

  // Saved over the same database: a legacy value left behind in the loaded state would break the
  // equality below.
  AttendanceSQLiteStore(database).save(upgraded.object);
  const AttendanceSQLiteStore reader(database);
  const auto upgradedReloaded = reader.load();
  if (!upgradedReloaded || *upgradedReloaded != upgraded.object) refuseOutput("upgraded state did not read back equal");

  const fs::path backupCopy = isolated / "after-upgrade.sqlite";
  reader.backup(backupCopy);
  (void)AttendanceSQLiteStore::verifyBackupRestoration(backupCopy);
  reader.verifyIntegrity();

  if (platform::readFile(legacyFile) != legacy.bytes) refuseOutput("attendance.json changed");
  if (platform::readFile(legacyCopy) != legacy.bytes) refuseOutput("BeforeSQLite.json changed");

  // Written to the fixture folder because the isolated one is removed on return. The content is
  // the state read from the database, not the fixture's own text.
  platform::writeFileAtomically(fixtureFolder / "SQL-Reopened.json", platform::writeJson(*upgradedReloaded), 0644);
  platform::writeStatusLine(platform::Stream::output, "LEGACY_SQLITE_UPGRADE_OK");
}

}  // namespace quorvel::selftest
