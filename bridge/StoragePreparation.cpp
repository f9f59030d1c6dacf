// The one door to the state database: opening it and, once, migrating the legacy state file into it.
#include <sys/stat.h>

#include "bridge/StateTransfers.h"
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

constexpr const char* kInvalidLegacy = "الملف القديم غير صالح؛ لن يتم استبداله أو تجاهله";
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

// The legacy object as the full save stores it: the reserved revision key is not state, and a
// "sourceArchives" that is missing or not a list is stored as an empty list.
Json inStoredForm(Json state) {
  state.erase("__quorvel_revision");
  const auto archives = state.find("sourceArchives");
  if (archives == state.end() || !archives->is_array()) state["sourceArchives"] = Json::array();
  return state;
}

}  // namespace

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

std::string StateTransfers::validDataset(const std::string&) { return "school"; }

bool StateTransfers::validStoredDatabase(const std::string& text) {
  try {
    return hasStateShape(platform::readJson(text, platform::JsonTopLevel::containersOnly));
  } catch (const platform::JsonError&) {
    return false;
  }
}

storage::AttendanceSQLiteStore StateTransfers::preparedStorage(const std::string& name) {
  const std::string dataset = validDataset(name);
  storage::AttendanceSQLiteStore store(storage_.sqliteURL(dataset));
  if (store.isInitialized()) return store;
  struct stat info {};
  if (::lstat(storage_.database(dataset).c_str(), &info) != 0) return store;  // a new installation
  migrateLegacyState(store, dataset);
  return store;
}

// Copies the legacy file aside, saves it whole, and proves the database holds exactly it. A migration
// that fails its proof is taken back out of the database, so that the legacy file stays the one source
// of truth and the next start migrates again.
void StateTransfers::migrateLegacyState(const storage::AttendanceSQLiteStore& store, const std::string& dataset) {
  const std::filesystem::path legacyFile = storage_.database(dataset);
  const std::string bytes = platform::readFile(legacyFile);
  if (!platform::isValidUtf8(bytes) || !validStoredDatabase(bytes)) throw QuorvelStorageFailure::invalidState(kInvalidLegacy);
  const Json legacy = platform::readJson(bytes, platform::JsonTopLevel::containersOnly);

  const std::filesystem::path copies = storage_.backups(dataset) / "BeforeSQLite";
  platform::createDirectories(copies, 0700);
  platform::restrictFolderToOwner(copies);
  std::string stamp = platform::iso8601Now();
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  platform::copyFileExclusive(legacyFile, copies / ("original-" + stamp + "-" + platform::newUuidString() + ".json"), 0600);

  store.save(legacy);
  proveMigration(store, legacy);
}

}  // namespace quorvel::bridge
