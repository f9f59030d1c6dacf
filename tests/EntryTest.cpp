// The executable's entry and its resource self-test, run as a user or a script would: as a child process
// of the built bundle or of copies of it with damaged resources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "cli/ResourceSelfTest.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Compared with the whole standard output, newline included, so one extra line from the program
// fails a test.
constexpr const char* kOk = "SELF_TEST_OK\n";
constexpr const char* kFailed = "SELF_TEST_FAILED: missing resources\n";

// No display: if the windowed application were started by mistake it fails at once instead of opening a
// window.
platform::ChildOptions withoutDisplay() {
  platform::ChildOptions options;
  // GDK_BACKEND pins GTK to X11, so it cannot pick another backend once both display variables are
  // withheld.
  options.environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"GDK_BACKEND", "x11"}};
  options.limits.limit = test::kWorkCeiling;
  return options;
}

// Every child process in these tests starts here, so none of them can reach the user's display.
platform::ChildResult run(const fs::path& executable, const std::vector<std::string>& arguments) {
  return test::runExecutable(executable, arguments, withoutDisplay());
}

TEST(Entry, ResourceSelfTestPassesOnTheBuiltBundle) {
  const auto result = run(test::builtExecutable(), {"--self-test"});
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, kOk);
  EXPECT_EQ(result.standardError, "");
}

