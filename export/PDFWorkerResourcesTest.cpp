#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <functional>
#include <regex>

#include "export/ExportTestSupport.h"
#include "export/PDFWorkerResources.h"
#include "platform/Digest.h"
#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport {
namespace {

namespace fs = std::filesystem;
using quorvel::test::readText;
using quorvel::test::TempDir;
using quorvel::test::writeText;
using test::FakeBundle;
using test::makeFakeBundle;

// The digests are taken during this call, so a test that wants a change noticed must make it
// afterwards.
PDFWorkerResources capture(const FakeBundle& bundle) {
  return PDFWorkerResources(bundle.executable(), bundle.font(), bundle.logo());
}

// True only for the resource failure. An action that ends normally gives false, and any other
// exception leaves the helper and fails the calling test.
bool refusedAsUnavailable(const std::function<void()>& action) {
  try {
    action();
  } catch (const PDFWorkerResourceFailure& failure) {
    return failure.kind() == PDFWorkerResourceFailure::Case::unavailable;
  }
  return false;
}

// Overwrites a file in place (same inode, same permissions) with other bytes.
void overwrite(const fs::path& file, const std::string& bytes) {
  // The reference still leads to the file, so the digest is what must refuse it. The stream closes
  // on return, which puts the bytes in the file before the caller goes on.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(PDFWorkerResources, CaptureRecordsCanonicalPathsAndDigests) {
  const TempDir root;
  const FakeBundle bundle = makeFakeBundle(root.path());
  // The link, and the ".." in the executable's path below, make the given paths differ from the
  // canonical ones. The marker is never passed in; its expected path shows that it is derived from
  // the font's folder and made canonical too.
  fs::create_directory_symlink(bundle.root, root / "Linked.app");
  const PDFWorkerResources resources(root / "Linked.app/Contents/MacOS/../MacOS/QuorvelApp",
                                     root / "Linked.app/Contents/Resources/web/assets/fonts/Cairo-Variable.ttf",
                                     bundle.logo());
  EXPECT_EQ(resources.executableFile().original(), fs::canonical(bundle.executable()));
  EXPECT_TRUE(resources.executableFile().executable());
  EXPECT_FALSE(resources.fontFile().executable());
  EXPECT_EQ(resources.markerFile().original(), fs::canonical(bundle.marker()));
  EXPECT_EQ(resources.fontFile().digest(), platform::sha256Hex(readText(bundle.font())));
  EXPECT_EQ(resources.logoFile().digest(), platform::sha256Hex(readText(bundle.logo())));

  const auto files = resources.resolve();
  EXPECT_EQ(files.executable, fs::canonical(bundle.executable()));
  EXPECT_EQ(files.font, fs::canonical(bundle.font()));
  EXPECT_EQ(files.logo, fs::canonical(bundle.logo()));
}

TEST(PDFWorkerResources, TheFilesAreFoundAgainAfterTheBundleIsMovedAndRenamed) {
  const TempDir root;
  const FakeBundle bundle = makeFakeBundle(root.path());
  const PDFWorkerResources resources = capture(bundle);
  const PDFWorkerResources copy = resources;  // handed by value to background work

  fs::create_directories(root / "Elsewhere/Deeper");
  fs::rename(bundle.root, root / "Elsewhere/Deeper/Renamed.app");
  // The bundle first moves two folders down under a new name, then the folder above it is renamed.
  // Nothing is left at the captured paths, so only the references can lead to the files.
  fs::rename(root / "Elsewhere", root / "Moved");
  const FakeBundle moved = test::movedTo(root / "Moved/Deeper/Renamed.app");

  for (const PDFWorkerResources* value : {&resources, &copy}) {
    const auto files = value->resolve();
    EXPECT_EQ(files.executable, fs::canonical(moved.executable()));
    EXPECT_EQ(files.font, fs::canonical(moved.font()));
    EXPECT_EQ(files.logo, fs::canonical(moved.logo()));
  }
}

TEST(PDFWorkerResources, ChangedRenamedSeparatedOrDeletedFilesAreRefused) {
  struct Change {
    const char* name;
    std::function<void(const FakeBundle& moved)> apply;
  };
  // Each entry makes one kind of change to a bundle that has already been moved, so the captured
  // paths are empty and cannot rescue the altered file.
  const std::vector<Change> changes = {
      {"executable overwritten, still executable",
       [](const FakeBundle& b) { overwrite(b.executable(), "#!/bin/sh\necho PDF_OK:x.pdf\n"); }},
      {"executable lost its execute permission",
       [](const FakeBundle& b) { fs::permissions(b.executable(), fs::perms::owner_read | fs::perms::owner_write); }},
      {"logo renamed in its folder",
       [](const FakeBundle& b) { fs::rename(b.logo(), b.logo().parent_path() / "mark.png"); }},
      {"logo replaced by a file of other bytes",
       [](const FakeBundle& b) {
         // Written under another name and renamed over the logo, so the name stays while the file
         // behind it is a different one.
         writeText(b.logo().parent_path() / "new.png", "other bytes");
         fs::rename(b.logo().parent_path() / "new.png", b.logo());
       }},
      {"font byte changed",
       [](const FakeBundle& b) {
         // Opened without truncation, so the length stays and only the byte at offset 1000 is
         // written. The case relies on that byte having held another value, since a single
         // differing byte is enough to change the digest.
         std::fstream font(b.font(), std::ios::in | std::ios::out | std::ios::binary);
         font.seekp(1000);
         font.put('\x5a');
       }},
      {"marker moved away, a copy left beside the font",
       [](const FakeBundle& b) {
         // The moved marker keeps its name and bytes, so it resolves where the reference finds it,
         // and the copy beside the font is not consulted. The folder comparison in resolve() is
         // what refuses this case.
         fs::create_directories(b.root / "Away");
         fs::rename(b.marker(), b.root / "Away/.cairo-pinned-source");
         fs::copy_file(b.root / "Away/.cairo-pinned-source", b.marker());
       }},
      {"marker moved away",
       [](const FakeBundle& b) {
         fs::create_directories(b.root / "Away");
         fs::rename(b.marker(), b.root / "Away/.cairo-pinned-source");
       }},
      {"logo turned into a folder of that name",
       [](const FakeBundle& b) {
         // The name still matches, so the file type has to rule the folder out before any attempt
         // to read it.
         fs::remove(b.logo());
         fs::create_directories(b.logo());
       }},
      {"whole bundle deleted", [](const FakeBundle& b) { fs::remove_all(b.root); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const TempDir root;
    const FakeBundle bundle = makeFakeBundle(root.path());
    const PDFWorkerResources resources = capture(bundle);
    fs::rename(bundle.root, root / "Moved.app");
    const FakeBundle moved = test::movedTo(root / "Moved.app");
    // Shows that the move alone does no harm, so the refusal below is due to the change.
    ASSERT_NO_THROW(resources.resolve());
    change.apply(moved);
    EXPECT_TRUE(refusedAsUnavailable([&] { resources.resolve(); }));
  }
}

TEST(PDFWorkerResources, TheOriginalPathServesWhenTheReferenceIsLostButOnlyWithTheSameBytes) {
  const TempDir root;
  const FakeBundle bundle = makeFakeBundle(root.path());
  const PDFWorkerResources resources = capture(bundle);
  // Reinstalled in place: every file replaced by an identical copy (new inodes, old ones unlinked).
  fs::rename(bundle.root, root / "Old.app");
  fs::copy(root / "Old.app", bundle.root, fs::copy_options::recursive);
  // The old files must be gone before resolving. Otherwise the references would lead into Old.app
  // and the path of capture would not be put to the test.
  fs::remove_all(root / "Old.app");
  EXPECT_EQ(resources.resolve().font, fs::canonical(bundle.font()));
  // A file whose reference is lost and whose old path holds other bytes is not accepted.
  writeText(root / "logo.tmp", "a different logo");
  // Only the logo is replaced, yet the whole call is refused: resolve() returns all the paths or
  // none.
  fs::rename(root / "logo.tmp", bundle.logo());
  EXPECT_TRUE(refusedAsUnavailable([&] { resources.resolve(); }));
}

TEST(PDFWorkerResources, TouchingAFileWithoutChangingItDoesNotMatter) {
  const TempDir root;
  const FakeBundle bundle = makeFakeBundle(root.path());
  const PDFWorkerResources resources = capture(bundle);
  for (const fs::path& file : {bundle.executable(), bundle.font(), bundle.logo(), bundle.marker()}) {
    // Acceptance rests on name, type, permission and bytes. A modification time five hours later
    // touches none of them.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(5));
  }
  EXPECT_NO_THROW(resources.resolve());
}

TEST(PDFWorkerResources, CaptureRefusesFilesOfTheWrongKindAndReportsMissingOnes) {
  const TempDir root;
  const FakeBundle bundle = makeFakeBundle(root.path());
  try {
    // A missing file surfaces as the system error of the capture, not as the resource failure, so
    // callers can tell it from a file of the wrong kind.
    PDFWorkerResources(bundle.executable(), bundle.font(), root / "missing.png");
    FAIL() << "captured a missing logo";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
  // The folder exists, so its path can be made canonical and the refusal comes from the type
  // check.
  EXPECT_TRUE(refusedAsUnavailable([&] { PDFWorkerResources(bundle.executable(), bundle.font(), root.path()); }));
  // Opening or reading a pipe without a writer can block, so a hang here would mean that the type
  // was checked too late.
  ASSERT_EQ(::mkfifo((root / "pipe.png").c_str(), 0600), 0);
  EXPECT_TRUE(refusedAsUnavailable([&] { PDFWorkerResources(bundle.executable(), bundle.font(), root / "pipe.png"); }))
      << "a pipe is refused, never read";
  EXPECT_TRUE(refusedAsUnavailable([&] { PDFWorkerResources(bundle.logo(), bundle.font(), bundle.logo()); }))
      << "an executable without the execute permission";

  // Altered before the capture, so the digest would simply record the altered bytes. The font
  // guard at the end of the constructor is what refuses.
  std::fstream font(bundle.font(), std::ios::in | std::ios::out | std::ios::binary);
  font.seekp(4000);
  font.put('\x01');
  // Closed so that the byte is in the file before the capture reads it.
  font.close();
  EXPECT_TRUE(refusedAsUnavailable([&] { capture(bundle); })) << "a font that is not the pinned one";

  // The font is still the altered one, but the marker is tracked before the guard looks at the
  // font, so the missing marker's system error comes first.
  fs::remove(bundle.marker());
  EXPECT_THROW(capture(bundle), std::system_error) << "the marker is tracked like the others";
}

TEST(PDFWorkerResourceFailure, DescribesItselfInArabic) {
  EXPECT_STREQ(PDFWorkerResourceFailure::unavailable().what(),
               "تعذر الوصول إلى ملفات النسخة المشغّلة. يُرجى إغلاق التطبيق وفتح النسخة المثبتة مجددًا، ثم إعادة التصدير.");
  EXPECT_EQ(PDFWorkerResourceFailure::unavailable(), PDFWorkerResourceFailure::unavailable());
}

// The engine probe against the scripted stand-in, in a private temporary folder so that leftovers show.
class EngineProbe : public testing::Test {
 protected:
  // The order of these members matters. The temporary folder must exist before TMPDIR is pointed
  // at it, and root is created before that, so the bundle is not counted among the probe's
  // leftovers.
  TempDir root;
  TempDir temporary{"quorvel-probe-tmp-"};
  test::ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
  FakeBundle bundle = makeFakeBundle(root.path());

  bool passes(const std::string& script,
              const platform::ChildTimeLimits& limits = PDFWorkerResources::engineProbeLimits) {
    // Has to stay in scope until checkEngine() returns, because the child reads the script while
    // the probe runs.
    const test::ScopedEnvironment environment("QUORVEL_FAKE_ENGINE_SCRIPT", script);
    const PDFWorkerResources resources = capture(bundle);
    bool passed = true;
    try {
      resources.checkEngine(limits);
    } catch (const PDFWorkerResourceFailure&) {
      // Only the resource failure counts as not passing; any other exception escapes and fails the
      // test.
      passed = false;
    }
    EXPECT_TRUE(fs::is_empty(temporary.path())) << "the probe folder is removed in every case";
    return passed;
  }
};

TEST_F(EngineProbe, PassesOnlyWithStatusZeroAndTheExactReadyLine) {
  EXPECT_TRUE(passes("check-probe\nout PDF_ENGINE_READY"));
  // Other lines around the ready line are ignored, and the extra file shows that the probe folder
  // goes together with its contents.
  EXPECT_TRUE(passes("check-probe\nout warming up\nout PDF_ENGINE_READY\ntouch leftover.pdf"));
  EXPECT_TRUE(passes("check-probe\nflood 2097152\nout PDF_ENGINE_READY")) << "output beyond the pipe buffer";
  // Each refusal below breaks one condition: exit status 0, the exact line, standard output rather
  // than standard error, valid UTF-8, any ready line at all, and a normal end.
  EXPECT_FALSE(passes("out PDF_ENGINE_READY\nexit 4"));
  EXPECT_FALSE(passes("out PDF_ENGINE_READY \n"));
  EXPECT_FALSE(passes("err PDF_ENGINE_READY"));
  EXPECT_FALSE(passes("bad-utf8-out\nout PDF_ENGINE_READY"));
  EXPECT_FALSE(passes(""));
  EXPECT_FALSE(passes("out PDF_ENGINE_READY\ncrash"));
}

TEST_F(EngineProbe, AProbeThatOverrunsItsLimitIsStoppedAndRefused) {
  // At most 300 ms to finish, 200 ms after SIGTERM and 200 ms after SIGKILL, about 0.7 s per
  // script instead of up to 16 s with the default limits.
  const platform::ChildTimeLimits quick{std::chrono::milliseconds(300), std::chrono::milliseconds(200),
                                        std::chrono::milliseconds(200)};
  EXPECT_FALSE(passes("sleep 20000\nout PDF_ENGINE_READY", quick));
  EXPECT_FALSE(passes("ignore-term\nsleep 20000\nout PDF_ENGINE_READY", quick));
  // The time-out is examined before the output, so a ready line does not save a child that had to
  // be stopped.
  EXPECT_FALSE(passes("out PDF_ENGINE_READY\nignore-term\nsleep 20000", quick)) << "ready, but never ended";
}

TEST_F(EngineProbe, TamperedResourcesAreRefusedBeforeAnythingRuns) {
  // This script would pass if it ran, so the refusal can only come from resolving the files.
  const test::ScopedEnvironment environment("QUORVEL_FAKE_ENGINE_SCRIPT", "out PDF_ENGINE_READY");
  const PDFWorkerResources resources = capture(bundle);
  overwrite(bundle.logo(), "not the logo");
  EXPECT_THROW(resources.checkEngine(), PDFWorkerResourceFailure);
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// The application's own probe mode, once the executable has it: from a moved copy of the built bundle.
TEST(EngineProbeOfTheBuiltBundle, PassesFromAMovedCopy) {
  const std::string entry = readText(fs::path(QUORVEL_TEST_SOURCE_DIR) / "cli/AttendanceMain.cpp");
  // Looks for an opening brace, the quoted option and a comma, with any spacing between them, so a
  // mere mention of the option in the source does not count.
  if (!std::regex_search(entry, std::regex(R"(\{\s*"--pdf-engine-check"\s*,)"))) {
    GTEST_SKIP() << "the executable has no engine-probe mode yet";
  }
  const TempDir root;
  const fs::path copy = quorvel::test::copyBundle(root.path());
  const fs::path web = quorvel::test::webFolderIn(copy);
  const PDFWorkerResources resources(quorvel::test::executableIn(copy), web / "assets/fonts/Cairo-Variable.ttf",
                                     web / "assets/ministry-mark.png");
  // Moved after the capture, so the real executable, font, logo and marker have to be found
  // through their references.
  fs::rename(copy, root / "Moved.app");
  EXPECT_NO_THROW(resources.checkEngine());
  EXPECT_EQ(resources.resolve().executable, fs::canonical(quorvel::test::executableIn(root / "Moved.app")));
}

}  // namespace
}  // namespace quorvel::pdfexport
