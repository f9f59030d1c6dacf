#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::report {

// The integrity check of the Cairo font file among the application's resources: the right file name, the
// marker ".cairo-pinned-source" beside it pinning the font's source revision and digest, the file's own
// SHA-256 and the family name inside the font. A pure test: it keeps nothing, reads both files anew on
// every call, never throws and reports nothing; each caller turns a refusal into its own failure.
namespace CairoResourceGuard {

// A font file the guard accepted, with the very bytes it read, hashed and found to be Cairo. A caller that
// goes on to draw with the font loads these bytes: the file is read and hashed once, and what is drawn
// with is what was checked, whatever happens to the file afterwards.
struct GuardedFont {
  std::filesystem::path file;
  std::shared_ptr<const std::string> bytes;
};

// The font file the application was built with (its values in web/assets/fonts/.cairo-pinned-source).
inline constexpr std::string_view pinnedSourceRevision = "73d16933c6a0f341c27a69e401da83dcb0d53114";
inline constexpr std::string_view pinnedFontDigest = "667c987182391c91f4e57a2f455b1794fb5e3ee6ca4ef3383e86bb690fa9c964";

bool isValid(const std::filesystem::path& fontFile);

// The same check, keeping the accepted bytes; nothing when the file is refused.
std::optional<GuardedFont> guarded(const std::filesystem::path& fontFile);

// The same check against other pinned values; the test suite uses it to exercise the family-name rule
// with fonts of its own making.
bool isValid(const std::filesystem::path& fontFile, std::string_view sourceRevision, std::string_view fontDigest);

}  // namespace CairoResourceGuard
}  // namespace quorvel::report
