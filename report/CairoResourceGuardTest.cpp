#include "report/CairoResourceGuard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Digest.h"
#include "tests/support/TestSupport.h"

namespace quorvel::report {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempDir;
using test::writeText;

const std::string kRevision(CairoResourceGuard::pinnedSourceRevision);
const std::string kDigest(CairoResourceGuard::pinnedFontDigest);

std::string shippedFont() { return readText(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"); }

// Rewrites every "Cairo" in the font's name table (UTF-16BE and single-byte records) with a same-length
// replacement; FreeType does not check table checksums, so the result still opens as a font.
std::string withFamilyName(std::string font, const std::string& replacement) {
  auto be16 = [&](size_t at) { return (static_cast<uint8_t>(font[at]) << 8) | static_cast<uint8_t>(font[at + 1]); };
  auto be32 = [&](size_t at) { return (static_cast<uint32_t>(be16(at)) << 16) | be16(at + 2); };
  const size_t tables = be16(4);
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "name") != 0) continue;
    const size_t offset = be32(record + 8), length = be32(record + 12);
    std::string wide, wideReplacement;
    for (char c : std::string("Cairo")) wide += std::string(1, '\0') + c;
    for (char c : replacement) wideReplacement += std::string(1, '\0') + c;
    for (auto [from, to] : {std::pair{wide, wideReplacement}, std::pair{std::string("Cairo"), replacement}}) {
      for (size_t at = font.find(from, offset); at != std::string::npos && at + from.size() <= offset + length;
           at = font.find(from, at + 1)) {
        font.replace(at, from.size(), to);
      }
    }
  }
  return font;
}

struct Fixture {
  TempDir dir;
  fs::path font() const { return dir / "Cairo-Variable.ttf"; }
  void write(const std::string& fontBytes, const std::string& marker) const {
    writeText(font(), fontBytes);
    writeText(dir / ".cairo-pinned-source", marker);
  }
};

TEST(CairoResourceGuard, MarkerRules) {
  const std::string font = shippedFont();
  struct Case {
    const char* name;
    std::string marker;
    bool expected;
  };
  const Case cases[] = {
      {"one line", kRevision + " " + kDigest + " variable", true},
      {"tokens on separate lines with CRLF and trailing breaks", kRevision + "\r\n" + kDigest + "\r\nvariable\r\n\r\n",
       true},
      {"further tokens ignored", "\t" + kRevision + "\n" + kDigest + "\nvariable extra tokens\n", true},
      {"Unicode white space separates", kRevision + "\u2028" + kDigest + "\u00A0variable", true},
      {"digest in upper case", kRevision + " 667C987182391C91F4E57A2F455B1794FB5E3EE6CA4EF3383E86BB690FA9C964 variable",
       false},
      {"only two tokens", kRevision + " " + kDigest, false},
      {"capitalised face kind", kRevision + " " + kDigest + " Variable", false},
      {"static face kind", kRevision + " " + kDigest + " static", false},
      {"other revision", std::string(40, 'a') + " " + kDigest + " variable", false},
      {"revision only", kRevision, false},
      {"empty", "", false},
      {"short digest", kRevision + " " + kDigest.substr(1) + " variable", false},
      {"not UTF-8", kRevision + " " + kDigest + " variable \xff", false},
      {"byte-order mark glued to the revision", "\xEF\xBB\xBF" + kRevision + " " + kDigest + " variable", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.write(font, c.marker);
    EXPECT_EQ(CairoResourceGuard::isValid(f.font()), c.expected) << c.name;
  }
}

TEST(CairoResourceGuard, FileRules) {
  const std::string font = shippedFont();
  const std::string marker = kRevision + "\n" + kDigest + "\nvariable\n";
  {
    Fixture f;
    f.write(font, marker);
    EXPECT_TRUE(CairoResourceGuard::isValid(f.font()));
    // The same bytes under another name, also in other letter case, are refused.
    fs::copy_file(f.font(), f.dir / "cairo-variable.ttf");
    fs::copy_file(f.font(), f.dir / "Cairo.ttf");
    EXPECT_FALSE(CairoResourceGuard::isValid(f.dir / "cairo-variable.ttf"));
    EXPECT_FALSE(CairoResourceGuard::isValid(f.dir / "Cairo.ttf"));
    // A missing marker.
    fs::remove(f.dir / ".cairo-pinned-source");
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font()));
  }
  {
    // One byte changed: refused with the pinned marker, and also with a marker naming the changed file's
    // own digest, which is well-formed but not the pinned one.
    std::string changed = font;
    changed[changed.size() / 2] ^= 0x01;
    Fixture f;
    f.write(changed, marker);
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font()));
    f.write(changed, kRevision + " " + platform::sha256Hex(changed) + " variable");
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font()));
  }
  {
    Fixture f;
    f.write("", marker);
    fs::remove(f.font());
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font()));  // no font file at all
    fs::create_directory(f.font());
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font()));  // a folder in the font's place
  }
}

// The family-name rule, with fonts whose name table the test rewrote and pins that match them.
TEST(CairoResourceGuard, FamilyNameRule) {
  const std::string font = shippedFont();
  struct Case {
    const char* name;
    std::string bytes;
    bool expected;
  };
  const Case cases[] = {
      {"family in capitals", withFamilyName(font, "CAIRO"), true},
      {"another family", withFamilyName(font, "Kairo"), false},
      {"not a font", std::string(4096, 'x'), false},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.bytes, font) << c.name;
    Fixture f;
    const std::string digest = platform::sha256Hex(c.bytes);
    f.write(c.bytes, kRevision + " " + digest + " variable");
    EXPECT_EQ(CairoResourceGuard::isValid(f.font(), kRevision, digest), c.expected) << c.name;
    // With the application's own pins the rewritten font is refused by its digest alone.
    EXPECT_FALSE(CairoResourceGuard::isValid(f.font())) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::report
