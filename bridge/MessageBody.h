#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorvel::bridge {

// The forms in which a branch takes a message body, and the typed reading of its keys. A key whose value
// has another type counts as missing.
namespace MessageBody {

// The body as a JSON object, or nothing when it is not one.
const nlohmann::json* object(const nlohmann::json& body);

// The body as a map from text to text: nothing when it is not an object or any one value is not a text.
std::optional<std::map<std::string, std::string>> textMap(const nlohmann::json& body);

// A text value (a number is not a text).
std::optional<std::string> text(const nlohmann::json& object, const char* key);

// A number with an integral value within the signed 64-bit range.
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key);

// true or false only.
std::optional<bool> boolean(const nlohmann::json& object, const char* key);

// A flag counts only when it holds the Boolean true.
bool flag(const nlohmann::json& object, const char* key);

// A nested JSON object.
const nlohmann::json* objectValue(const nlohmann::json& object, const char* key);

}  // namespace MessageBody
}  // namespace quorvel::bridge
