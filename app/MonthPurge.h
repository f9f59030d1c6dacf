#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

#include "bridge/StateDatabase.h"

namespace quorvel::app {

// The native half of purging a month: before the page removes a month's records it asks for a forced
// snapshot, and removes nothing unless the copy was taken.
namespace MonthPurge {

// The "receiveNativeMonthPurgeReady" reply to a "prepareMonthPurge" body: {"mode", "token", "ok": true}
// once a forced snapshot was taken, or "ok": false with the page's failure text when the dataset is blocked,
// holds no state or the copy failed. Nothing (the message is dropped) unless the body names the active
// dataset and a "token" that begins "month-" and is at most 119 bytes.
std::optional<nlohmann::json> prepare(const nlohmann::json& body, const bridge::StateDatabase& database);

}  // namespace MonthPurge
}  // namespace quorvel::app
