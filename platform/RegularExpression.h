#pragma once

#include <string_view>

namespace quorvel::platform {

// True when ICU's regular expression engine finds the pattern anywhere in the UTF-8 text, with ICU's own
// rules for anchors, line ends and character classes. Throws std::invalid_argument for a pattern ICU
// refuses and std::runtime_error when the search itself fails.
bool regexFinds(std::string_view pattern, std::string_view utf8);

}  // namespace quorvel::platform
