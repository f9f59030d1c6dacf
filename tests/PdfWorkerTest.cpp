// The PDF worker and the engine probe as the export pipeline meets them: the built executable run as a child
// process on real request files, its lines and exit statuses compared exactly, its PDFs read back with
// poppler and pdffonts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <nlohmann/json.hpp>

#include "platform/PageRaster.h"
#include "platform/PdfReader.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

const std::string kBadCairo = "PDF_WORKER_BAD_CAIRO: mismatched or missing embedded font\n";
const std::string kInvalidDocument = "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إعداد مستند PDF\n";

fs::path shippedFont() { return test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf"; }
fs::path shippedLogo() { return test::builtWebFolder() / "assets/ministry-mark.png"; }

platform::ChildResult run(const std::vector<std::string>& arguments,
                          std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
  platform::ChildOptions options;
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  for (auto& variable : environment) options.environment.push_back(std::move(variable));
  options.limits.limit = test::kWorkCeiling;
  return test::runExecutable(test::builtExecutable(), arguments, options);
}

json dailyPage(int rows = 2) {
  json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", json::array()}};
  for (int i = 1; i <= rows; ++i) page["rows"].push_back({std::to_string(i), "موظف " + std::to_string(i), "حاضر"});
  return page;
}

json dailyRequest(int pages = 1, std::string orientation = "portrait") {
  json object = {{"title", "Daily QA تقرير"},  {"subtitle", "اختبار"},   {"kind", "daily"},
                 {"orientation", orientation}, {"pages", json::array()}, {"exportRequestId", "x-1"}};
  for (int i = 0; i < pages; ++i) object["pages"].push_back(dailyPage());
  return object;
}

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class PdfWorker : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(out_); }
  platform::ChildResult work(const std::string& requestText, const fs::path& font = shippedFont(),
                             const fs::path& logo = shippedLogo()) {
    test::writeText(request_, requestText);
    return run({"--pdf-worker", request_.string(), font.string(), logo.string(), out_.string()});
  }
  TempDir dir_;
  fs::path request_ = dir_ / ".pdf-request.json";
  fs::path out_ = dir_ / "staging";
};

TEST_F(PdfWorker, RendersARequestIntoOneCheckedPdf) {
  for (const std::string orientation : {"portrait", "landscape"}) {
    const auto result = work(dailyRequest(3, orientation).dump(), shippedFont(), shippedLogo());
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    ASSERT_TRUE(result.standardOutput.starts_with("PDF_OK:")) << result.standardOutput;
    const auto lines = platform::outputLines(result.standardOutput);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(result.standardOutput.back(), '\n');
    const fs::path file = lines[0].substr(7);
    EXPECT_TRUE(file.is_absolute());
    EXPECT_EQ(file.parent_path(), out_);
    EXPECT_EQ(entriesOf(out_), std::vector<std::string>{file.filename().string()});

    const platform::PdfReader reader(file);
    ASSERT_EQ(reader.pageCount(), 3);
    const bool portrait = orientation == "portrait";
    for (int page = 0; page < 3; ++page) {
      EXPECT_NEAR(reader.mediaBox(page).width, portrait ? 595.28 : 841.89, 0.01);
      EXPECT_NEAR(reader.mediaBox(page).height, portrait ? 841.89 : 595.28, 0.01);
    }
    // The title strip holds the title; the search is case-sensitive.
    const double H = reader.mediaBox(0).height;
    const double W = reader.mediaBox(0).width;
    EXPECT_NE(reader.textIn(1, {25, H - 107, W - 50, 25}).find("Daily QA"), std::string::npos);
    EXPECT_TRUE(reader.contains(2, "Daily QA"));
    EXPECT_FALSE(reader.contains(2, "DAILY QA"));
    // The footer's middle strip stays quiet (the page number stands at the left).
    EXPECT_EQ(reader.textIn(0, {W / 2 - 85, 17, 170, 12.2}).find_first_not_of(" \n\f"), std::string::npos);
    // Nothing is drawn past the footer line but the bands: the footer band is uniformly navy.
    const platform::PageRaster raster(file, 0, 2);
    const auto navy = raster.at({W - 5, 3});
    EXPECT_NEAR(navy.red, 9, 3);
    EXPECT_NEAR(navy.green, 55, 3);
    EXPECT_NEAR(navy.blue, 68, 3);
    const auto header = raster.at({5, H - 5});
    EXPECT_EQ(header.red, navy.red);
    EXPECT_EQ(header.blue, navy.blue);
    fs::remove(file);
  }
}

