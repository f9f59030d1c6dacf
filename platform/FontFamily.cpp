/*
 * Opens the bytes in place as face 0, with a FreeType library made for this one call, and copies
 * the family name out before both are released.
 */
#include "platform/FontFamily.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quorvel::platform {

std::optional<std::string> fontFamilyName(std::string_view fontBytes) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  std::optional<std::string> family;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(fontBytes.data()),
                         static_cast<FT_Long>(fontBytes.size()), 0, &face) == 0) {
    // The name belongs to the face and may be null, so it is copied before FT_Done_Face.
    if (face->family_name != nullptr) family = face->family_name;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return family;
}

}  // namespace quorvel::platform
