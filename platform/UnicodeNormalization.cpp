/*
 * Normalises UTF-8 text through ICU and inspects its code points. NFKC goes through a UTF-16 copy,
 * while NFC works on the UTF-8 bytes directly and copies text that is already in that form.
 * containsLetterOrMark is built on unicodeScalars, so both read malformed bytes alike.
 */
#include "platform/UnicodeNormalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <stdexcept>

namespace quorvel::platform {

std::string normalizedNFKC(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  const icu::UnicodeString normal = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string result;
  normal.toUTF8String(result);
  return result;
}

std::string normalizedNFC(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("ICU NFC normalizer unavailable");
  // ICU takes the length as a signed 32-bit number, so a longer text is returned before the cast
  // below.
  if (utf8.size() > INT32_MAX) return std::string(utf8);
  const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
  if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(utf8);
  std::string normalized;
  icu::StringByteSink<std::string> sink(&normalized, static_cast<int32_t>(utf8.size()));
  // The check above may have left a failure in status, and ICU calls do nothing when handed one;
  // clearing it lets normalizeUTF8 run.
  status = U_ZERO_ERROR;
  normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(utf8);
  return normalized;
}

std::vector<char32_t> unicodeScalars(std::string_view utf8) {
  std::vector<char32_t> scalars;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  int32_t offset = 0;
  while (offset < length) {
    UChar32 scalar = 0;
    // Moves offset past at least one byte even when the sequence is malformed, so the loop ends;
    // scalar is then negative.
    U8_NEXT(bytes, offset, length, scalar);
    scalars.push_back(scalar < 0 ? U'\uFFFD' : static_cast<char32_t>(scalar));
  }
  return scalars;
}

bool containsLetterOrMark(std::string_view utf8) {
  for (const char32_t scalar : unicodeScalars(utf8)) {
    // The mask has one bit per general category, so one test covers all letters and marks. U+FFFD
    // is a symbol, so malformed bytes alone give false.
    if ((U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0) return true;
  }
  return false;
}

}  // namespace quorvel::platform