TEST_F(PdfWorker, PdfCarriesTheCairoFontAlone) {
  const auto result = work(dailyRequest(2).dump());
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const std::string file = platform::outputLines(result.standardOutput)[0].substr(7);
  const auto fonts = platform::runChild({"/usr/bin/pdffonts", file});
  ASSERT_TRUE(fonts.succeeded()) << fonts.standardError;
  const auto lines = platform::outputLines(fonts.standardOutput);
  ASSERT_GT(lines.size(), 2u);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string name = lines[i].substr(0, lines[i].find(' '));
    const std::string base = name.substr(name.find('+') + 1);  // after the subset tag
    EXPECT_TRUE(base.starts_with("Cairo")) << lines[i];
    EXPECT_NE(lines[i].find(" yes "), std::string::npos) << "embedded: " << lines[i];
  }
}

// Every refusal: the exact lines on standard error, the exit status, nothing on standard output and no
// file left in the output folder.
TEST_F(PdfWorker, RefusesBadInputWithItsLinesAndStatus) {
  json arrayRequest = json::array({dailyRequest()});
  json noPages = dailyRequest();
  noPages.erase("pages");
  json analytics = dailyRequest(2);
  // A total of attendance days beyond the 64-bit range cannot be written as a whole number.
  analytics["pages"][1]["analyticsBars"] =
      json::array({{{"name", "سارة"}, {"present", 1e19}, {"workdays", 20}, {"available", true}},
                   {{"name", "هدى"}, {"present", 4}, {"workdays", 20}, {"available", true}}});
  json tooManyRows = dailyRequest();
  for (int i = 0; i < 31; ++i) tooManyRows["pages"][0]["rows"].push_back({"x", "y", "z"});

  const TempDir other;
  const fs::path unmarkedFont = other / "Cairo-Variable.ttf";
  fs::copy_file(shippedFont(), unmarkedFont);
  const fs::path smallLogo = other / "logo.png";
  test::writeText(smallLogo, "not a picture at all");

  struct Case {
    std::string name;
    std::string request;
    fs::path font = shippedFont();
    fs::path logo = shippedLogo();
    std::string expectedPrefix;  // of standard error (system descriptions are the platform's)
    bool exact = true;
    int status = 3;
  };
  const std::vector<Case> cases = {
      {"font without its marker", dailyRequest().dump(), unmarkedFont, shippedLogo(), kBadCairo},
      {"empty request", "", shippedFont(), shippedLogo(), "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: ", false},
      {"text that is no JSON", "{\"title\": ", shippedFont(), shippedLogo(),
       "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: ", false},
      {"top-level number", "42", shippedFont(), shippedLogo(), "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: ", false},
      {"top-level array", arrayRequest.dump(), shippedFont(), shippedLogo(), kInvalidDocument},
      {"object without pages", noPages.dump(), shippedFont(), shippedLogo(), kInvalidDocument},
      {"33 rows on a daily page", tooManyRows.dump(), shippedFont(), shippedLogo(), kInvalidDocument},
      {"analytics chart with a count beyond 2^63", analytics.dump(), shippedFont(), shippedLogo(), kInvalidDocument},
      {"logo that is no picture", dailyRequest().dump(), shippedFont(), smallLogo,
       "PDF_ERROR_CODE:resources\nPDF_WORKER_ERROR: تعذر قراءة شعار الوزارة\n"},
      {"missing logo", dailyRequest().dump(), shippedFont(), other / "none.png",
       "PDF_ERROR_CODE:resources\nPDF_WORKER_ERROR: تعذر قراءة شعار الوزارة\n"},
  };
  for (const Case& c : cases) {
    const auto result = work(c.request, c.font, c.logo);
    EXPECT_EQ(result.exitStatus, c.status) << c.name;
    if (c.exact) {
      EXPECT_EQ(result.standardError, c.expectedPrefix) << c.name;
    } else {
      EXPECT_TRUE(result.standardError.starts_with(c.expectedPrefix)) << c.name << ": " << result.standardError;
      EXPECT_EQ(platform::outputLines(result.standardError).size(), 2u) << c.name;
    }
    EXPECT_EQ(result.standardOutput, "") << c.name;
    EXPECT_TRUE(entriesOf(out_).empty()) << c.name;
  }
}

