#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text measures of the report model and the table column plan. A "character" is a user-perceived character:
// an extended grapheme cluster of Unicode text segmentation (UAX #29), so an Arabic letter with its vowel
// marks counts as one, and so does a CR LF pair. Texts are UTF-8; ill-formed bytes count as U+FFFD each and
// are kept as they are.
namespace quorvel::report {

// Number of bytes that the first `count` characters of the text take; the whole length when the text has
// `count` characters or fewer. The result always lies on a character boundary.
std::size_t characterPrefixLength(std::string_view text, std::size_t count);

// The longest prefix of whole characters that takes at most `maxBytes` bytes: its length in bytes, always
// on a character boundary (0 when even the first character is longer).
std::size_t characterPrefixWithinBytes(std::string_view text, std::size_t maxBytes);

// The first `count` characters of the text (the text itself when it is not longer).
std::string firstCharacters(std::string_view text, std::size_t count);

// True when the text has fewer than `limit` characters.
bool hasFewerCharactersThan(std::string_view text, std::size_t limit);

// Number of characters of the text.
std::size_t characterCount(std::string_view text);

// The text in Unicode normalization form C: two texts are canonically equivalent exactly when their
// canonical forms are equal byte for byte.
std::string canonicalForm(std::string_view text);

}  // namespace quorvel::report
