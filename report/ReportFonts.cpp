// Fonts of the renderer: the embedded Cairo font, its faces by size and weight, and the card font.

#include "report/ReportFonts.h"

#include <charconv>
#include <cmath>

#include "platform/Bundle.h"
#include "platform/FileIO.h"
#include "platform/UnicodeText.h"
#include "report/NativeReportPDF.h"

namespace quorvel::report::NativeReportPDF {

namespace {

constexpr double kRegularWeight = 400;
constexpr double kHeavyWeight = 750;
constexpr double kMediumWeight = 550;
constexpr std::string_view kFamily = "Cairo";

struct FontState {
  std::shared_ptr<platform::EmbeddedFont> embedded;
  std::map<std::string, Font> regularCache;
  std::map<std::string, Font> cardCache;  // never emptied: its faces keep their own font alive
  std::optional<std::filesystem::path> resourceFolder;
  bool resourceFolderSet = false;
};

FontState& state() {
  static FontState fonts;
  return fonts;
}

enum class FaceMode { variableAxis, staticFace };

// Read anew on every cache miss: "static" exactly (after trimming white space) selects the static face.
FaceMode faceMode() {
  const FontState& fonts = state();
  const std::optional<std::filesystem::path> folder =
      fonts.resourceFolderSet ? fonts.resourceFolder : platform::bundleResourceFolder();
  if (!folder) return FaceMode::variableAxis;
  try {
    const std::string content = platform::readFile(*folder / "web/assets/fonts/.cairo-face-mode");
    const auto tokens = platform::splitAtWhiteSpace(content);
    // Trimmed content equal to "static": exactly one token, and it is the word.
    if (tokens && tokens->size() == 1 && (*tokens)[0] == "static") return FaceMode::staticFace;
  } catch (const std::exception&) {
    // Missing or unreadable: the variable face mode.
  }
  return FaceMode::variableAxis;
}

bool isCairo(const Font& font) { return platform::equalsIgnoringCase(font.face->familyName(), kFamily); }

Font makeFace(double size, bool heavy) {
  platform::EmbeddedFont& embedded = *state().embedded;
  if (faceMode() == FaceMode::staticFace) {
    const Font base{embedded.defaultFace(), size};
    if (!heavy) return base;
    const auto bold = embedded.namedInstance("Bold");
    if (bold && platform::equalsIgnoringCase(bold->familyName(), kFamily)) return {bold, size};
    return base;
  }
  return {embedded.weightedFace(heavy ? kHeavyWeight : kRegularWeight), size};
}

}  // namespace

const std::shared_ptr<platform::EmbeddedFont>& embeddedCairo() { return state().embedded; }

void setEmbeddedCairo(std::shared_ptr<platform::EmbeddedFont> font) {
  state().embedded = std::move(font);
  state().regularCache.clear();
}

void setResourceFolder(std::optional<std::filesystem::path> folder) {
  state().resourceFolder = std::move(folder);
  state().resourceFolderSet = true;
}

std::string cairoFontCacheKey(double size, bool heavy) {
  return std::to_string(std::llround(size * 100)) + (heavy ? "-1" : "-0");
}

const std::map<std::string, Font>& cairoFontCache() { return state().regularCache; }

Font font(double size, bool heavy) {
  FontState& fonts = state();
  if (!fonts.embedded) throw NativePDFError::missingCairo();
  const std::string key = cairoFontCacheKey(size, heavy);
  if (const auto cached = fonts.regularCache.find(key); cached != fonts.regularCache.end()) return cached->second;
  Font face;
  try {
    face = makeFace(size, heavy);
  } catch (const platform::FontError&) {
    throw NativePDFError::missingCairo();
  }
  if (!isCairo(face)) throw NativePDFError::missingCairo();
  fonts.regularCache.emplace(key, face);
  return face;
}

std::string cardFontCacheKey(double size) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, size);
  std::string key(digits, result.ptr);
  if (key.find_first_of(".en") == std::string::npos) key += ".0";
  return key + "-550";
}

const std::map<std::string, Font>& cardFontCache() { return state().cardCache; }

Font cardFont(double size, bool medium) {
  if (!medium) return font(size, false);
  FontState& fonts = state();
  // Without an embedded font every text operation fails, cached medium faces notwithstanding.
  if (!fonts.embedded) throw NativePDFError::missingCairo();
  const std::string key = cardFontCacheKey(size);
  if (const auto cached = fonts.cardCache.find(key); cached != fonts.cardCache.end()) return cached->second;
  font(size, false);  // the regular font must be obtainable first; its failures pass on
  Font medium550;
  try {
    medium550 = {fonts.embedded->weightedFace(kMediumWeight), size};
  } catch (const platform::FontError&) {
    throw NativePDFError::missingCairo();
  }
  if (!isCairo(medium550)) throw NativePDFError::missingCairo();
  fonts.cardCache.emplace(key, medium550);
  return medium550;
}

}  // namespace quorvel::report::NativeReportPDF
