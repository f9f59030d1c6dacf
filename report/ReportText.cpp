#include "report/ReportText.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <climits>
#include <stdexcept>

#include "platform/UnicodeText.h"

namespace quorvel::report {

namespace {

const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU NFC normalizer unavailable");
  return *normalizer;
}

}  // namespace

std::string firstCharacters(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, platform::graphemePrefixLength(text, count)));
}

bool hasFewerCharactersThan(std::string_view text, std::size_t limit) {
  if (limit == 0) return false;
  return platform::graphemePrefixLength(text, limit - 1) == text.size();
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
