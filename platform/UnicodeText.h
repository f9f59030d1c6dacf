#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes as well-formed UTF-8: valid text unchanged, every maximal ill-formed sequence replaced by one
// U+FFFD. Bytes past 2 GiB (beyond ICU's 32-bit offsets) give a lone U+FFFD.
std::string withValidUtf8(std::string_view bytes);

// Cuts UTF-8 text into tokens at runs of Unicode white space (the White_Space property: spaces, tabs,
// line breaks, U+0085, U+00A0, U+2028 and the rest); empty pieces are dropped. Nothing when the bytes are
// not valid UTF-8.
std::optional<std::vector<std::string>> splitAtWhiteSpace(std::string_view utf8);

// Lengths in characters. A character is a user-perceived character: an extended grapheme cluster of
// Unicode text segmentation (UAX #29), so a letter with its vowel marks counts as one, and so does a CR LF
// pair. Ill-formed UTF-8 never fails here: each maximal ill-formed sequence reads as one U+FFFD (and so
// counts as one character) and is kept as it is, so the same bytes always give the same answer. Callers
// that must refuse such text test isValidUtf8 first. ICU segments at most the first INT32_MAX bytes; past
// that window the text counts as longer than any limit.

// The number of characters of the text.
std::size_t graphemeCount(std::string_view utf8);

// The number of bytes that the first `count` characters take; the whole length when the text has `count`
// characters or fewer. The result always lies on a character boundary.
std::size_t graphemePrefixLength(std::string_view utf8, std::size_t count);

// The longest prefix of whole characters that takes at most `maxBytes` bytes: its length in bytes, always
// on a character boundary (0 when even the first character is longer).
std::size_t graphemePrefixWithinBytes(std::string_view utf8, std::size_t maxBytes);

// The first `count` characters of valid UTF-8 text; the whole text when it has no more. A character is
// never cut. Text that is not valid UTF-8 gives "", so the result can always be written as JSON.
std::string graphemePrefix(std::string_view utf8, std::size_t count);

// The number of bytes of the longest prefix of the UTF-8 text that takes at most `maxBytes` bytes and ends
// on a code point boundary (it may end inside a character). For bounds that must hold even against a single
// character of many code points, such as a letter followed by thousands of combining marks.
std::size_t codePointPrefixLength(std::string_view utf8, std::size_t maxBytes);

// Compares two UTF-8 texts under Unicode default case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quorvel::platform