// Failures of a page's drawing: a table body that does not fit its page names the page; table text that
// cannot be set without clipping names the cell and the page in the renderer's own lines first.
TEST_F(PdfWorker, PageFailuresNameTheirPage) {
  // Twelve rows with two-part permission times and four cards do not fit a landscape daily page.
  json overflow = dailyRequest(3, "landscape");
  json crowded = {{"headers", {"م", "الاسم", "وقت الحضور", "وقت الانصراف", "التأخير (س:د)", "الغياب", "وقت الاستئذان"}},
                  {"rows", json::array()},
                  {"badges", json::array()}};
  for (int i = 1; i <= 12; ++i) {
    crowded["rows"].push_back(
        {std::to_string(i), "موظف", "07:02", "13:30", "00:02", "", "09:00 – 09:30 ، 11:00 – 11:15"});
  }
  for (const char* title : {"الحضور", "الغياب", "التأخير", "الاستئذان"}) {
    crowded["badges"].push_back({{"title", title}, {"value", "3"}});
  }
  overflow["pages"][2] = crowded;
  auto result = work(overflow.dump());
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(
      result.standardError,
      "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:3\nPDF_WORKER_ERROR: تخطيط PDF يتجاوز المساحة المتاحة (daily، صفحة 3، "
      "صفوف 12، بطاقات 4)\n");
  EXPECT_TRUE(entriesOf(out_).empty());

  json unreadable = dailyRequest(2);
  unreadable["pages"][1]["rows"][1][2] = std::string(400, 'W');  // one word far wider than its column
  result = work(unreadable.dump());
  EXPECT_EQ(result.exitStatus, 3);
  const auto lines = platform::outputLines(result.standardError);
  ASSERT_EQ(lines.size(), 4u) << result.standardError;
  EXPECT_TRUE(lines[0].starts_with("PDF_TABLE_CELL_FAILED row=")) << lines[0];
  EXPECT_EQ(lines[1], "PDF_TABLE_PAGE_FAILED kind=daily page=2 rows=2");
  EXPECT_EQ(lines[2], "PDF_ERROR_CODE:layout");
  EXPECT_EQ(lines[3],
            "PDF_WORKER_ERROR: توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف التصدير ولم يُحفظ ملف "
            "ناقص. البيانات الأصلية محفوظة.");
  EXPECT_TRUE(entriesOf(out_).empty());
}

