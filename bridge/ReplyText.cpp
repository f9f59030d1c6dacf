#include "bridge/ReplyText.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace quorvel::bridge {

std::string validUtf8(std::string_view text) {
  constexpr const char* kReplacement = "\xEF\xBF\xBD";
  // U8_NEXT counts in 32-bit offsets; no reply text comes near that size.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return kReplacement;
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);  // an ill-formed sequence is skipped as one maximal subpart
    if (c < 0) {
      out.append(kReplacement);
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

platform::Json withValidTexts(const platform::Json& payload) {
  if (payload.is_string()) return validUtf8(payload.get_ref<const std::string&>());
  if (payload.is_array()) {
    platform::Json copy = platform::Json::array();
    for (const auto& element : payload) copy.push_back(withValidTexts(element));
    return copy;
  }
  if (payload.is_object()) {
    platform::Json copy = platform::Json::object();
    for (const auto& [key, member] : payload.items()) copy[validUtf8(key)] = withValidTexts(member);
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
