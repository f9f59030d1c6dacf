#pragma once

// The Cairo font of the renderer, at its sizes and weights, and its caches.

#include <map>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>

#include "platform/FontFace.h"

namespace quorvel::report::NativeReportPDF {

using Font = platform::TextFont;

// The process-wide Cairo font; absent until the render entry sets it.
const std::shared_ptr<platform::EmbeddedFont>& embeddedCairo();
// Sets (or clears) the embedded font and empties the regular font cache, so no face of a former font is
// handed out again.
void setEmbeddedCairo(std::shared_ptr<platform::EmbeddedFont> font);

// The regular font cache: key (size in hundredths of a point, rounded half away from zero) + "-" + 1 for
// heavy or 0 for regular, e.g. 12 pt regular "1200-0", 8.125 pt heavy "813-1".
std::string cairoFontCacheKey(double size, bool heavy);
const std::map<std::string, Font>& cairoFontCache();

// The folder of the application's own resources, where "web/assets/fonts/.cairo-face-mode" is looked
// for; by default the bundle's resource folder of the running executable. Tests point it elsewhere.
void setResourceFolder(std::optional<std::filesystem::path> folder);

// The Cairo font at a size (points) and weight: regular ('wght' 400) or heavy ('wght' 750); with the face
// mode "static", the font's default instance and its named "Bold" instance (the default instance when it
// has none). Throws NativePDFError::missingCairo without an embedded font or for a face not of the
// family Cairo.
Font font(double size, bool heavy);

// The card font: with medium false exactly font(size, false); with medium true the Cairo font at 'wght'
// 550, cached per size under "<shortest decimal with a fractional digit>-550" (8 → "8.0-550") for the
// life of the process. Throws NativePDFError::missingCairo.
Font cardFont(double size, bool medium);
std::string cardFontCacheKey(double size);
const std::map<std::string, Font>& cardFontCache();

}  // namespace quorvel::report::NativeReportPDF