TEST_F(PdfWorker, OperandRules) {
  test::writeText(request_, dailyRequest().dump());
  // Three operands: refused before any file is touched.
  auto result = run({"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string()});
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.standardError, "PDF_WORKER_BAD_ARGUMENTS\n");
  EXPECT_EQ(result.standardOutput, "");
  // A request file that does not exist: a system error, classified "output".
  result = run(
      {"--pdf-worker", (dir_ / "absent.json").string(), shippedFont().string(), shippedLogo().string(), out_.string()});
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_TRUE(result.standardError.starts_with("PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: ")) << result.standardError;
  // An output folder that does not exist: the renderer cannot open the PDF.
  result = run(
      {"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string(), (dir_ / "absent").string()});
  EXPECT_EQ(result.standardError,
            "PDF_ERROR_CODE:output\nPDF_WORKER_ERROR: تعذر إنشاء ملف PDF في مجلد الاختبار أو التقارير\n");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
  // A font refused by the guard: the request is never read (a missing request would say so otherwise).
  result = run({"--pdf-worker", (dir_ / "absent.json").string(), (dir_ / "Cairo-Variable.ttf").string(),
                shippedLogo().string(), out_.string()});
  EXPECT_EQ(result.standardError, kBadCairo);
  EXPECT_EQ(result.exitStatus, 3);
  // Arguments after the four operands change nothing; relative operands count from the working folder.
  platform::ChildOptions options;
  options.workingDirectory = dir_.path();
  result = test::runExecutable(test::builtExecutable(),
                               {"stray", "--pdf-worker", ".pdf-request.json", shippedFont().string(),
                                shippedLogo().string(), "staging", "--pdf-worker", "more"},
                               options);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_TRUE(result.standardOutput.starts_with("PDF_OK:" + out_.string() + "/")) << result.standardOutput;
}

TEST_F(PdfWorker, UnreadableRequestIsAPermissionFailure) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  test::writeText(request_, dailyRequest().dump());
  fs::permissions(request_, fs::perms::none);
  const auto result =
      run({"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string(), out_.string()});
  EXPECT_TRUE(result.standardError.starts_with("PDF_ERROR_CODE:permission\n")) << result.standardError;
  EXPECT_EQ(result.exitStatus, 3);
}

// A full disk reaches the worker only when cairo finishes the file: the write error is a "disk" failure and
// the partial file is gone.
TEST_F(PdfWorker, FullDiskIsADiskFailureAndLeavesNoFile) {
  const fs::path small = dir_ / "small-disk";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=24k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs";
  fs::create_directory(small / "staging");
  test::writeText(request_, dailyRequest(6).dump());
  const auto result = run({"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string(),
                           (small / "staging").string()});
  const auto left = entriesOf(small / "staging");
  ::umount(small.c_str());
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_TRUE(result.standardError.starts_with("PDF_ERROR_CODE:disk\nPDF_WORKER_ERROR: ")) << result.standardError;
  EXPECT_TRUE(left.empty());
}

// Holds every process that opens a file directly in `folder` inside that open (the file already made)
// until `onOpen` has run for it, by fanotify permission events: a point the process cannot pass, however
// fast it runs. `onOpen` gets the opening process and the file's name. Needs CAP_SYS_ADMIN; usable() is
// false without it. Every held open is let through at the latest when the object ends.
class OpenGate {
 public:
  OpenGate(const fs::path& folder, std::function<void(pid_t, const std::string&)> onOpen)
      : fd_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC)), onOpen_(std::move(onOpen)) {
    if (fd_ < 0) return;
    if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
      ::close(std::exchange(fd_, -1));
      return;
    }
    ::pipe2(stop_, O_CLOEXEC);
    thread_ = std::thread([this] { answer(); });
  }
  ~OpenGate() {
    if (fd_ < 0) return;
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    ::close(fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  bool usable() const { return fd_ >= 0; }

 private:
  void answer() {
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
      pollfd ready[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN) != 0) return;
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length <= 0) return;
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (event->fd < 0) continue;
        const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(event->fd));
        onOpen_(event->pid, file.filename().string());
        const fanotify_response allow{event->fd, FAN_ALLOW};
        (void)!::write(fd_, &allow, sizeof allow);
        ::close(event->fd);
      }
    }
  }

  int fd_;
  int stop_[2] = {-1, -1};
  std::function<void(pid_t, const std::string&)> onOpen_;
  std::thread thread_;
};

// Stopped by its parent while it writes (SIGTERM to its process group, as the export pipeline does at the
// time limit), the worker leaves no partial file. The worker is held in the very open that makes its
// partial file until the signal is on its way, so the render can never finish first, on any machine.
TEST_F(PdfWorker, WorkerStoppedWhileWritingLeavesNoPartialFile) {
  test::writeText(request_, dailyRequest(3).dump());
  std::vector<std::string> opened;
  platform::ChildResult result;
  {
    OpenGate gate(out_, [&](pid_t worker, const std::string& name) {
      opened.push_back(name);
      const pid_t group = ::getpgid(worker);
      if (name.starts_with(".partial-") && group > 1) ::kill(-group, SIGTERM);
    });
    if (!gate.usable()) GTEST_SKIP() << "fanotify permission events need CAP_SYS_ADMIN";
    result = run({"--pdf-worker", request_.string(), shippedFont().string(), shippedLogo().string(), out_.string()});
  }  // the gate's thread has ended: `opened` is complete
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with(".partial-") && opened[0].ends_with(".pdf")) << opened[0];
  EXPECT_FALSE(result.exited) << result.standardOutput << result.standardError;
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(entriesOf(out_).empty());
}

// ---- Engine probe -----------------------------------------------------------------------------------------

