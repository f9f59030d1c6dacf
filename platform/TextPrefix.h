#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The first `count` user-perceived characters (extended grapheme clusters) of valid UTF-8 text; the
// whole text when it has no more. A cluster is never cut. Text that is not valid UTF-8 gives "".
std::string leadingCharacters(std::string_view utf8, std::size_t count);

}  // namespace quorvel::platform
