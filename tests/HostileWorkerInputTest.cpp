// The PDF worker under hostile input, as a child process on files of our own making: images that announce
// huge sizes or are cut short, request files that are no regular file or far too large, texts far longer
// than any page, a folder it may not write, a disk without inodes and a termination signal right after the
// final move. Each run is held to a memory bound measured from outside (peak resident size).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>

#include "platform/Bitmap.h"
#include "platform/ChildProcess.h"
#include "platform/DrawingContext.h"
#include "platform/ImageEncoding.h"
#include "platform/RasterImage.h"
#include "report/TextBounds.h"
#include "tests/fixtures/reports/DailyLandscapeReport.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

const std::string kBadLogo = "PDF_ERROR_CODE:resources\nPDF_WORKER_ERROR: تعذر قراءة شعار الوزارة\n";
const std::string kInvalidDocument = "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إعداد مستند PDF\n";
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QUORVEL_ADDRESS_SANITIZER
// AddressSanitizer's shadow memory and quarantine roughly quadruple a run's peak; the bound still tells a
// bounded run from a bomb of several gigabytes.
constexpr long kMemoryBoundKiB = 1024 * 1024;
#else
constexpr long kMemoryBoundKiB = 250 * 1024;  // a normal run peaks near 60 MiB
#endif

fs::path shippedFont() { return test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"; }
fs::path shippedLogo() { return test::builtWebFolder() / "assets/ministry-mark.png"; }

void appendChunk(std::string& png, std::string_view type, std::string_view data) {
  const auto be32 = [&](uLong value) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((value >> shift) & 0xFF));
  };
  be32(data.size());
  const std::string typed = std::string(type) + std::string(data);
  png += typed;
  be32(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
}

// A black RGB PNG of the size, its rows compressed as they are made (a 12000 × 12000 picture is about
// 420 KB on disk and 432 MB decoded). With `storedRows` below the height, the image data ends early while
// every chunk is whole: a header announcing a huge picture in a small file.
std::string blackPng(std::uint32_t width, std::uint32_t height, std::uint32_t storedRows = UINT32_MAX) {
  storedRows = std::min(storedRows, height);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  appendChunk(png, "IHDR", header);
  z_stream stream{};
  deflateInit(&stream, 9);
  const std::string row(1 + 3 * static_cast<std::size_t>(width), '\0');
  std::string compressed;
  std::vector<unsigned char> out(1 << 16);
  for (std::uint32_t y = 0; y < storedRows; ++y) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == storedRows ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      compressed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", "");
  return png;
}

// The images a PDF places, as `pdfimages -list` gives them: one line per placed image or mask, whose
// object number tells one embedding from another.
struct PlacedImages {
  std::size_t placed = 0;         // images (masks not counted) placed on all pages
  std::set<std::string> objects;  // their object numbers
  std::set<std::string> widths;   // their pixel widths
  std::string list;
};

PlacedImages placedImages(const std::string& file) {
  const auto listed = platform::runChild({"/usr/bin/pdfimages", "-list", file});
  EXPECT_TRUE(listed.succeeded()) << listed.standardError;
  PlacedImages images;
  images.list = listed.standardOutput;
  for (const std::string& line : platform::outputLines(listed.standardOutput)) {
    std::istringstream fields(line);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object;
    if (type != "image") continue;
    ++images.placed;
    images.objects.insert(object);
    images.widths.insert(width);
  }
  return images;
}

// The picture in the file laid over white and re-encoded as a baseline JPEG.
std::string jpegOf(const fs::path& file) {
  const auto image = platform::RasterImage::read(file);
  platform::Bitmap bitmap(image.width(), image.height());
  bitmap.context().drawImage(image, {0, 0, static_cast<double>(image.width()), static_cast<double>(image.height())},
                             true);
  return platform::encodeJpeg(bitmap, 90);
}

