#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The UTF-8 text without its control and format characters (general categories Cc and Cf: C0 and C1
// controls, tabs and line breaks, zero-width and bidirectional marks and the like) and without the line and
// paragraph separators (Zl, Zp), which break a line as a line feed does. Bytes that are not
// valid UTF-8 are dropped as well, so the result is always valid UTF-8.
std::string removeControlCharacters(std::string_view utf8);

// The UTF-8 text with every character that must not reach a file name replaced by `replacement`: controls
// (Cc), line and paragraph separators (Zl, Zp) and the bidirectional format characters (marks, embeddings,
// overrides and isolates), which would break the name's line or reorder it in a file list. Other format
// characters (the zero-width joiners of Arabic script among them) and bytes that are not valid UTF-8 stay.
std::string replaceFileNameBreakers(std::string_view utf8, std::string_view replacement);

// Outside text made fit for one line of a log or a status line: at most `maxBytes` bytes of it, cut at a
// code point, without control and format characters (so it can never start a line of its own) and always
// valid UTF-8.
std::string oneLineText(std::string_view text, std::size_t maxBytes);

}  // namespace quorvel::platform
