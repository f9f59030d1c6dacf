#pragma once

// The Cairo font a report is drawn with, at its sizes and weights, and its caches.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/FontFace.h"

namespace quorvel::report::NativeReportPDF {

using Font = platform::TextFont;

// The regular font cache key: size in hundredths of a point (rounded half away from zero) + "-" + 1 for
// heavy or 0 for regular, e.g. 12 pt regular "1200-0", 8.125 pt heavy "813-1".
std::string cairoFontCacheKey(double size, bool heavy);
// The medium card font cache key: "<shortest decimal with a fractional digit>-550" (8 → "8.0-550").
std::string cardFontCacheKey(double size);

// The embedded Cairo font of one render with the faces made from it. The render makes one for its report
// and hands it to every drawing operation; the renderer controls of the PDF self-test are given one the
// same way. Nothing of it is shared between owners, and its faces keep the font alive for as long as
// the object lives. Not thread-safe: one thread draws with it.
class ReportFonts {
 public:
  // Throws NativePDFError::missingCairo without a font. `resourceFolder` is the folder of the
  // application's own resources, where "web/assets/fonts/.cairo-face-mode" is looked for (the render
  // gives the bundle's resource folder); without one the face mode is the variable one.
  ReportFonts(std::shared_ptr<platform::EmbeddedFont> embedded, std::optional<std::filesystem::path> resourceFolder);

  // The fonts of the render: the bytes of a font file the guard accepted, made into the embedded font.
  // Throws NativePDFError::missingCairo when FreeType refuses them, when the family is not Cairo, or when
  // the regular face at 12 pt cannot be had.
  static ReportFonts load(std::shared_ptr<const std::string> bytes,
                          std::optional<std::filesystem::path> resourceFolder);

  ReportFonts(ReportFonts&&) noexcept = default;
  ReportFonts& operator=(ReportFonts&&) noexcept = default;
  ReportFonts(const ReportFonts&) = delete;
  ReportFonts& operator=(const ReportFonts&) = delete;

  // The Cairo font at a size (points) and weight: regular ('wght' 400) or heavy ('wght' 750); with the face
  // mode "static", the font's default instance and its named "Bold" instance (the default instance when it
  // has none). Cached under cairoFontCacheKey; the face-mode file is read anew on every miss. Throws
  // NativePDFError::missingCairo for a face that cannot be made or is not of the family Cairo.
  Font font(double size, bool heavy);

  // The card font: with medium false exactly font(size, false); with medium true the Cairo font at 'wght'
  // 550, cached per size under cardFontCacheKey. Throws NativePDFError::missingCairo.
  Font cardFont(double size, bool medium);

  const platform::EmbeddedFont& embedded() const { return *embedded_; }
  const std::map<std::string, Font>& cairoFontCache() const { return regularCache_; }
  const std::map<std::string, Font>& cardFontCache() const { return cardCache_; }

 private:
  enum class FaceMode { variableAxis, staticFace };
  FaceMode faceMode() const;
  Font makeFace(double size, bool heavy);

  std::shared_ptr<platform::EmbeddedFont> embedded_;  // never null
  std::optional<std::filesystem::path> resourceFolder_;
  std::map<std::string, Font> regularCache_;
  std::map<std::string, Font> cardCache_;
};

}  // namespace quorvel::report::NativeReportPDF