json dailyRequest(int pages) {
  json object = {{"title", "تقرير يومي"},
                 {"subtitle", "اختبار"},
                 {"kind", "daily"},
                 {"orientation", "portrait"},
                 {"pages", json::array()}};
  for (int i = 0; i < pages; ++i) {
    object["pages"].push_back(
        {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", {{"1", "موظف 1", "حاضر"}, {"2", "موظف 2", "حاضر"}}}});
  }
  return object;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

struct WorkerRun {
  platform::ChildResult result;
  long peakKiB = 0;
};

class HostileWorkerInput : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(out_); }

  // The worker on the request file, its peak resident size taken by time(1).
  WorkerRun work(const fs::path& request, const fs::path& logo = shippedLogo(), std::vector<std::string> prefix = {},
                 std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
    const fs::path peak = dir_ / "peak.txt";
    std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", peak.string()};
    argv.insert(argv.end(), prefix.begin(), prefix.end());
    for (const std::string& part : {test::builtExecutable().string(), std::string("--pdf-worker"), request.string(),
                                    shippedFont().string(), logo.string(), out_.string()}) {
      argv.push_back(part);
    }
    platform::ChildOptions options;
    options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    for (auto& variable : environment) options.environment.push_back(std::move(variable));
    options.limits.limit = test::kWorkCeiling;  // a run that hangs; the bounds below are not timed
    WorkerRun run{platform::runChild(argv, options)};
    // time(1) adds a line of its own to standard error when the command did not end with status 0.
    const std::string marker = "Command ";
    if (const auto at = run.result.standardError.find(marker); at != std::string::npos) {
      run.result.standardError.erase(at);
    }
    std::ifstream in(peak);
    std::string line, last;
    while (std::getline(in, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) last = line;
    }
    run.peakKiB = last.empty() ? 0 : std::stol(last);
    return run;
  }
  WorkerRun work(const json& request, const fs::path& logo = shippedLogo()) {
    test::writeText(request_, request.dump());
    return work(request_, logo);
  }
  // The worker with every text it measures held to the longest a table cell may be: a longer one ends it
  // with "TEXT_MEASURED_WHOLE length=<n>" on standard error.
  WorkerRun workMeasuringBoundedTexts(const json& request) {
    test::writeText(request_, request.dump());
    return work(request_, shippedLogo(), {},
                {{"LD_PRELOAD", QUORVEL_MEASURE_BOUND},
                 {"QUORVEL_LONGEST_MEASURED_TEXT", std::to_string(report::NativeReportPDF::kMaxBlockTextBytes)}});
  }

  TempDir dir_;
  fs::path request_ = dir_ / ".pdf-request.json";
  fs::path out_ = dir_ / "staging";
};

// Logos that are no usable picture: each refused as a resource failure, with no file and no large memory.
TEST_F(HostileWorkerInput, LogosThatAreNoUsablePictureAreRefusedCheaply) {
  const std::string logo = test::readText(shippedLogo());
  const fs::path huge = dir_ / "huge.png", cut = dir_ / "cut.png", hugeHeader = dir_ / "header.png";
  test::writeText(huge, blackPng(12000, 12000));
  test::writeText(cut, logo.substr(0, logo.size() / 2));
  test::writeText(hugeHeader, blackPng(60000, 60000, 4));
  struct Case {
    std::string name;
    fs::path logo;
  };
  const fs::path rowsMissing = dir_ / "rows.png", jpeg = dir_ / "logo.jpg", cutJpeg = dir_ / "cut.jpg";
  test::writeText(rowsMissing, blackPng(400, 400, 200));  // every chunk whole, half the rows
  const std::string jpegBytes = jpegOf(shippedLogo());
  test::writeText(jpeg, jpegBytes);
  test::writeText(cutJpeg, jpegBytes.substr(0, jpegBytes.size() * 2 / 3));
  // A whole JPEG is a usable logo.
  const WorkerRun whole = work(dailyRequest(1), jpeg);
  EXPECT_EQ(whole.result.exitStatus, 0) << whole.result.standardError;
  for (const auto& entry : fs::directory_iterator(out_)) fs::remove(entry.path());

  for (const Case& c : std::vector<Case>{{"12000 × 12000 pixels", huge},
                                         {"60000 × 60000 in a header of a small file", hugeHeader},
                                         {"cut to half its bytes", cut},
                                         {"image data ending after half the rows", rowsMissing},
                                         {"a JPEG cut short", cutJpeg},
                                         {"a device without end", "/dev/zero"},
                                         {"a folder", dir_.path()}}) {
    const WorkerRun run = work(dailyRequest(1), c.logo);
    EXPECT_EQ(run.result.standardError, kBadLogo) << c.name;
    EXPECT_EQ(run.result.exitStatus, 3) << c.name;
    EXPECT_LT(run.peakKiB, kMemoryBoundKiB) << c.name;
    EXPECT_TRUE(entriesOf(out_).empty()) << c.name;
  }
}

// Approval images beside the staging folder: a picture cut short or too large counts as none, a good one
// is drawn; each image is embedded once however many pages show it.
TEST_F(HostileWorkerInput, ApprovalImagesCountOnlyWhenWholeAndAreEmbeddedOnce) {
  const fs::path approvals = dir_ / "Approvals";
  fs::create_directory(approvals);
  const std::string logo = test::readText(shippedLogo());
  test::writeText(approvals / "stamp.png", logo.substr(0, logo.size() * 3 / 4));
  test::writeText(approvals / "attendance.png", blackPng(12000, 12000));
  fs::copy_file(shippedLogo(), approvals / "manager.png");
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(logo[at]) << 24) | (static_cast<unsigned char>(logo[at + 1]) << 16) |
           (static_cast<unsigned char>(logo[at + 2]) << 8) | static_cast<unsigned char>(logo[at + 3]);
  };
  const std::string logoWidth = std::to_string(be32(16));  // from the PNG header
  const WorkerRun run = work(dailyRequest(5));
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_LT(run.peakKiB, kMemoryBoundKiB);
  const PlacedImages images = placedImages(platform::outputLines(run.result.standardOutput)[0].substr(7));
  EXPECT_EQ(images.widths, std::set<std::string>{logoWidth}) << images.list;  // the logo and the manager's signature
  EXPECT_EQ(images.placed, 10u) << images.list;  // the logo and one signature on each of 5 pages
  EXPECT_EQ(images.objects.size(), 2u) << images.list;
}

