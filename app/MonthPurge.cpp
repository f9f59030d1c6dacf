// The forced snapshot the page waits for before it purges a month.
#include "app/MonthPurge.h"

#include <nlohmann/json.hpp>

#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::app::MonthPurge {

namespace {

constexpr const char* kNotReadyForPurge = "قاعدة البيانات غير جاهزة للنسخ قبل الحذف";
// The prefix "month-" takes 6 of these bytes, which leaves at most 113 for the rest.
constexpr std::size_t kLongestPurgeToken = 119;  // bytes of UTF-8

}  // namespace

std::optional<nlohmann::json> prepare(const nlohmann::json& message, const bridge::StateDatabase& database) {
  const nlohmann::json* body = bridge::MessageBody::object(message);
  if (body == nullptr) return std::nullopt;
  const auto mode = bridge::MessageBody::text(*body, "mode");
  const auto token = bridge::MessageBody::text(*body, "token");
  if (!mode || *mode != bridge::StateDatabase::activeDataset) return std::nullopt;
  if (!token || !token->starts_with("month-") || token->size() > kLongestPurgeToken) return std::nullopt;
  // Starts as a success and is changed in the catch block alone. Mode and token are echoed on both
  // outcomes, so the page can match the answer to its request.
  nlohmann::json reply = {{"mode", *mode}, {"token", *token}, {"ok", true}};
  try {
    // The blocked test precedes `preparedStorage`, which would open the dataset's storage. Both
    // refusals are thrown so that they take the same path to the page's failure text as a failed
    // snapshot.
    if (database.isBlocked(*mode)) throw storage::QuorvelStorageFailure::verification(kNotReadyForPurge);
    if (!database.preparedStorage(*mode).isInitialized()) {
      throw storage::QuorvelStorageFailure::verification(kNotReadyForPurge);
    }
    // Must stay inside the try block: an exception here is what turns "ok" to false and keeps the
    // page from purging.
    database.snapshot(true, *mode);
  } catch (const std::exception& error) {
    reply["ok"] = false;
    reply["error"] = bridge::pageFailureText(error);
  }
  return reply;
}

}  // namespace quorvel::app::MonthPurge
