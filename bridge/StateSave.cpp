// The whole-state save: "saveState" and the work behind it.
#include <sys/statvfs.h>

#include "bridge/StateTransfers.h"
#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"

namespace quorvel::bridge {

namespace {

using platform::Json;

constexpr std::size_t kMaximumStateBytes = 69'999'999;
constexpr std::size_t kMaximumEmployees = 50'000;
constexpr std::size_t kMaximumRecords = 1'000'000;
// Added to five times the text size: saving 10,000,000 bytes needs 100,000,000 free.
constexpr std::uint64_t kFreeSpaceReserve = 50'000'000;
// A longer id is cut to this many graphemes, and the save goes on.
constexpr std::size_t kRequestIdCharacters = 80;

constexpr const char* kBlocked = "قاعدة البيانات محمية بسبب فشل فحص أو ترحيل؛ يُرجى استخدام نسخة احتياطية سليمة";
constexpr const char* kInvalidNotice =
    "بيانات الحفظ غير مكتملة أو تجاوزت حد النقل الآمن؛ بقيت القاعدة السابقة دون تغيير";
constexpr const char* kInvalidReply = "بيانات الحفظ غير صالحة أو تجاوزت حجم رسالة الواجهة";
constexpr const char* kTrainingNotice = "تم منع حفظ هويات تجريبية في قاعدة المدرسة.";
constexpr const char* kTrainingReply = "محاولة كتابة هويات تجريبية في قاعدة المدرسة";
constexpr const char* kNoSpace = "مساحة القرص الحرة غير كافية للحفظ والنسخ الاحتياطي؛ يُرجى توفير مساحة إضافية.";
constexpr const char* kFailedNotice = "فشل حفظ بيانات الكادر: ";
constexpr const char* kFailedReply = "تعذر الحفظ: ";
constexpr const char* kSnapshotAfterFailed = "تم حفظ البيانات، لكن تعذر تحديث النسخة الاحتياطية: ";
constexpr std::string_view kTrainingEmployee = "fiction-employee-";

// A key's value in text form: a text unchanged, a number in decimal, anything else (or nothing) empty.
std::string textForm(const Json& object, const char* key) {
  const Json* value = platform::jsonMember(object, key);
  if (value == nullptr) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number()) return value->dump();
  return "";
}

// Matches by the id's prefix, or by a national value of ten graphemes starting with eight zeros:
// "0000000012" matches, "000000001" with its nine does not. Validity is tested before the
// graphemes are counted.
bool isTrainingEmployee(const Json& employee) {
  if (textForm(employee, "id").starts_with(kTrainingEmployee)) return true;
  const std::string national = textForm(employee, "national");
  return national.starts_with("00000000") && platform::isValidUtf8(national) &&
         platform::graphemeCount(national) == 10u;
}

bool isTrainingRecord(const Json& record) { return textForm(record, "employeeId").starts_with(kTrainingEmployee); }

// Needs a state that passed parsedState: [] on a const JSON object must not be used with a missing
// key, and both lists are read that way.
bool holdsTrainingIdentity(const Json& state) {
  for (const auto& employee : state["employees"]) {
    if (isTrainingEmployee(employee)) return true;
  }
  for (const auto& record : state["records"]) {
    if (isTrainingRecord(record)) return true;
  }
  return false;
}

// The parsed state when it has the shape and counts of a whole save, else nothing.
std::optional<Json> parsedState(const std::string& text) {
  Json state;
  try {
    state = platform::readJson(text, platform::JsonTopLevel::containersOnly);
  } catch (const platform::JsonError&) {
    return std::nullopt;
  }
  if (!state.is_object()) return std::nullopt;
  const auto settings = state.find("settings");
  if (settings == state.end() || !settings->is_object()) return std::nullopt;
  // find leaves the object as it is, whereas [] on this non-const value would add a missing key as
  // null. Empty lists pass.
  for (const char* key : {"employees", "records"}) {
    const auto list = state.find(key);
    if (list == state.end() || !list->is_array()) return std::nullopt;
    for (const auto& element : *list) {
      if (!element.is_object()) return std::nullopt;
    }
  }
  if (state["employees"].size() > kMaximumEmployees || state["records"].size() > kMaximumRecords) return std::nullopt;
  return state;
}

// Free bytes of the volume holding the path, when they can be read.
std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary processes, in units of f_frsize: 1,000,000 blocks
  // of 4,096 bytes give 4,096,000,000. Widening first keeps the product from wrapping where the
  // block count has a narrower type.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace

void StateTransfers::handleSaveState(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  if (body == nullptr) return;
  const auto data = MessageBody::text(*body, "data");
  const auto mode = MessageBody::text(*body, "mode");
  // Without data, or with another mode, the message is dropped with no reply; a missing requestId
  // becomes empty and the save still runs.
  if (!data || !mode || *mode != "school") return;
  const std::string requestId =
      platform::graphemePrefix(MessageBody::text(*body, "requestId").value_or(""), kRequestIdCharacters);
  // A restore and a bulk change (a month purge's removal saved whole) each force a snapshot of what they
  // replace, as they do on a staged patch.
  const bool forced = MessageBody::flag(*body, "beforeRestore") || MessageBody::flag(*body, "beforeBulkChange");
  saveJSON(*data, *mode, requestId, forced);
}

// Refusals run from cheap to costly: the block, the byte size, parsing, then the search for
// training identities. All four come before a store is opened, so the database stays as it was.
void StateTransfers::saveJSON(const std::string& text, const std::string& mode, const std::string& requestId,
                              bool forceSnapshot) {
  const std::string dataset = StateDatabase::validDataset(mode);
  // A refusal sends the failed reply in every case; the separate notice is optional, and a blocked
  // dataset sends none.
  auto refuse = [&](const std::optional<std::string>& notice, const std::string& error) {
    if (notice) notify(*notice, "error");
    reportSave(dataset, requestId, false, error);
  };
  if (database_.isBlocked(dataset)) return refuse(std::nullopt, kBlocked);
  if (text.size() > kMaximumStateBytes) return refuse(kInvalidNotice, kInvalidReply);
  const auto state = parsedState(text);
  if (!state) return refuse(kInvalidNotice, kInvalidReply);
  if (dataset == "school" && holdsTrainingIdentity(*state)) return refuse(kTrainingNotice, kTrainingReply);

  try {
    // The folders have to exist before the store opens its file in them and before statvfs reads
    // their volume.
    database_.folders().initializeDirectories();
    const auto store = database_.preparedStorage(dataset);
    // Tested before the snapshot and the save because both write. A volume whose free space cannot
    // be read does not stop the save.
    if (const auto available = freeBytes(database_.folders().appDirectory())) {
      if (*available < 5 * static_cast<std::uint64_t>(text.size()) + kFreeSpaceReserve)
        return refuse(kNoSpace, kNoSpace);
    }
    // Copies the state about to be replaced; if this throws, the save is not reached.
    database_.snapshot(forceSnapshot, dataset);
    store.save(*state);
  } catch (const std::exception& error) {
    return refuse(pageFailureText(error, kFailedNotice), pageFailureText(error, kFailedReply));
  }
  try {
    // When the earlier snapshot found no state it copied nothing, so this call makes the first
    // copies. The new state is stored by now, so a failure here is only a warning.
    database_.snapshot(false, dataset);
  } catch (const std::exception& error) {
    notify(pageFailureText(error, kSnapshotAfterFailed), "warn");
  }
  reportSave(dataset, requestId, true, std::nullopt);
}

void StateTransfers::reportSave(const std::string& dataset, const std::string& requestId, bool ok,
                                const std::optional<std::string>& error) {
  Json reply{{"mode", dataset}, {"ok", ok}, {"requestId", requestId}};
  if (error) reply["error"] = *error;
  if (ok) {
    try {
      // Read from a newly prepared store, and only on success, so reporting a refusal does not
      // open the database.
      reply["savedAt"] = database_.preparedStorage(dataset).lastSavedAt();
    } catch (const std::exception&) {
      // "savedAt" is left out when the store cannot say.
    }
  }
  sendJS("receiveNativeSaveStatus", reply);
}

}  // namespace quorvel::bridge
