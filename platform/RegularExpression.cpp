/*
 * Wraps one ICU search: both UTF-8 arguments become UTF-16 strings, the pattern is compiled on
 * each call, and the two ICU status checks become two exception types.
 */
#include "platform/RegularExpression.h"

#include <unicode/regex.h>

#include <stdexcept>
#include <string>

namespace quorvel::platform {

namespace {

icu::UnicodeString unicodeOf(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

}  // namespace

bool regexFinds(std::string_view pattern, std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(unicodeOf(pattern), 0, status);
  if (U_FAILURE(status)) throw std::invalid_argument("ICU refuses the pattern: " + std::string(u_errorName(status)));
  // The matcher refers to this string without copying it, so it must be a named object that
  // outlives find().
  const icu::UnicodeString text = unicodeOf(utf8);
  matcher.reset(text);
  const bool found = matcher.find(status);
  if (U_FAILURE(status))
    throw std::runtime_error("ICU regular expression search failed: " + std::string(u_errorName(status)));
  return found;
}

}  // namespace quorvel::platform
