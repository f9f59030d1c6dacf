/*
 * Reads typed values out of message JSON, giving one empty result for both an absent key and a
 * mistyped one, so callers cannot tell the two apart.
 */
#include "bridge/MessageBody.h"

#include <nlohmann/json.hpp>

#include "platform/JsonCodec.h"

namespace quorvel::bridge::MessageBody {

using platform::jsonMember;

// Points into the caller's JSON without copying, so the body must outlive the result; objectValue
// borrows the same way.
const nlohmann::json* object(const nlohmann::json& body) { return body.is_object() ? &body : nullptr; }

std::optional<std::map<std::string, std::string>> textMap(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  std::map<std::string, std::string> map;
  for (const auto& [key, value] : body.items()) {
    // One bad value discards the entries already gathered: {"a":"x","b":1} gives nothing, while {}
    // gives an empty map.
    if (!value.is_string()) return std::nullopt;
    map.emplace(key, value.get<std::string>());
  }
  return map;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
  const std::string* value = platform::jsonText(object, key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
  const auto* value = jsonMember(object, key);
  long long number = 0;
  // The null test must stay first, because the second operand dereferences the pointer.
  if (value == nullptr || !platform::jsonInteger(*value, number)) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
  const auto* value = jsonMember(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// The number 1 and the text "true" both give false.
bool flag(const nlohmann::json& object, const char* key) { return boolean(object, key).value_or(false); }

const nlohmann::json* objectValue(const nlohmann::json& object, const char* key) {
  const auto* value = jsonMember(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

}  // namespace quorvel::bridge::MessageBody