TEST(Entry, EarliestFlagOfTheOrderWins) {
  // "--self-test" comes before "--pdf-worker" in the fixed order, wherever it stands.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--pdf-worker", "a", "b", "c", "d", "--self-test"},
                                             {"--pdf-worker", "--self-test", "b", "c", "d"},
                                             {"stray", "--self-test", "--self-test"}}) {
    // The flag is tried after four worker arguments, in the place of the first worker argument,
    // and twice behind an unknown word; all three runs must give the plain self-test result.
    const auto result = run(test::builtExecutable(), arguments);
    EXPECT_EQ(result.standardOutput, kOk) << arguments.front();
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST(Entry, TextsThatOnlyResembleAFlagRunNoMode) {
  // Each text departs from the flag in one way: letter case, an attached value, a single dash, a
  // longer ending, no dashes. Together they require an exact match.
  for (const std::string almost : {"--SELF-TEST", "--self-test=1", "-self-test", "--self-testing", "self-test"}) {
    const auto result = run(test::builtExecutable(), {almost});
    // The windowed application was started instead, and without a display it cannot open its window.
    EXPECT_EQ(result.standardOutput, "") << almost;
    // Only failure is required, not a particular status, because it comes from the window start-up
    // and not from the self-test.
    EXPECT_FALSE(result.succeeded()) << almost;
    EXPECT_EQ(result.standardOutput.find("SELF_TEST"), std::string::npos) << almost;
  }
}

// Each damaged copy of the bundle, with the outcome of "--self-test".
TEST(Entry, ResourceSelfTestRefusesDamagedBundles) {
  // One kind of damage and the exact output it must lead to; the name only labels a failed
  // expectation.
  struct Case {
    std::string name;
    std::function<void(const fs::path& web)> damage;
    const char* expected;
  };
  auto resize = [](const std::string& relative, uintmax_t size) {
    // Captures by value because the returned function runs in the loop at the end, long after this
    // call's parameters are gone.
    return [=](const fs::path& web) { fs::resize_file(web / relative, size); };
  };
  std::vector<Case> cases;
  for (const auto relative : cli::kRequiredWebResources) {
    const std::string file(relative);
    // 100 bytes is the largest size still refused; the 101-byte cases below fix the other side of
    // the limit.
    cases.push_back({file + " cut to 100 bytes", resize(file, 100), kFailed});
    cases.push_back({file + " removed", [=](const fs::path& web) { fs::remove(web / file); }, kFailed});
    cases.push_back({file + " replaced by a folder",
                     [=](const fs::path& web) {
                       fs::remove(web / file);
                       fs::create_directory(web / file);
                       // Eight files of 200 bytes put 1600 bytes under the resource's name, so
                       // neither its existence nor the amount of data there may be enough to pass.
                       for (int i = 0; i < 8; ++i)
                         test::writeText(web / file / ("filler" + std::to_string(i)), std::string(200, 'x'));
                     },
                     kFailed});
  }
  for (const auto relative :
       {"index.html", "app.js", "release-styles.css", "build-info.json", "assets/ministry-mark.png"}) {
    // One byte over the limit passes even though the cut leaves the image and the JSON incomplete:
    // for these five files the self-test judges size, not content. The font is left out because a
    // change to its bytes must fail.
    cases.push_back({std::string(relative) + " cut to 101 bytes", resize(relative, 101), kOk});
  }
  cases.push_back({"font with one byte changed",
                   [](const fs::path& web) {
                     const fs::path font = web / "assets/fonts/Cairo-Variable.ttf";
                     std::string bytes = test::readText(font);
                     // Flips a single bit a third of the way in, for example 0x41 to 0x61. The
                     // length stays the same, so only a check of the content can notice.
                     bytes[bytes.size() / 3] ^= 0x20;
                     test::writeText(font, bytes);
                   },
                   kFailed});
  // The font itself stays intact here; the absence of the marker alone must fail the test.
  cases.push_back({"font marker removed",
                   [](const fs::path& web) { fs::remove(web / "assets/fonts/.cairo-pinned-source"); }, kFailed});
  cases.push_back({"app.js replaced by a symbolic link",
                   [](const fs::path& web) {
                     // The real file is kept under another name, so reading through the link still
                     // gives the right bytes and the refusal can only come from the link itself.
                     fs::rename(web / "app.js", web / "app-real.js");
                     fs::create_symlink(web / "app-real.js", web / "app.js");
                   },
                   kFailed});

  for (const auto& c : cases) {
    // A fresh copy for each case keeps one kind of damage from hiding the effect of the next.
    TempDir dir;
    const fs::path bundle = test::copyBundle(dir.path());
    c.damage(test::webFolderIn(bundle));
    const auto result = run(test::executableIn(bundle), {"--self-test"});
    EXPECT_EQ(result.standardOutput, c.expected) << c.name;
    // The status follows from the expected text: 0 for success, 2 for missing resources. The
    // conversion to std::string makes this compare characters instead of pointers.
    EXPECT_EQ(result.exitStatus, std::string(c.expected) == kOk ? 0 : 2) << c.name;
    EXPECT_EQ(result.standardError, "") << c.name;
  }
}

TEST(Entry, ExecutableOutsideABundleHasNoResourceFolder) {
  TempDir dir;
  // The first layout has nothing of a bundle's structure; the second has the right folder names
  // around the executable but no resources beside them.
  for (const auto& layout : {fs::path("loose"), fs::path("Contents/MacOS")}) {
    fs::create_directories(dir / layout);
    fs::copy_file(test::builtExecutable(), dir / layout / "QuorvelApp");
    const auto result = run(dir / layout / "QuorvelApp", {"--self-test"});
    EXPECT_EQ(result.standardOutput, kFailed) << layout;
    EXPECT_EQ(result.exitStatus, 2) << layout;
  }
}

TEST(Entry, MovedBundleFindsItsResources) {
  TempDir dir;
  const fs::path bundle = test::copyBundle(dir.path());
  // Both the parent folder and the bundle's own name change, so the resources must be found from
  // where the executable now stands, not from a remembered path or a fixed name.
  const fs::path moved = dir / "elsewhere" / "Renamed.app";
  // rename does not create missing folders, so the new parent has to exist first.
  fs::create_directories(moved.parent_path());
  fs::rename(bundle, moved);
  const auto result = run(test::executableIn(moved), {"--self-test"});
  EXPECT_EQ(result.standardOutput, kOk);
}

TEST(Entry, BundleHoldsRealFiles) {
  // The iterator does not follow links to folders by default, so such a link shows up as an entry
  // of its own and is caught.
  for (const auto& entry : fs::recursive_directory_iterator(test::builtBundle())) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
  }
  struct stat info {};
  // ASSERT stops the test here on failure, since the size read next means something only after a
  // successful stat.
  ASSERT_EQ(::stat((test::builtBundle() / "Contents/Resources/AppIcon.png").c_str(), &info), 0);
  EXPECT_GT(info.st_size, 100);
}

}  // namespace
}  // namespace quorvel
