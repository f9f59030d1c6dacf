#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The UTF-8 text without its control and format characters (general categories Cc and Cf: C0 and C1
// controls, tabs and line breaks, zero-width and bidirectional marks and the like). Bytes that are not
// valid UTF-8 are dropped as well, so the result is always valid UTF-8.
std::string removeControlCharacters(std::string_view utf8);

// Outside text made fit for one line of a log or a status line: at most `maxBytes` bytes of it, cut at a
// code point, without control and format characters (so it can never start a line of its own) and always
// valid UTF-8.
std::string oneLineText(std::string_view text, std::size_t maxBytes);

}  // namespace quorvel::platform
