// The one door to the state database: opening it, migrating the legacy state file into it once, and the
// daily and forced snapshots with the monthly and yearly archive copies.
#include "bridge/StateDatabase.h"

#include <sys/stat.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "bridge/LegacyMigration.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"

namespace quorvel::bridge {

namespace {

using platform::Json;
using storage::QuorvelStorageFailure;
using Clock = StateDatabase::Clock;

constexpr const char* kInvalidLegacy = "الملف القديم غير صالح؛ لن يتم استبداله أو تجاهله";
constexpr const char* kNotEmpty = "قاعدة البيانات تحتوي على سجلات دون إعدادات؛ لن يُرحَّل الملف القديم فوقها";
constexpr const char* kMigrationMismatch = "المطابقة بعد ترحيل البيانات القديمة فشلت";

bool isListOfObjects(const Json& value) {
  if (!value.is_array()) return false;
  for (const auto& element : value) {
    if (!element.is_object()) return false;
  }
  return true;
}

// The shape a legacy state must have: an object with an object "settings" and lists of objects
// "employees" and "records".
bool hasStateShape(const Json& object) {
  if (!object.is_object()) return false;
  const auto settings = object.find("settings");
  if (settings == object.end() || !settings->is_object()) return false;
  for (const char* key : {"employees", "records"}) {
    const auto list = object.find(key);
    if (list == object.end() || !isListOfObjects(*list)) return false;
  }
  return true;
}

// A calendar text of the moment in the machine's time zone, Gregorian with Western digits.
std::string localDate(Clock::time_point moment, const char* format) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// YYYY-MM-DDTHH-MM-SSZ: the moment in UTC as ISO 8601 with whole seconds, every ":" made "-" for a file name.
std::string fileNameTime(Clock::time_point moment) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return std::string(text, length);
}

}  // namespace

// The legacy object in the form it is saved and read back: the reserved revision key is not state, and
// "sourceArchives" is a list of objects, as the full save accepts no other shape: a missing list or one of
// another type becomes an empty list, and a list keeps its objects in order without the elements that are
// no archive entry (the legacy file and its copy in "BeforeSQLite" keep the original).
Json inStoredForm(Json state) {
  state.erase("__quorvel_revision");
  const auto archives = state.find("sourceArchives");
  if (archives == state.end() || !archives->is_array()) {
    state["sourceArchives"] = Json::array();
  } else if (!isListOfObjects(*archives)) {
    Json entries = Json::array();
    for (auto& element : *archives) {
      if (element.is_object()) entries.push_back(std::move(element));
    }
    *archives = std::move(entries);
  }
  return state;
}

std::string droppedArchiveEntries(const Json& legacy) {
  const auto archives = legacy.find("sourceArchives");
  if (archives == legacy.end()) return "";
  if (!archives->is_array()) return std::string("the whole \"sourceArchives\" value (") + archives->type_name() + ")";
  std::string positions;
  for (std::size_t index = 0; index < archives->size(); ++index) {
    const Json& element = (*archives)[index];
    if (element.is_object()) continue;
    if (!positions.empty()) positions += ", ";
    positions += std::to_string(index) + " (" + element.type_name() + ")";
  }
  return positions.empty() ? "" : "the \"sourceArchives\" elements at " + positions;
}

void proveMigration(const storage::AttendanceSQLiteStore& store, const Json& legacy) {
  try {
    const auto reloaded = store.load();
    if (!reloaded || *reloaded != inStoredForm(legacy)) throw QuorvelStorageFailure::verification(kMigrationMismatch);
    store.verifyIntegrity();
  } catch (...) {
    try {
      store.discardState();
    } catch (const std::exception&) {
      // The original failure is the one to report; the dataset gets blocked by the caller either way.
    }
    throw;
  }
}

std::string StateDatabase::validDataset(const std::string&) { return "school"; }

bool StateDatabase::validStoredDatabase(const std::string& text) {
  try {
    return hasStateShape(platform::readJson(text, platform::JsonTopLevel::containersOnly));
  } catch (const platform::JsonError&) {
    return false;
  }
}

