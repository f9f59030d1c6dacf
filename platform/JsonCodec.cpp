/*
 * Writes JSON values as canonical text, reads text back, and offers small typed lookups. The
 * writer recurses through the value, appending to one string; member keys and string values share
 * one escaper. The reader checks the encoding and the bracket depth before the parser runs, then
 * turns the parser's exceptions into JsonError. Lookups that return pointers point into the value
 * passed in, so a result holds only while that value lives unchanged.
 */
#include "platform/JsonCodec.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/UnicodeText.h"

namespace quorvel::platform {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Scans byte by byte and copies each run of plain bytes in one piece when an escape or the end is
// reached. This works on UTF-8 because the bytes of multi-byte characters are all 0x80 or above
// and so never match an escaped character.
void writeText(std::string_view text, std::string& out) {
  if (!isValidUtf8(text)) throw JsonInvalidUtf8("نص ليس بترميز UTF-8 صالح لا يُكتب في JSON");
  out.push_back('"');
  size_t plainStart = 0;
  auto flush = [&](size_t end) { out.append(text.substr(plainStart, end - plainStart)); };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '/': escape = "\\/"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default: break;
    }
    if (escape == nullptr && c >= 0x20) continue;
    flush(i);
    if (escape != nullptr) {
      out.append(escape);
    } else {
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
    plainStart = i + 1;
  }
  flush(text.size());
  out.push_back('"');
}

// Integral doubles go through long long, so 1.0 becomes 1 and -0.0 becomes 0, losing the sign.
// From 2^53 upwards to_chars takes over, which may use an exponent: 1e300 becomes 1e+300.
void writeFloat(double value, std::string& out) {
  if (!std::isfinite(value)) throw JsonError("قيمة عددية غير منتهية لا تُكتب في JSON");
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  if (value == std::floor(value) && std::fabs(value) < kExactIntegerLimit) {
    out.append(std::to_string(static_cast<long long>(value)));
    return;
  }
  char buffer[64];
  // Without a precision argument to_chars gives the shortest digits that read back to the same
  // double, whatever the locale; 64 bytes are ample for that.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// depth is the number of containers around this value. Scalars return before the limit is tested,
// so only containers count: the outermost has depth 0, and exactly kJsonMaximumWriteDepth nested
// ones pass.
void writeValue(const Json& value, std::string& out, int depth) {
  switch (value.type()) {
    case Json::value_t::null: out.append("null"); return;
    case Json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Json::value_t::number_integer: out.append(std::to_string(value.get<std::int64_t>())); return;
    case Json::value_t::number_unsigned: out.append(std::to_string(value.get<std::uint64_t>())); return;
    case Json::value_t::number_float: writeFloat(value.get<double>(), out); return;
    case Json::value_t::string: writeText(value.get_ref<const std::string&>(), out); return;
    case Json::value_t::array:
    case Json::value_t::object: break;
    default: throw JsonError("قيمة لا تُكتب في JSON");
  }
  if (depth >= kJsonMaximumWriteDepth) {
    throw JsonError("نص JSON متداخل بأكثر من " + std::to_string(kJsonMaximumWriteDepth) + " مستوى");
  }
  if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value) {
      if (!first) out.push_back(',');
      first = false;
      writeValue(element, out, depth + 1);
    }
    out.push_back(']');
    return;
  }
  // nlohmann::json keeps object members in a std::map<std::string, ...>: iteration is already in byte
  // order of the keys, which for UTF-8 is code-point order.
  out.push_back('{');
  bool first = true;
  for (const auto& [key, member] : value.items()) {
    if (!first) out.push_back(',');
    first = false;
    writeText(key, out);
    out.push_back(':');
    writeValue(member, out, depth + 1);
  }
  out.push_back('}');
}

// Refuses nesting deeper than the limit before the parser builds anything (the parser itself has no
// limit). Brackets inside texts do not count.
void checkDepth(std::string_view text) {
  int depth = 0;
  bool inText = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inText) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inText = false;
      continue;
    }
    if (c == '"')
      inText = true;
    else if (c == '[' || c == '{') {
      // 512 open brackets pass and the 513th throws. The kinds are not matched here; mismatched or
      // surplus closing brackets are left to the parser.
      if (++depth > kJsonMaximumDepth) {
        throw JsonError("نص JSON متداخل بأكثر من " + std::to_string(kJsonMaximumDepth) + " مستوى");
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

}  // namespace

std::string writeJson(const Json& value) {
  std::string out;
  writeValue(value, out, 0);
  return out;
}

Json readJson(std::string_view text, JsonTopLevel topLevel) {
  // Every failure is described in fixed words with at most a byte position: the parser's own texts quote
  // the input, which may be cut inside a UTF-8 sequence and would then poison any reply that carries them.
  if (!isValidUtf8(text)) throw JsonError("نص JSON ليس بترميز UTF-8 صالح");
  checkDepth(text);
  Json value;
  try {
    value = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& error) {
    throw JsonError("نص JSON غير صالح عند البايت " + std::to_string(error.byte));
  } catch (const Json::exception&) {
    // Covers parser failures that carry no byte position, such as a number too large for a double.
    throw JsonError("نص JSON غير صالح");
  }
  if (topLevel == JsonTopLevel::containersOnly && !value.is_object() && !value.is_array()) {
    throw JsonError("نص JSON لا يبدأ بقائمة أو كائن");
  }
  return value;
}

const Json* jsonMember(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* jsonText(const Json& object, const char* key) {
  const Json* value = jsonMember(object, key);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::string jsonTextOr(const Json& object, const char* key, std::string_view fallback) {
  const std::string* text = jsonText(object, key);
  return text != nullptr ? *text : std::string(fallback);
}

// Leaves out untouched when it returns false.
bool jsonInteger(const Json& value, long long& out) {
  // is_number_integer() is also true for unsigned numbers, so those are excluded here and
  // range-checked below.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = static_cast<long long>(v);
    return true;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // The range is tested before the cast, which is undefined for values that do not fit. -2^63 is
    // allowed; the upper bound is exclusive because 2^63 is exact as a double while INT64_MAX is
    // not.
    if (!std::isfinite(v) || v != std::floor(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
      return false;
    out = static_cast<long long>(v);
    return true;
  }
  return false;
}

}  // namespace quorvel::platform
