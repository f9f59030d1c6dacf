/*
 * Measures text in whole grapheme clusters by comparing byte lengths of prefixes, and leaves
 * normalization to the platform layer.
 */
#include "report/ReportText.h"

#include "platform/UnicodeNormalization.h"
#include "platform/UnicodeText.h"

namespace quorvel::report {

std::string firstCharacters(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, platform::graphemePrefixLength(text, count)));
}

bool hasFewerCharactersThan(std::string_view text, std::size_t limit) {
  // Without this return, limit - 1 would wrap to the largest size_t and the comparison would
  // accept the text.
  if (limit == 0) return false;
  return platform::graphemePrefixLength(text, limit - 1) == text.size();
}

std::string canonicalForm(std::string_view text) { return platform::normalizedNFC(text); }

}  // namespace quorvel::report
