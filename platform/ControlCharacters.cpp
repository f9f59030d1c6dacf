#include "platform/ControlCharacters.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/UnicodeText.h"

namespace quorvel::platform {

std::string removeControlCharacters(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 scalar = 0;
    U8_NEXT(bytes, at, length, scalar);
    if (scalar < 0) continue;  // a malformed sequence
    const int8_t category = u_charType(scalar);
    if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR || category == U_LINE_SEPARATOR ||
        category == U_PARAGRAPH_SEPARATOR) {
      continue;
    }
    kept.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
  }
  return kept;
}

std::string replaceFileNameBreakers(std::string_view utf8, std::string_view replacement) {
  std::string kept;
  kept.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 scalar = 0;
    U8_NEXT(bytes, at, length, scalar);
    const int8_t category = scalar < 0 ? int8_t{U_UNASSIGNED} : u_charType(scalar);
    const bool breaker =
        scalar >= 0 && (category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR ||
                        category == U_PARAGRAPH_SEPARATOR || u_hasBinaryProperty(scalar, UCHAR_BIDI_CONTROL));
    if (breaker) {
      kept.append(replacement);
    } else {
      kept.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
    }
  }
  return kept;
}

std::string oneLineText(std::string_view text, std::size_t maxBytes) {
  return removeControlCharacters(text.substr(0, codePointPrefixLength(text, maxBytes)));
}

}  // namespace quorvel::platform
