#include "platform/WorkFolder.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include <sys/stat.h>

#include <regex>

#include "platform/FileIO.h"
#include "platform/FileWrite.h"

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
  const mode_t previous = ::umask(0);
  const auto folder = createWorkFolder(parent / "a" / "b", "Prefix-");
  ::umask(previous);
  EXPECT_EQ(folder.filename().string().rfind("Prefix-", 0), 0u);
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
  EXPECT_THROW(createDirectories(parent / "file" / "sub"), std::system_error);
  EXPECT_THROW(createDirectories(parent / "file"), std::system_error);
  removeTree(parent);
}

TEST(WorkFolder, SharedFoldersKeepTheirPermissions) {
  const auto parent = createWorkFolder(temporaryDirectory(), "quorvel-workfolder-test-");
  const auto shared = parent / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(parent), std::filesystem::directory_iterator()), 1);
  EXPECT_THROW(writeFileAtomically(parent / "missing" / "x", "y"), std::system_error);

  copyFileExclusive(file, parent / "copy");
  EXPECT_EQ(readFile(parent / "copy"), "second");
  EXPECT_EQ(quorvel::test::permissionBits(parent / "copy"), 0600u);
  EXPECT_THROW(copyFileExclusive(file, parent / "copy"), std::system_error);  // never over an existing file
  EXPECT_THROW(copyFileExclusive(parent, parent / "copy2"), std::system_error);
  EXPECT_FALSE(std::filesystem::exists(parent / "copy2"));
  removeTree(parent);
}

TEST(FileWrite, IsoTimeHasWholeSecondsAndZ) {
  const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
  EXPECT_TRUE(std::regex_match(iso8601Now(), form)) << iso8601Now();
}

}  // namespace
}  // namespace quorvel::platform