storage::AttendanceSQLiteStore StateDatabase::preparedStorage(const std::string& name) const {
  const std::string dataset = validDataset(name);
  storage::AttendanceSQLiteStore store(folders_.sqliteURL(dataset));
  if (store.isInitialized()) return store;
  struct stat info {};
  if (::lstat(folders_.database(dataset).c_str(), &info) != 0) return store;  // a new installation
  migrateLegacyState(store, dataset);
  return store;
}

std::unique_ptr<storage::PagedReader> StateDatabase::preparedReader(const std::string& dataset) const {
  return std::make_unique<storage::PagedReader>(preparedStorage(dataset));
}

// Copies the legacy file aside, saves it whole, and proves the database holds exactly it. A migration
// that fails its proof is taken back out of the database, so that the legacy file stays the one source
// of truth and the next start migrates again.
void StateDatabase::migrateLegacyState(const storage::AttendanceSQLiteStore& store, const std::string& dataset) const {
  // A database without "settings" holds no state, but it may still hold items (or sections): those are
  // data all the same, and the migration's save would replace them. Only an empty database is migrated
  // into; pagedHeader() itself refuses sections without "settings".
  const Json header = store.pagedHeader();
  for (const auto& [kind, count] : header["counts"].items()) {
    if (count != 0) throw QuorvelStorageFailure::verification(bridge::kNotEmpty);
  }

  const std::filesystem::path legacyFile = folders_.database(dataset);
  const std::string bytes = platform::readFile(legacyFile);
  if (!platform::isValidUtf8(bytes) || !validStoredDatabase(bytes))
    throw QuorvelStorageFailure::invalidState(kInvalidLegacy);
  const Json legacy = platform::readJson(bytes, platform::JsonTopLevel::containersOnly);

  const std::filesystem::path copies = folders_.backups(dataset) / "BeforeSQLite";
  platform::createDirectories(copies, 0700);
  platform::restrictFolderToOwner(copies);
  platform::copyFileExclusive(
      legacyFile, copies / ("original-" + fileNameTime(Clock::now()) + "-" + platform::newUuidString() + ".json"),
      0600);

  const Json stored = bridge::inStoredForm(legacy);
  store.save(stored);
  bridge::proveMigration(store, stored);
  if (const std::string dropped = droppedArchiveEntries(legacy); !dropped.empty()) {
    folders_.log("Legacy migration kept the archive entries and dropped " + dropped +
                 ", which are no archive entries; the original stays in Backups/BeforeSQLite");
  }
}

bool StateDatabase::needsArchiveRefresh(const std::filesystem::path& archive, bool force) const {
  if (force) return true;
  struct stat info {};
  if (::stat(archive.c_str(), &info) != 0) return true;
  const auto modified = Clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec)) +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(info.st_mtim.tv_nsec));
  const std::chrono::duration<double> age = now() - modified;
  return age.count() >= archiveRefreshInterval;
}

void StateDatabase::snapshot(bool force, const std::string& mode) const {
  const std::string dataset = validDataset(mode);
  snapshot(preparedStorage(dataset), force, dataset);
}

void StateDatabase::snapshot(const storage::AttendanceSQLiteStore& store, bool force, const std::string& mode) const {
  if (!store.isInitialized()) return;
  const std::string dataset = validDataset(mode);
  const Clock::time_point moment = now();
  const std::filesystem::path folder = folders_.backups(dataset);
  const std::filesystem::path monthly = folder / "Monthly" / ("archive-" + localDate(moment, "%Y-%m") + ".sqlite");
  const std::filesystem::path yearly = folder / "Yearly" / ("archive-" + localDate(moment, "%Y") + ".sqlite");
  for (const auto& archive : {monthly, yearly}) {
    if (needsArchiveRefresh(archive, force)) store.backup(archive);
  }
  if (force) {
    store.backup(folder / ("snapshot-" + fileNameTime(moment) + "-" + platform::newUuidString() + ".sqlite"));
    return;
  }
  const std::filesystem::path daily = folder / ("snapshot-" + localDate(moment, "%Y-%m-%d") + "-daily.sqlite");
  struct stat info {};
  if (::lstat(daily.c_str(), &info) != 0) store.backup(daily);
}

}  // namespace quorvel::bridge
