#include "platform/ControlCharacters.h"

#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/UnicodeText.h"

namespace quorvel::platform {

namespace {

// The UTF-8 text rewritten scalar by scalar: `standIn` is given each scalar (negative for bytes that are not
// valid UTF-8) and answers the text that takes its place, or nullopt to keep its bytes as they are.
template <typename StandIn>
std::string rewriteScalars(std::string_view utf8, StandIn standIn) {
  std::string kept;
  kept.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 scalar = 0;
    U8_NEXT(bytes, at, length, scalar);
    if (const std::optional<std::string_view> replacement = standIn(scalar)) {
      kept.append(*replacement);
    } else {
      kept.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
    }
  }
  return kept;
}

bool breaksALine(int8_t category) {
  return category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string removeControlCharacters(std::string_view utf8) {
  return rewriteScalars(utf8, [](UChar32 scalar) -> std::optional<std::string_view> {
    if (scalar < 0) return "";  // a malformed sequence
    const int8_t category = u_charType(scalar);
    if (breaksALine(category) || category == U_FORMAT_CHAR) return "";
    return std::nullopt;
  });
}

std::string replaceFileNameBreakers(std::string_view utf8, std::string_view replacement) {
  return rewriteScalars(utf8, [replacement](UChar32 scalar) -> std::optional<std::string_view> {
    if (scalar >= 0 && (breaksALine(u_charType(scalar)) || u_hasBinaryProperty(scalar, UCHAR_BIDI_CONTROL))) {
      return replacement;
    }
    return std::nullopt;
  });
}

std::string oneLineText(std::string_view text, std::size_t maxBytes) {
  return removeControlCharacters(text.substr(0, codePointPrefixLength(text, maxBytes)));
}

}  // namespace quorvel::platform
