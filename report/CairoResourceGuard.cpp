#include "report/CairoResourceGuard.h"

#include <algorithm>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/FontFamily.h"
#include "platform/UnicodeText.h"

namespace quorvel::report::CairoResourceGuard {

namespace {

constexpr std::string_view kFontFileName = "Cairo-Variable.ttf";
constexpr std::string_view kMarkerFileName = ".cairo-pinned-source";
constexpr std::string_view kFamily = "Cairo";
constexpr std::string_view kFaceKind = "variable";

bool isLowerHexDigest(std::string_view token) {
  return token.size() == 64 &&
         std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool isValid(const std::filesystem::path& fontFile, std::string_view sourceRevision, std::string_view fontDigest) {
  try {
    if (fontFile.filename() != kFontFileName) return false;

    const std::string marker = platform::readFile(fontFile.parent_path() / kMarkerFileName);
    const auto tokens = platform::splitAtWhiteSpace(marker);
    if (!tokens || tokens->size() < 2) return false;
    if ((*tokens)[0] != sourceRevision) return false;
    if (!isLowerHexDigest((*tokens)[1])) return false;

    const std::string font = platform::readFile(fontFile);
    const std::string digest = platform::sha256Hex(font);
    if (digest != fontDigest) return false;
    if (digest != (*tokens)[1]) return false;
    if (tokens->size() < 3 || (*tokens)[2] != kFaceKind) return false;

    const auto family = platform::fontFamilyName(font);
    return family && platform::equalsIgnoringCase(*family, kFamily);
  } catch (const std::exception&) {
    // Any read failure (missing marker, unreadable font, a folder in place of a file) is a plain "no".
    return false;
  }
}

bool isValid(const std::filesystem::path& fontFile) { return isValid(fontFile, pinnedSourceRevision, pinnedFontDigest); }

}  // namespace quorvel::report::CairoResourceGuard
