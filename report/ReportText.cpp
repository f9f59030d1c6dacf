#include "report/ReportText.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utext.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace quorvel::report {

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

const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU NFC normalizer unavailable");
  return *normalizer;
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

std::size_t characterPrefixLength(std::string_view text, std::size_t count) {
  // Every character holds at least one byte.
  if (text.size() <= count) return text.size();
  if (count == 0) return 0;
  std::size_t end = 0;
  std::size_t seen = 0;
  forEachBoundary(text, [&](std::size_t boundary) {
    end = boundary;
    return ++seen < count;
  });
  // Past a 2 GiB window the text counts as longer than any limit.
  if (seen < count && text.size() <= INT32_MAX) return text.size();
  return end;
}

std::size_t characterPrefixWithinBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t end = 0;
  forEachBoundary(text.substr(0, std::min<std::size_t>(text.size(), INT32_MAX)), [&](std::size_t boundary) {
    if (boundary > maxBytes) return false;
    end = boundary;
    return true;
  });
  return end;
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, characterPrefixLength(text, count)));
}

bool hasFewerCharactersThan(std::string_view text, std::size_t limit) {
  if (limit == 0) return false;
  return characterPrefixLength(text, limit - 1) == text.size();
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  forEachBoundary(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string canonicalForm(std::string_view text) {
  const icu::Normalizer2& normalizer = nfc();
  if (text.size() > INT32_MAX) return std::string(text);
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  if (normalizer.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
  std::string normalized;
  icu::StringByteSink<std::string> sink(&normalized, static_cast<int32_t>(text.size()));
  status = U_ZERO_ERROR;
  normalizer.normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(text);
  return normalized;
}

}  // namespace quorvel::report
