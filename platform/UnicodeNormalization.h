#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// The text in Unicode normalisation form KC (compatibility composition: Arabic presentation forms become
// their base letters). Text that is not valid UTF-8 comes back unchanged.
std::string normalizedNFKC(std::string_view utf8);

// The text in Unicode normalisation form C (canonical composition): two texts are canonically equivalent
// exactly when their NFC forms are equal byte for byte. Text that is already in NFC, or that ICU cannot
// normalise (past 2 GiB, or refused), comes back unchanged. Throws std::runtime_error when ICU has no NFC
// normaliser.
std::string normalizedNFC(std::string_view utf8);

// The Unicode scalars of UTF-8 text; a malformed sequence counts as U+FFFD.
std::vector<char32_t> unicodeScalars(std::string_view utf8);

// True when the text holds a letter or a mark (Unicode general category L or M).
bool containsLetterOrMark(std::string_view utf8);

}  // namespace quorvel::platform