// The logo of a 700-page report, the longest the model admits, is one image object that every page shows.
TEST_F(HostileWorkerInput, TheLogoOfTheLongestReportIsEmbeddedOnce) {
  const WorkerRun run = work(fixtures::dailyLandscapeReport(700));
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_LT(run.peakKiB, kMemoryBoundKiB);
  const PlacedImages images = placedImages(platform::outputLines(run.result.standardOutput)[0].substr(7));
  EXPECT_EQ(images.placed, 700u);
  EXPECT_EQ(images.objects.size(), 1u) << images.objects.size() << " image objects";
}

// Request files that are no regular file or larger than the reader admits: refused before they are read,
// saying what they are.
TEST_F(HostileWorkerInput, RequestFilesAreSizedBeforeTheyAreRead) {
  const fs::path sparse = dir_ / "sparse.json";
  {
    std::ofstream file(sparse);
    file << "{";
  }
  fs::resize_file(sparse, std::uintmax_t{1} << 30);
  struct Case {
    fs::path request;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"/dev/zero", "the request file is refused: /dev/zero is not a regular file"},
           {sparse, "the request file is refused: " + sparse.string() + " is larger than 67108864 bytes"}}) {
    const WorkerRun run = work(c.request);
    EXPECT_EQ(run.result.standardError, "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: " + c.error + "\n");
    EXPECT_EQ(run.result.exitStatus, 3) << c.error;
    EXPECT_LT(run.peakKiB, kMemoryBoundKiB) << c.error;
  }
}

// Texts far longer than any page: a table cell ends in the failure its measurement gives, naming its cell
// and page; an identity value (a label that clips) and a card note cost no more than a short one; identity
// cells past what a row can show refuse the page. No text of 30 MB reaches the measurement: each is cut to
// its bound first (held there by a shim around the layout's entry points, not by a time limit).
TEST_F(HostileWorkerInput, TextsLongerThanAnyPageAreBoundedBeforeTheyAreMeasured) {
  std::string words;
  while (words.size() < 30'000'000) words += "التقرير اليومي ";
  json cell = dailyRequest(2);
  cell["pages"][1]["rows"][1][2] = words;
  WorkerRun run = workMeasuringBoundedTexts(cell);
  EXPECT_EQ(run.result.exitStatus, 3);
  EXPECT_LT(run.peakKiB, kMemoryBoundKiB);
  EXPECT_EQ(platform::outputLines(run.result.standardError),
            (std::vector<std::string>{"PDF_TABLE_CELL_FAILED row=2 column=3 header=false",
                                      "PDF_TABLE_PAGE_FAILED kind=daily page=2 rows=2", "PDF_ERROR_CODE:layout",
                                      "PDF_WORKER_ERROR: توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف "
                                      "التصدير ولم يُحفظ ملف ناقص. البيانات الأصلية محفوظة."}));

  json identity = dailyRequest(1);
  identity["pages"][0]["identity"] = {{{"title", "الاسم"}, {"value", words}}, {{"title", words}, {"value", "1"}}};
  run = workMeasuringBoundedTexts(identity);
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  EXPECT_LT(run.peakKiB, kMemoryBoundKiB);

  json crowded = dailyRequest(1);
  crowded["pages"][0]["identity"] = json::array();
  for (int i = 0; i < 58; ++i) crowded["pages"][0]["identity"].push_back({{"title", "x"}, {"value", "1"}});
  run = work(crowded);
  EXPECT_EQ(run.result.standardError, kInvalidDocument);
  crowded["pages"][0]["identity"].erase(57);
  EXPECT_EQ(work(crowded).result.exitStatus, 0);
}

