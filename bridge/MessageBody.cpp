#include "bridge/MessageBody.h"

#include <cmath>

namespace quorvel::bridge::MessageBody {

namespace {
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

const nlohmann::json* object(const nlohmann::json& body) { return body.is_object() ? &body : nullptr; }

std::optional<std::map<std::string, std::string>> textMap(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  std::map<std::string, std::string> map;
  for (const auto& [key, value] : body.items()) {
    if (!value.is_string()) return std::nullopt;
    map.emplace(key, value.get<std::string>());
  }
  return map;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return std::nullopt;
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    const double d = value->get<double>();
    // [-2^63, 2^63): both bounds are exact doubles, so the conversion below is defined.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

bool flag(const nlohmann::json& object, const char* key) { return boolean(object, key).value_or(false); }

const nlohmann::json* objectValue(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

}  // namespace quorvel::bridge::MessageBody
