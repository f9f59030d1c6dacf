/*
 * Writes a reply payload as JSON in at most two attempts: first as it stands, then, only after the
 * writer reports invalid UTF-8, from a repaired copy. Any other JsonError, or one on the second
 * attempt, gives nothing instead of an exception.
 */
#include "bridge/ReplyText.h"

#include <nlohmann/json.hpp>

#include "platform/UnicodeText.h"

namespace quorvel::bridge {

platform::Json withValidTexts(const platform::Json& payload) {
  if (payload.is_string()) return platform::withValidUtf8(payload.get_ref<const std::string&>());
  if (payload.is_array()) {
    platform::Json copy = platform::Json::array();
    for (const auto& element : payload) copy.push_back(withValidTexts(element));
    return copy;
  }
  if (payload.is_object()) {
    platform::Json copy = platform::Json::object();
    // Keys are repaired too; should two become equal, the member visited later replaces the
    // earlier one.
    for (const auto& [key, member] : payload.items()) copy[platform::withValidUtf8(key)] = withValidTexts(member);
    return copy;
  }
  return payload;
}

std::optional<std::string> replyJson(const platform::Json& payload) {
  try {
    return platform::writeJson(payload);
  } catch (const platform::JsonInvalidUtf8&) {
    // Repaired only on this rare path, so a well-formed reply is walked once.
  } catch (const platform::JsonError&) {
    return std::nullopt;
  }
  try {
    return platform::writeJson(withValidTexts(payload));
  } catch (const platform::JsonError&) {
    return std::nullopt;
  }
}

}  // namespace quorvel::bridge
