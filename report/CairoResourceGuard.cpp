/*
 * Accepts or refuses a font file through a chain of tests that stops at the first failure: file
 * name, marker tokens, digest of the bytes, face kind, family name. Both isValid overloads and
 * guarded() end in check(); they differ in whether the pinned constants or the caller's values are
 * compared, and isValid drops the bytes. A wrong revision or malformed digest in the marker is
 * refused before the font is read and hashed.
 */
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
  return token.size() == 64 && std::all_of(token.begin(), token.end(),
                                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<GuardedFont> check(const std::filesystem::path& fontFile, std::string_view sourceRevision,
                                 std::string_view fontDigest) {
  try {
    if (fontFile.filename() != kFontFileName) return std::nullopt;

    const std::string marker = platform::readFile(fontFile.parent_path() / kMarkerFileName);
    const auto tokens = platform::splitAtWhiteSpace(marker);
    // At least two tokens must exist before [0] and [1] are indexed; the third has its own size
    // test further down.
    if (!tokens || tokens->size() < 2) return std::nullopt;
    if ((*tokens)[0] != sourceRevision) return std::nullopt;
    if (!isLowerHexDigest((*tokens)[1])) return std::nullopt;

    auto font = std::make_shared<const std::string>(platform::readFile(fontFile));
    const std::string digest = platform::sha256Hex(*font);
    // The font must match the expected digest as well as the marker's, so rewriting the marker to
    // suit a changed font is not enough.
    if (digest != fontDigest) return std::nullopt;
    if (digest != (*tokens)[1]) return std::nullopt;
    if (tokens->size() < 3 || (*tokens)[2] != kFaceKind) return std::nullopt;

    const auto family = platform::fontFamilyName(*font);
    if (!family || !platform::equalsIgnoringCase(*family, kFamily)) return std::nullopt;
    // Moving the pointer hands over the very string that was hashed, without a second read or a
    // copy.
    return GuardedFont{fontFile, std::move(font)};
  } catch (const std::exception&) {
    // Any read failure (missing marker, unreadable font, a folder in place of a file) is a plain "no".
    return std::nullopt;
  }
}

}  // namespace

bool isValid(const std::filesystem::path& fontFile, std::string_view sourceRevision, std::string_view fontDigest) {
  return check(fontFile, sourceRevision, fontDigest).has_value();
}

bool isValid(const std::filesystem::path& fontFile) { return guarded(fontFile).has_value(); }

std::optional<GuardedFont> guarded(const std::filesystem::path& fontFile) {
  return check(fontFile, pinnedSourceRevision, pinnedFontDigest);
}

}  // namespace quorvel::report::CairoResourceGuard