class EngineProbe : public ::testing::Test {
 protected:
  platform::ChildResult probe(const std::vector<std::string>& operands) {
    std::vector<std::string> arguments = {"--pdf-engine-check"};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    return run(arguments, {{"TMPDIR", temp_.path().string()}});
  }
  fs::path probeFolder(const std::string& name = "Quorvel-Engine-Probe-0C4E3B1A-70F5-4C38-9D53-6A1B1D2F0E11") {
    const fs::path folder = temp_ / name;
    fs::create_directories(folder);
    return folder;
  }
  static void expectUnavailable(const platform::ChildResult& result, const std::string& name) {
    EXPECT_EQ(result.exitStatus, 4) << name;
    EXPECT_EQ(result.standardError, "PDF_ENGINE_UNAVAILABLE\n") << name;
    EXPECT_EQ(result.standardOutput, "") << name;
  }
  TempDir temp_{"quorvel-probe-tmp-"};
};

TEST_F(EngineProbe, AnswersReadyAndRemovesItsFolder) {
  const fs::path folder = probeFolder();
  const auto result = probe({shippedFont().string(), shippedLogo().string(), folder.string(), "extra"});
  EXPECT_EQ(result.standardOutput, "PDF_ENGINE_READY\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(fs::exists(folder));
  // A trailing separator names the same folder.
  const fs::path again = probeFolder();
  EXPECT_EQ(probe({shippedFont().string(), shippedLogo().string(), again.string() + "/"}).exitStatus, 0);
  EXPECT_FALSE(fs::exists(again));
}

TEST_F(EngineProbe, ComesBeforeTheWorkerInTheDispatchOrder) {
  // "--pdf-engine-check" in the worker's first operand position still counts as the probe's flag.
  const fs::path folder = probeFolder();
  const auto result =
      run({"--pdf-worker", "--pdf-engine-check", shippedFont().string(), shippedLogo().string(), folder.string()},
          {{"TMPDIR", temp_.path().string()}});
  EXPECT_EQ(result.standardOutput, "PDF_ENGINE_READY\n");
  EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(EngineProbe, FoldersItMayNotUseAreLeftUntouched) {
  struct Case {
    std::string name;
    fs::path folder;
    std::function<void(const fs::path&)> prepare;
  };
  const std::vector<Case> cases = {
      {"other prefix", temp_ / "Quorvel-Probe-1", [](const fs::path& f) { fs::create_directory(f); }},
      {"prefix in other case", temp_ / "quorvel-engine-probe-1", [](const fs::path& f) { fs::create_directory(f); }},
      {"inside a subfolder", temp_ / "sub" / "Quorvel-Engine-Probe-2",
       [](const fs::path& f) { fs::create_directories(f); }},
      {"holds a hidden file", temp_ / "Quorvel-Engine-Probe-3",
       [](const fs::path& f) {
         fs::create_directory(f);
         test::writeText(f / ".keep", "x");
       }},
      {"a file, not a folder", temp_ / "Quorvel-Engine-Probe-4", [](const fs::path& f) { test::writeText(f, "x"); }},
      {"does not exist", temp_ / "Quorvel-Engine-Probe-5", [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    c.prepare(c.folder);
    const bool existed = fs::exists(c.folder);
    expectUnavailable(probe({shippedFont().string(), shippedLogo().string(), c.folder.string()}), c.name);
    EXPECT_EQ(fs::exists(c.folder), existed) << c.name;
    if (c.name == "holds a hidden file") {
      EXPECT_TRUE(fs::exists(c.folder / ".keep"));
    }
  }
}

TEST_F(EngineProbe, FailuresBeforeAndAfterTheFolderIsTaken) {
  // Two operands.
  expectUnavailable(probe({shippedFont().string(), shippedLogo().string()}), "two operands");
  // A refused font: the folder is neither examined nor removed, even with something in it.
  const fs::path kept = probeFolder("Quorvel-Engine-Probe-kept");
  test::writeText(kept / "note", "x");
  expectUnavailable(probe({(temp_ / "Cairo-Variable.ttf").string(), shippedLogo().string(), kept.string()}), "font");
  EXPECT_TRUE(fs::exists(kept / "note"));
  // A logo the renderer refuses: the folder has been taken, so it is removed.
  const fs::path taken = probeFolder("Quorvel-Engine-Probe-taken");
  const fs::path logo = temp_ / "logo.png";
  test::writeText(logo, "no picture");
  expectUnavailable(probe({shippedFont().string(), logo.string(), taken.string()}), "logo");
  EXPECT_FALSE(fs::exists(taken));
}

}  // namespace
}  // namespace quorvel
