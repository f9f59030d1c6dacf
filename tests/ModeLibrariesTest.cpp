// The command-line modes never load GTK or WebKit: the dynamic loader's own record of every object it maps
// into the child (LD_DEBUG=files, dlopen included) is read back after each mode ran. The windowed launch is
// the control that the record does show a library when it is loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "platform/WindowModule.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The objects the loader mapped while the child ran: the file names of its "file=" lines.
std::set<std::string> mappedObjects(const fs::path& logFolder) {
  std::set<std::string> objects;
  const std::regex file(R"(file=(\S+)\s+\[)");
  for (const auto& entry : fs::directory_iterator(logFolder)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, file)) objects.insert(fs::path(match[1].str()).filename().string());
    }
  }
  return objects;
}

struct RecordedRun {
  platform::ChildResult result;
  std::set<std::string> objects;
};

RecordedRun runRecorded(const TempDir& dir, const std::vector<std::string>& arguments) {
  const fs::path log = dir / ("loader-" + std::to_string(arguments.size()));
  fs::create_directories(log);
  platform::ChildOptions options;
  options.environment = {{"LD_DEBUG", "files"},
                         {"LD_DEBUG_OUTPUT", (log / "ld").string()},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"GDK_BACKEND", "x11"},
                         {"XDG_DATA_HOME", (dir / "data").string()},
                         {"XDG_CACHE_HOME", (dir / "cache").string()}};
  options.limits.limit = test::kWorkCeiling;
  RecordedRun run{test::runExecutable(test::builtExecutable(), arguments, options), {}};
  run.objects = mappedObjects(log);
  return run;
}

std::vector<std::string> windowingLibraries(const std::set<std::string>& objects) {
  std::vector<std::string> found;
  for (const auto& name : objects) {
    if (name.starts_with("libgtk") || name.starts_with("libwebkit") || name.starts_with("libjavascriptcore") ||
        name.starts_with("libgdk-4") || name == fs::path(platform::windowModulePath("x/QuorvelApp")).filename()) {
      found.push_back(name);
    }
  }
  return found;
}

TEST(ModeLibraries, CommandLineModesMapNoGtkOrWebKit) {
  const TempDir dir;
  const fs::path web = test::builtWebFolder();
  const std::string font = (web / "assets/fonts/Cairo-Variable.ttf").string();
  const std::string logo = (web / "assets/ministry-mark.png").string();
  const fs::path probeFolder = fs::temp_directory_path() / ("Quorvel-Engine-Probe-" + dir.path().filename().string());
  fs::create_directory(probeFolder);
  const fs::path output = dir / "out";
  fs::create_directory(output);
  test::writeText(dir / "request.json",
                  R"({"title":"تقرير","subtitle":"اختبار","kind":"daily","orientation":"portrait",)"
                  R"("pages":[{"headers":["م","الاسم"],"rows":[["1","سارة"]]}]})");
  struct Case {
    std::vector<std::string> arguments;
    std::string marker;
  };
  const Case cases[] = {
      {{"--self-test"}, "SELF_TEST_OK"},
      {{"--pdf-engine-check", font, logo, probeFolder.string()}, "PDF_ENGINE_READY"},
      {{"--pdf-worker", (dir / "request.json").string(), font, logo, output.string()}, "PDF_OK:"},
      {{"--pdf-worker"}, ""},  // refused arguments: the failure path loads nothing more either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " with " + std::to_string(c.arguments.size() - 1) + " operands");
    const RecordedRun run = runRecorded(dir, c.arguments);
    if (!c.marker.empty()) {
      EXPECT_NE(run.result.standardOutput.find(c.marker), std::string::npos) << run.result.standardOutput;
    }
    EXPECT_TRUE(run.objects.contains("libsqlite3.so.0")) << "the loader record was not read";
    EXPECT_EQ(windowingLibraries(run.objects), std::vector<std::string>{});
  }
  fs::remove_all(probeFolder);
}

// Without a display the windowed launch fails, but only after its module brought GTK and WebKit in.
TEST(ModeLibraries, WindowedLaunchLoadsItsModule) {
  const TempDir dir;
  const RecordedRun run = runRecorded(dir, {});
  EXPECT_FALSE(run.result.succeeded());
  const auto found = windowingLibraries(run.objects);
  const std::set<std::string> loaded(found.begin(), found.end());
  EXPECT_TRUE(loaded.contains("libquorvel-window.so")) << run.result.standardError;
  EXPECT_TRUE(
      std::any_of(found.begin(), found.end(), [](const std::string& name) { return name.starts_with("libgtk-4"); }));
  EXPECT_TRUE(
      std::any_of(found.begin(), found.end(), [](const std::string& name) { return name.starts_with("libwebkit"); }));
}

}  // namespace
}  // namespace quorvel
