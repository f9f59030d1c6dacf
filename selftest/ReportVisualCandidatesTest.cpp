/*
 * Runs the candidate functions on small PDFs made by writePdf() and on hand-made records, and
 * compares file names, sizes, pixels, digests and manifest content with expected values. Tests
 * that touch files each work in a TempDir of their own, so none depends on what another wrote.
 * Refusals go through expectInvalidOutput(), which checks the kind of error, and the tests then
 * look at what is left on disk. Expected sizes follow from two pixels per point.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <nlohmann/json.hpp>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/PdfSurface.h"
#include "platform/RasterImage.h"
#include "report/NativePDFError.h"
#include "selftest/ReportVisualCandidates.h"
#include "tests/support/TestSupport.h"

namespace quorvel::selftest {
namespace {

namespace fs = std::filesystem;
using report::NativePDFError;
using test::TempDir;

struct PageShape {
  double width, height;  // points
};

// A PDF whose pages each carry a filled black square at (10, 10) of 20 × 20 points (from the top left);
// the title goes into a comment after the file's end, which readers skip, so two titles give different
// files with the same pixels.
void writePdf(const fs::path& file, const std::vector<PageShape>& pages, const char* title = "a") {
  // The surface opens with its first page already begun, so nextPage() is called from the second
  // page on. The list must hold at least one page.
  platform::PdfSurface pdf(file, pages[0].width, pages[0].height);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) pdf.nextPage(pages[i].width, pages[i].height);
    // The surface counts y upwards from the bottom edge: on a page 50 points high the square spans
    // y 20 to 40, which is 10 to 30 points from the top.
    pdf.context().fillRect({10, pages[i].height - 30, 20, 20}, {0, 0, 0, 1});
  }
  pdf.finish();
  // Appended after finish(), when the PDF is complete; the temporary stream closes at the end of
  // the statement, so the file can be read straight away.
  std::ofstream(file, std::ios::app) << "% " << title << "\n";
}

// Fails the test when the action returns normally or throws a NativePDFError of another kind. An
// exception of any other type is not caught here and fails the test through the framework.
void expectInvalidOutput(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::invalidOutput);
  }
}

TEST(ReportVisualCandidates, CandidateIds) {
  // The 80 letters here and the 81 below sit on either side of the length limit.
  for (const std::string& id : std::vector<std::string>{"a", "daily-1", "0", "---", std::string(80, 'z')}) {
    EXPECT_TRUE(ReportVisualCandidates::isCandidateId(id)) << id;
  }
  // The id with a NUL is built with its length, 3, since a plain literal would end after "a". The
  // id ending in a line break guards against a match that tolerates one at the end, as "$" does in
  // some regex engines.
  for (const std::string& id : std::vector<std::string>{"", std::string(81, 'z'), "Daily", "daily_1", "daily.1",
                                                        "daily 1", "é", std::string("a\0b", 3), "a/b", "a\n"}) {
    EXPECT_FALSE(ReportVisualCandidates::isCandidateId(id)) << id;
  }
}

TEST(ReportVisualCandidates, BitmapSidesAreTwiceThePointsRoundedHalfAway) {
  // 595.28 doubles to 1190.56 and rounds to 1191.
  EXPECT_EQ(ReportVisualCandidates::bitmapSide(595.28), 1191);
  EXPECT_EQ(ReportVisualCandidates::bitmapSide(841.89), 1684);
  EXPECT_EQ(ReportVisualCandidates::bitmapSide(10.25), 21);  // 20.5 rounds up
  // 3999.48 rounds down to the largest side accepted, while 3999.5 on the next line rounds up to
  // the first one refused.
  EXPECT_EQ(ReportVisualCandidates::bitmapSide(1999.74), 3999);
  EXPECT_EQ(ReportVisualCandidates::bitmapSide(1999.75), 4000);
}

TEST(ReportVisualCandidates, RefusedIdOrPdfMakesNothing) {
  TempDir dir;
  writePdf(dir / "ok.pdf", {{100, 50}});
  test::writeText(dir / "broken.pdf", "%PDF-1.4 not really");
  const fs::path folder = dir / "deep" / "Visual";
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "ok.pdf", "Upper", folder); });
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "ok.pdf", "", folder); });
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "broken.pdf", "ok", folder); });
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "absent.pdf", "ok", folder); });
  // Looks at the parent and not only at the target, because creating the folder would have made
  // "deep" as well.
  EXPECT_FALSE(fs::exists(dir / "deep"));
}

TEST(ReportVisualCandidates, PagesBecomeWhiteBackedPngsAtTwiceTheirSize) {
  TempDir dir;
  // The second and third pages are the same sheet upright and sideways, so swapped width and
  // height, or a size carried over from the page before, would show.
  writePdf(dir / "doc.pdf", {{100, 50}, {595.28, 841.89}, {841.89, 595.28}});
  const fs::path folder = dir / "made" / "Visual";
  const auto records = ReportVisualCandidates::pages(dir / "doc.pdf", "daily-1", folder);
  // owner_all is mode 0700; the parent made along the way must have it too.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir / "made").permissions(), fs::perms::owner_all);
  // An assertion that stops the test, since the loop indexes sizes and later lines use records[0].
  ASSERT_EQ(records.size(), 3u);
  const std::vector<std::pair<int, int>> sizes = {{200, 100}, {1191, 1684}, {1684, 1191}};
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& record = records[i];
    EXPECT_EQ(record.id, "daily-1:" + std::to_string(i + 1));
    EXPECT_EQ(record.file, "daily-1-page-" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(std::pair(record.width, record.height), sizes[i]);
    EXPECT_EQ(record.pngSHA256, platform::sha256Hex(platform::readFile(folder / record.file)));
    // SHA-256 yields 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(record.pixelSHA256.size(), 64u);
  }

  // The first page: opaque white everywhere but the square, which lies at (20…60, 20…60) pixels from the
  // top left; the pixel digest covers width × height × 4 bytes of blue, green, red, alpha.
  const auto image = platform::RasterImage::read(folder / "daily-1-page-1.png");
  const std::string pixels = image.pixelBytes();
  auto pixel = [&](int x, int y) {
    // Copies four bytes at row y, column x; 200 is the first page's width in pixels. On a
    // little-endian machine blue, green, red, alpha reads as 0xAARRGGBB, so opaque black is
    // 0xFF000000. memcpy avoids reading through a misaligned pointer.
    std::uint32_t value = 0;
    std::memcpy(&value, pixels.data() + (static_cast<std::size_t>(y) * 200 + x) * 4, 4);
    return value;
  };
  EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(199, 99), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(40, 40), 0xFF000000u);
  // The square fills columns 20 to 59 at this row, so 19 and 61 must still be white.
  EXPECT_EQ(pixel(19, 40), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(61, 40), 0xFFFFFFFFu);
  // The record's digest was taken before the PNG was written, so equality shows that encoding and
  // reading back change no pixel byte.
  EXPECT_EQ(records[0].pixelSHA256, platform::sha256Hex(pixels));
}

TEST(ReportVisualCandidates, SamePixelsGiveTheSamePixelDigest) {
  TempDir dir;
  writePdf(dir / "a.pdf", {{120, 80}}, "first");
  writePdf(dir / "b.pdf", {{120, 80}}, "second title");
  // Without differing input files, equal pixel digests would prove nothing.
  ASSERT_NE(test::readText(dir / "a.pdf"), test::readText(dir / "b.pdf"));
  // Different ids keep the two PNG files apart in the shared folder.
  const auto a = ReportVisualCandidates::pages(dir / "a.pdf", "a", dir / "Visual");
  const auto b = ReportVisualCandidates::pages(dir / "b.pdf", "b", dir / "Visual");
  EXPECT_EQ(a[0].pixelSHA256, b[0].pixelSHA256);
}

TEST(ReportVisualCandidates, OversizedPageIsRefusedAndEarlierPagesStay) {
  TempDir dir;
  // The widths come to 200, 3999 and 4000 pixels, so the refusal falls on the third page after two
  // files have been written.
  writePdf(dir / "doc.pdf", {{100, 100}, {1999.74, 100}, {1999.75, 100}});
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "doc.pdf", "wide", dir / "Visual"); });
  EXPECT_TRUE(fs::exists(dir / "Visual/wide-page-1.png"));
  EXPECT_EQ(platform::RasterImage::read(dir / "Visual/wide-page-2.png").width(), 3999);
  EXPECT_FALSE(fs::exists(dir / "Visual/wide-page-3.png"));

  // The same limit on the height: 2000 points give 4000 pixels.
  writePdf(dir / "tall.pdf", {{100, 2000}});
  expectInvalidOutput([&] { ReportVisualCandidates::pages(dir / "tall.pdf", "tall", dir / "Visual"); });
}

TEST(ReportVisualCandidates, ScopeCarriesMajorMinorAndPatchOnly) {
  // Besides real release names, the cases cover a missing patch number, text straight after a
  // number, leading zeros, a fourth number that is dropped and an empty release.
  const std::pair<const char*, const char*> cases[] = {
      {"6.18.44-fc-v2633", "x86_64-linux-6.18.44-2x"},
      {"6.1.0-18-amd64", "x86_64-linux-6.1.0-2x"},
      {"5.15", "x86_64-linux-5.15.0-2x"},
      {"6.2-rc1", "x86_64-linux-6.2.0-2x"},
      {"4.19.0+", "x86_64-linux-4.19.0-2x"},
      {"6.08.010", "x86_64-linux-6.8.10-2x"},
      {"6.1.2.3", "x86_64-linux-6.1.2-2x"},
      {"", "x86_64-linux-0.0.0-2x"},
  };
  for (const auto& [release, expected] : cases)
    EXPECT_EQ(ReportVisualCandidates::scopeFor("x86_64", release), expected) << release;
}

TEST(ReportVisualCandidates, ManifestListsRecordsInOrderAndPrintsItsLine) {
  TempDir dir;
  test::writeText(dir / "font.ttf", "font bytes");
  fs::create_directory(dir / "Visual");
  // The PNG files named here do not exist, as manifest() only copies the records. "b" is passed
  // before "a", so sorting by id would be noticed.
  ReportVisualCandidates::PageRecord second{"b:1", "b-page-1.png", 3, 4, std::string(64, 'b'), std::string(64, 'c')};
  ReportVisualCandidates::PageRecord first{"a:1", "a-page-1.png", 1, 2, std::string(64, 'd'), std::string(64, 'e')};

  testing::internal::CaptureStdout();
  ReportVisualCandidates::manifest({second, first}, dir / "font.ttf", dir / "Visual");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PDF_VISUAL_CANDIDATES_OK pages=2\n");
  const auto manifest = nlohmann::json::parse(test::readText(dir / "Visual/visual-manifest.json"));
  EXPECT_EQ(manifest["fontSHA256"], platform::sha256Hex("font bytes"));
  // The value depends on the running kernel, so it is compared with scope() and then only its
  // shape is matched.
  EXPECT_EQ(manifest["scope"], ReportVisualCandidates::scope());
  EXPECT_TRUE(std::regex_match(manifest["scope"].get<std::string>(), std::regex(R"([^-]+-linux-\d+\.\d+\.\d+-2x)")))
      << manifest["scope"];
  EXPECT_EQ(manifest["pages"][0]["id"], "b:1");
  EXPECT_EQ(manifest["pages"][1], (nlohmann::json{{"id", "a:1"},
                                                  {"file", "a-page-1.png"},
                                                  {"width", 1},
                                                  {"height", 2},
                                                  {"pixelSHA256", std::string(64, 'd')},
                                                  {"pngSHA256", std::string(64, 'e')}}));
  // Only the manifest: the atomic write leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Visual"), fs::directory_iterator()), 1);

  testing::internal::CaptureStdout();
  // Written over the first manifest in the same folder; an empty list has to come out as [] and
  // not as null.
  ReportVisualCandidates::manifest({}, dir / "font.ttf", dir / "Visual");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PDF_VISUAL_CANDIDATES_OK pages=0\n");
  EXPECT_EQ(nlohmann::json::parse(test::readText(dir / "Visual/visual-manifest.json"))["pages"],
            nlohmann::json::array());

  // An unreadable font file passes its error through, and no line is printed.
  testing::internal::CaptureStdout();
  EXPECT_THROW(ReportVisualCandidates::manifest({}, dir / "absent.ttf", dir / "Visual"), std::system_error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace quorvel::selftest
