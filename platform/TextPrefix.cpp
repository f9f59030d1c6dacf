/*
 * Cuts UTF-8 text after a number of grapheme clusters by walking ICU boundaries over a UTF-16 copy
 * and converting the kept part back.
 */
#include "platform/TextPrefix.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/UnicodeText.h"

namespace quorvel::platform {

std::string leadingCharacters(std::string_view utf8, std::size_t count) {
  if (!isValidUtf8(utf8)) return {};
  if (utf8.size() <= count) return std::string(utf8);  // every character takes at least one byte
  // isValidUtf8 has already refused more than INT32_MAX bytes, so the size fits the cast.
  const icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !characters) return {};
  characters->setText(text);
  int32_t end = characters->first();
  for (std::size_t taken = 0; taken < count; ++taken) {
    const int32_t next = characters->next();
    // Text with more bytes than count can still run out of clusters: a single three-byte letter
    // with count 2 stops here and is kept whole.
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string result;
  text.tempSubString(0, end).toUTF8String(result);
  return result;
}

}  // namespace quorvel::platform
