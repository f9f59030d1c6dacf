#include "platform/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace quorvel::platform {

namespace {

// Calls visit(codePoint, start, end) for each code point; returns false at the first malformed sequence.
template <typename Visit>
bool forEachCodePoint(std::string_view bytes, Visit visit) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
    visit(c, start, i);
  }
  return true;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  if (bytes.size() > INT32_MAX) return false;
  return forEachCodePoint(bytes, [](UChar32, int32_t, int32_t) {});
}

std::string withValidUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 8);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(data, i, length, c);  // an ill-formed sequence advances past its maximal subpart and gives c < 0
    if (c < 0) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return text;
}

std::optional<std::vector<std::string>> splitAtWhiteSpace(std::string_view utf8) {
  if (utf8.size() > INT32_MAX) return std::nullopt;
  std::vector<std::string> tokens;
  std::string current;
  const bool valid = forEachCodePoint(utf8, [&](UChar32 c, int32_t start, int32_t end) {
    if (u_isUWhiteSpace(c)) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
  });
  if (!valid) return std::nullopt;
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

std::optional<size_t> graphemeCount(std::string_view utf8) {
  if (!isValidUtf8(utf8)) return std::nullopt;
  if (utf8.empty()) return 0;
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !clusters) return std::nullopt;
  clusters->setText(text);
  size_t count = 0;
  for (int32_t boundary = clusters->next(); boundary != icu::BreakIterator::DONE; boundary = clusters->next()) ++count;
  return count;
}

std::string graphemePrefix(std::string_view utf8, size_t count) {
  if (!isValidUtf8(utf8)) return {};
  if (utf8.size() <= count) return std::string(utf8);  // every character takes at least one byte
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !clusters) return {};
  clusters->setText(text);
  int32_t end = clusters->first();
  for (size_t taken = 0; taken < count; ++taken) {
    const int32_t next = clusters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string prefix;
  text.tempSubString(0, end).toUTF8String(prefix);
  return prefix;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace quorvel::platform
