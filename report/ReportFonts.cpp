// Fonts of the renderer: the embedded Cairo font, its faces by size and weight, and the card font.

#include "report/ReportFonts.h"

#include <charconv>
#include <cmath>

#include "platform/FileIO.h"
#include "platform/UnicodeText.h"
#include "report/NativePDFError.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr double kRegularWeight = 400;
constexpr double kHeavyWeight = 750;
constexpr double kMediumWeight = 550;
constexpr std::string_view kFamily = "Cairo";

bool isCairo(const Font& font) { return platform::equalsIgnoringCase(font.face->familyName(), kFamily); }

}  // namespace

// Sizes that round to the same hundredth share one entry, and the first size asked for decides the
// cached Font: 12.004 gives llround(1200.4) = 1200, so after a request for 12 it gets the 12 pt
// font.
std::string cairoFontCacheKey(double size, bool heavy) {
  return std::to_string(std::llround(size * 100)) + (heavy ? "-1" : "-0");
}

std::string cardFontCacheKey(double size) {
  char digits[64];
  // Without a precision argument to_chars writes the shortest digits that read back as the same
  // double, which fit easily in 64 characters. It adds no terminating zero, so the key is cut at
  // result.ptr.
  const auto result = std::to_chars(digits, digits + sizeof digits, size);
  std::string key(digits, result.ptr);
  // A whole number such as 8 comes out as "8" and becomes "8.0". Text with an exponent, and "inf"
  // or "nan", is left as it is.
  if (key.find_first_of(".en") == std::string::npos) key += ".0";
  return key + "-550";
}

ReportFonts::ReportFonts(std::shared_ptr<platform::EmbeddedFont> embedded,
                         std::optional<std::filesystem::path> resourceFolder)
    : embedded_(std::move(embedded)), resourceFolder_(std::move(resourceFolder)) {
  // Tests the member, because the parameter has already been moved from.
  if (!embedded_) throw NativePDFError::missingCairo();
}

ReportFonts ReportFonts::load(std::shared_ptr<const std::string> bytes,
                              std::optional<std::filesystem::path> resourceFolder) {
  std::shared_ptr<platform::EmbeddedFont> embedded;
  try {
    embedded = platform::EmbeddedFont::fromBytes(std::move(bytes));
  } catch (const std::exception&) {
    throw NativePDFError::missingCairo();
  }
  if (!platform::equalsIgnoringCase(embedded->familyName(), kFamily)) throw NativePDFError::missingCairo();
  ReportFonts fonts(std::move(embedded), std::move(resourceFolder));
  // Makes the first face now, so that a font that cannot give one fails here and not in the middle
  // of drawing. The entry "1200-0" stays in the cache that is returned.
  fonts.font(12, false);
  return fonts;
}

// Read anew on every cache miss: "static" exactly (after trimming white space) selects the static face.
ReportFonts::FaceMode ReportFonts::faceMode() const {
  if (!resourceFolder_) return FaceMode::variableAxis;
  try {
    const std::string content = platform::readFile(*resourceFolder_ / "web/assets/fonts/.cairo-face-mode");
    const auto tokens = platform::splitAtWhiteSpace(content);
    // Trimmed content equal to "static": exactly one token, and it is the word.
    if (tokens && tokens->size() == 1 && (*tokens)[0] == "static") return FaceMode::staticFace;
  } catch (const std::exception&) {
    // Missing or unreadable: the variable face mode.
  }
  return FaceMode::variableAxis;
}

Font ReportFonts::makeFace(double size, bool heavy) {
  // The mode is asked for only when a face is made, so faces already cached keep the mode they
  // were made in.
  if (faceMode() == FaceMode::staticFace) {
    const Font base{embedded_->defaultFace(), size};
    if (!heavy) return base;
    const auto bold = embedded_->namedInstance("Bold");
    // A bold instance of another family is passed over for the default face, so a heavy request in
    // static mode can return the regular weight without an error.
    if (bold && platform::equalsIgnoringCase(bold->familyName(), kFamily)) return {bold, size};
    return base;
  }
  return {embedded_->weightedFace(heavy ? kHeavyWeight : kRegularWeight), size};
}

Font ReportFonts::font(double size, bool heavy) {
  const std::string key = cairoFontCacheKey(size, heavy);
  if (const auto cached = regularCache_.find(key); cached != regularCache_.end()) return cached->second;
  Font face;
  try {
    face = makeFace(size, heavy);
  } catch (const platform::FontError&) {
    throw NativePDFError::missingCairo();
  }
  // Checked before the face is stored, so the cache holds only Cairo faces. A failure leaves no
  // entry, and the next call tries again.
  if (!isCairo(face)) throw NativePDFError::missingCairo();
  regularCache_.emplace(key, face);
  return face;
}

Font ReportFonts::cardFont(double size, bool medium) {
  if (!medium) return font(size, false);
  const std::string key = cardFontCacheKey(size);
  if (const auto cached = cardCache_.find(key); cached != cardCache_.end()) return cached->second;
  font(size, false);  // the regular font must be obtainable first; its failures pass on
  Font medium550;
  try {
    // Weight 550 comes from the weight axis in both face modes; the mode file affects only the
    // regular font made above.
    medium550 = {embedded_->weightedFace(kMediumWeight), size};
  } catch (const platform::FontError&) {
    throw NativePDFError::missingCairo();
  }
  if (!isCairo(medium550)) throw NativePDFError::missingCairo();
  cardCache_.emplace(key, medium550);
  return medium550;
}

}  // namespace quorvel::report::NativeReportPDF
