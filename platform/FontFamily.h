#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The family name that FreeType reads from the font held in the bytes (face 0), or nothing when the bytes
// are not a font FreeType can open or the font names no family.
std::optional<std::string> fontFamilyName(std::string_view fontBytes);

}  // namespace quorvel::platform
