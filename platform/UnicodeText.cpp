#include "platform/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>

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
  // U8_NEXT counts in 32-bit offsets; no text of this application comes near that size.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return "\xEF\xBF\xBD";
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

namespace {

// ICU's break iterators are not thread-safe, and making one costs far more than a short text: keep one per
// thread.
icu::BreakIterator& characterBreaks() {
  thread_local const std::unique_ptr<icu::BreakIterator> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) throw std::runtime_error("ICU character break iterator unavailable");
    return made;
  }();
  return *breaks;
}

// Calls step(boundary) at every character boundary after the start, in order, until it returns false.
// ICU's break iterators index with 32-bit positions, so only the first INT32_MAX bytes are segmented; the
// last boundary reported is then the end of that window, never a position inside a character.
template <typename Step>
void forEachBoundary(std::string_view text, Step step) {
  const auto window = static_cast<int64_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  UErrorCode status = U_ZERO_ERROR;
  UText utext = UTEXT_INITIALIZER;
  utext_openUTF8(&utext, text.data(), window, &status);
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(&utext, status);
  if (U_FAILURE(status)) {
    utext_close(&utext);
    throw std::runtime_error("ICU could not segment a text");
  }
  breaks.first();
  for (int32_t next = breaks.next(); next != icu::BreakIterator::DONE; next = breaks.next()) {
    if (!step(static_cast<std::size_t>(next))) break;
  }
  utext_close(&utext);
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
  std::size_t count = 0;
  forEachBoundary(utf8, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::size_t graphemePrefixLength(std::string_view utf8, std::size_t count) {
  // Every character holds at least one byte.
  if (utf8.size() <= count) return utf8.size();
  if (count == 0) return 0;
  std::size_t end = 0;
  std::size_t seen = 0;
  forEachBoundary(utf8, [&](std::size_t boundary) {
    end = boundary;
    return ++seen < count;
  });
  // Past a 2 GiB window the text counts as longer than any limit.
  if (seen < count && utf8.size() <= INT32_MAX) return utf8.size();
  return end;
}

std::size_t graphemePrefixWithinBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8.size();
  std::size_t end = 0;
  forEachBoundary(utf8.substr(0, std::min<std::size_t>(utf8.size(), INT32_MAX)), [&](std::size_t boundary) {
    if (boundary > maxBytes) return false;
    end = boundary;
    return true;
  });
  return end;
}

std::size_t codePointPrefixLength(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8.size();
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;  // never inside a code point
  return end;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
  if (!isValidUtf8(utf8)) return {};
  return std::string(utf8.substr(0, graphemePrefixLength(utf8, count)));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const icu::UnicodeString ua =
      icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  const icu::UnicodeString ub =
      icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace quorvel::platform
