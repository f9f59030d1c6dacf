#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text measures of the report model and the table column plan. A "character" is a user-perceived character
// as platform/UnicodeText.h counts it (graphemeCount, graphemePrefixLength): an extended grapheme cluster,
// so an Arabic letter with its vowel marks counts as one, and so does a CR LF pair. Texts are UTF-8;
// ill-formed bytes count as U+FFFD each and are kept as they are.
namespace quorvel::report {

// The first `count` characters of the text (the text itself when it is not longer).
std::string firstCharacters(std::string_view text, std::size_t count);

// True when the text has fewer than `limit` characters.
bool hasFewerCharactersThan(std::string_view text, std::size_t limit);

// The text in Unicode normalization form C: two texts are canonically equivalent exactly when their
// canonical forms are equal byte for byte.
std::string canonicalForm(std::string_view text);

}  // namespace quorvel::report