// A folder the worker may not write is a permission failure, a disk without inodes a disk failure.
TEST_F(HostileWorkerInput, UnwritableFolderAndExhaustedInodesNameTheirCause) {
  // The worker runs as "nobody" on a staging folder it may read but not write.
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  test::writeText(request_, dailyRequest(1).dump());
  fs::permissions(request_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the worker as another user";
  WorkerRun run =
      work(request_, shippedLogo(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  EXPECT_TRUE(run.result.standardError.starts_with("PDF_ERROR_CODE:permission\nPDF_WORKER_ERROR: "))
      << run.result.standardError;
  EXPECT_EQ(run.result.exitStatus, 3);

  const fs::path small = dir_ / "no-inodes";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m,nr_inodes=3") != 0) GTEST_SKIP() << "cannot mount tmpfs";
  std::error_code error;
  for (int i = 0; !error && i < 8; ++i) fs::create_directory(small / ("d" + std::to_string(i)), error);
  const fs::path staging = small / "d0";
  const auto result = test::runExecutable(
      test::builtExecutable(),
      {"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string(), staging.string()});
  const auto left = entriesOf(staging);
  ::umount(small.c_str());
  EXPECT_TRUE(result.standardError.starts_with("PDF_ERROR_CODE:disk\nPDF_WORKER_ERROR: ")) << result.standardError;
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_TRUE(left.empty());
}

// SIGTERM the moment the finished file has been moved into place: the run ends without an answer and
// leaves no file, as any stopped run does.
TEST_F(HostileWorkerInput, TerminationRightAfterTheFinalMoveLeavesNoResult) {
  test::writeText(request_, dailyRequest(1).dump());
  const WorkerRun run = work(request_, shippedLogo(), {}, {{"LD_PRELOAD", QUORVEL_RAISE_AFTER_RENAME}});
  EXPECT_EQ(run.result.standardOutput, "");
  EXPECT_FALSE(run.result.succeeded());
  EXPECT_TRUE(entriesOf(out_).empty());
}

// The text layer of a ten-page daily report as poppler reads it back (pdftotext, reading order): the share
// of the request's distinct Arabic words found whole. It was 89.6 % (words split where kerning opens a
// gap after a reh, words with vowel marks and the name ligature of "الله", both read in reverse) until
// every letter got a place of its own in the text layer; now every word comes back.
TEST_F(HostileWorkerInput, TextLayerGivesBackTheReportsWords) {
  const json request = fixtures::dailyLandscapeReport(10);
  const WorkerRun run = work(request);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.standardError;
  const std::string file = platform::outputLines(run.result.standardOutput)[0].substr(7);
  const auto text = platform::runChild({"/usr/bin/pdftotext", "-enc", "UTF-8", file, "-"});
  ASSERT_TRUE(text.succeeded());
  // Runs of Arabic letters and marks (U+0600 to U+06FF, two bytes each in UTF-8: lead bytes D8 to DB).
  const auto arabicWords = [](const std::string& from) {
    std::set<std::string> words;
    std::string current;
    for (std::size_t i = 0; i < from.size(); ++i) {
      const auto byte = static_cast<unsigned char>(from[i]);
      if (byte >= 0xD8 && byte <= 0xDB && i + 1 < from.size()) {
        current += from.substr(i, 2);
        ++i;
      } else {
        if (!current.empty()) words.insert(current);
        current.clear();
      }
    }
    if (!current.empty()) words.insert(current);
    return words;
  };
  const std::set<std::string> asked = arabicWords(request.dump());
  const std::set<std::string> found = arabicWords(text.standardOutput);
  std::size_t whole = 0;
  std::string missing;
  for (const std::string& word : asked) {
    if (found.count(word) != 0) {
      ++whole;
    } else {
      missing += " " + word;
    }
  }
  EXPECT_GE(static_cast<double>(whole) / static_cast<double>(asked.size()), 1.0)
      << whole << " of " << asked.size() << " words; missing:" << missing;
}

}  // namespace
}  // namespace quorvel
