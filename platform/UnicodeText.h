#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes as well-formed UTF-8: valid text unchanged, every ill-formed sequence replaced by U+FFFD.
std::string withValidUtf8(std::string_view bytes);

// Cuts UTF-8 text into tokens at runs of Unicode white space (the White_Space property: spaces, tabs,
// line breaks, U+0085, U+00A0, U+2028 and the rest); empty pieces are dropped. Nothing when the bytes are
// not valid UTF-8.
std::optional<std::vector<std::string>> splitAtWhiteSpace(std::string_view utf8);

// The number of user-perceived characters (extended grapheme clusters) of UTF-8 text; nothing when the
// bytes are not valid UTF-8.
std::optional<size_t> graphemeCount(std::string_view utf8);

// The first `count` user-perceived characters (extended grapheme clusters) of valid UTF-8 text; the whole
// text when it has no more. A cluster is never cut. Text that is not valid UTF-8 gives "".
std::string graphemePrefix(std::string_view utf8, size_t count);

// Compares two UTF-8 texts under Unicode default case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace quorvel::platform
