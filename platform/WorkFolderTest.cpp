/*
 * Exercises the work folder helpers and the file writing ones against the real file system. Each
 * test that touches files makes its own randomly named folder under the temporary directory, so
 * runs do not collide, and ends with removeTree. Besides contents and permission bits, the write
 * tests count directory entries to show that no temporary file is left.
 */
#include "platform/WorkFolder.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include <sys/stat.h>

#include <cerrno>
#include <regex>

#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/SystemError.h"

namespace quorvel::platform {
namespace {

TEST(WorkFolder, UuidsAreUpperCaseAndFresh) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  const auto a = newUuidString();
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  EXPECT_NE(a, newUuidString());
}

TEST(WorkFolder, FoldersAreOwnerOnlyFromCreationEvenUnderAPermissiveUmask) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  // With the umask cleared, nothing is filtered from the mode given to mkdir, so the 0700 results
  // below come from the code alone. The umask belongs to the whole process, so the old one is put
  // back right after.
  const mode_t previous = ::umask(0);
  const auto folder = createWorkFolder(parent / "a" / "b", "Prefix-");
  ::umask(previous);
  EXPECT_EQ(folder.filename().string().rfind("Prefix-", 0), 0u);
  // "Prefix-" has 7 characters and the UUID text 36, so nothing else is added to the name.
  EXPECT_EQ(folder.filename().string().size(), 7u + 36u);
  EXPECT_EQ(quorvel::test::permissionBits(folder), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(parent / "a"), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(parent / "a" / "b"), 0700u);
  removeTree(parent);
  EXPECT_FALSE(std::filesystem::exists(parent));
}

TEST(WorkFolder, CreateDirectoriesRefusesAFileInTheWay) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  writeFileAtomically(parent / "file", "x");
  // Both calls stop at the component "file": mkdir says EEXIST, stat shows no folder, and ENOTDIR
  // is thrown before "sub" is tried.
  EXPECT_THROW(createDirectories(parent / "file" / "sub"), std::system_error);
  EXPECT_THROW(createDirectories(parent / "file"), std::system_error);
  removeTree(parent);
}

TEST(WorkFolder, SharedFoldersKeepTheirPermissions) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  const auto shared = parent / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  // The chmod above sets exact bits, which create_directory would leave to the umask. The sticky
  // bit in 01777 makes this call return early; 0755 below lacks it and becomes 0700.
  restrictFolderToOwner(shared);
  EXPECT_EQ(quorvel::test::permissionBits(shared), 01777u);
  const auto own = parent / "own";
  std::filesystem::create_directory(own);
  ::chmod(own.c_str(), 0755);
  restrictFolderToOwner(own);
  EXPECT_EQ(quorvel::test::permissionBits(own), 0700u);
  removeTree(parent);
}

TEST(FileWrite, AtomicWriteReplacesWholeAndIsOwnerOnly) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  const auto file = parent / "out.json";
  writeFileAtomically(file, "first");
  writeFileAtomically(file, "second");
  EXPECT_EQ(readFile(file), "second");
  EXPECT_EQ(quorvel::test::permissionBits(file), 0600u);
  // One entry means that the second write replaced out.json and left no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent), std::filesystem::directory_iterator()), 1);
  EXPECT_THROW(writeFileAtomically(parent / "missing" / "x", "y"), std::system_error);

  copyFileExclusive(file, parent / "copy");
  EXPECT_EQ(readFile(parent / "copy"), "second");
  EXPECT_EQ(quorvel::test::permissionBits(parent / "copy"), 0600u);
  EXPECT_THROW(copyFileExclusive(file, parent / "copy"), std::system_error);  // never over an existing file
  // The source here is a folder, not a file; the refusal must not leave a target behind either.
  EXPECT_THROW(copyFileExclusive(parent, parent / "copy2"), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(parent / "copy2"));
  removeTree(parent);
}

// A name of exactly `bytes` bytes ending in ".csv", of Arabic letters that each carry a vowel mark (four bytes
// a character), with a bare letter and an underscore to make up the length.
std::string vowelledName(std::size_t bytes) {
  // Four bytes go to ".csv". For 215 bytes the body is 211: 52 marked letters take 208, and the
  // remainder 3 adds a bare letter of two bytes and an underscore.
  const std::size_t body = bytes - 4;
  std::string name;
  for (std::size_t i = 0; i < body / 4; ++i) name += "\u0628\u064E";  // بَ
  if (body % 4 >= 2) name += "\u0628";
  if (body % 2 == 1) name += "_";
  return name + ".csv";
}

std::size_t entriesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Every name the file system takes is written and replaced, up to its limit of 255 bytes, whatever the name
// of the temporary file beside it; a longer name is refused as a name too long, and leaves nothing behind.
TEST(FileWrite, EveryNameUpTo255BytesIsWrittenAndALongerOneIsTooLong) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  // The lengths 214 to 255 give 42 different names, the number expected below, and run through
  // every remainder that vowelledName handles.
  for (std::size_t bytes = 214; bytes <= kLongestFileName; ++bytes) {
    const auto file = parent / vowelledName(bytes);
    ASSERT_EQ(file.filename().string().size(), bytes);
    EXPECT_NO_THROW(writeFileAtomically(file, "first")) << bytes;
    EXPECT_NO_THROW(writeFileAtomically(file, "second")) << bytes;
    EXPECT_EQ(readFile(file), "second") << bytes;
  }
  EXPECT_EQ(entriesIn(parent), 42u);  // the names alone: no temporary file stays
  // Caught by hand because the error code matters, not just the type; ADD_FAILURE covers the case
  // where nothing is thrown.
  try {
    writeFileAtomically(parent / vowelledName(kLongestFileName + 1), "x");
    ADD_FAILURE() << "a name of 256 bytes was written";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENAMETOOLONG);
    EXPECT_EQ(classifySystemFailure(error.code().value()), SystemFailure::nameTooLong);
  }
  EXPECT_EQ(entriesIn(parent), 42u);
  removeTree(parent);
}

// Checks the shape only, not that the time is right.
TEST(FileWrite, IsoTimeHasWholeSecondsAndZ) {
  const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
  EXPECT_TRUE(std::regex_match(iso8601Now(), form)) << iso8601Now();
}

}  // namespace
}  // namespace quorvel::platform
