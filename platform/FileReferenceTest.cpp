/*
 * Runs FileReference, moveWithoutReplacing and createFolder against real files, each test in a
 * TempDir of its own. The reference tests take a reference first, then rename, delete or replace
 * the file behind it and compare what currentPath reports. The operation tests provoke refusals
 * and then look at the disk to see what those left behind.
 */
#include <gtest/gtest.h>

#include "platform/FileOperations.h"
#include "platform/FileReference.h"
#include "tests/support/TestSupport.h"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;
using quorvel::test::readText;
using quorvel::test::TempDir;
using quorvel::test::writeText;

TEST(FileReference, FollowsTheFileWhenAFolderAboveItIsMovedOrRenamed) {
  const TempDir root;
  fs::create_directories(root / "a/b");
  writeText(root / "a/b/file.txt", "contents");
  const FileReference reference = FileReference::to(root / "a/b/file.txt");
  const FileReference copy = reference;
  fs::create_directories(root / "x");
  fs::rename(root / "a", root / "x/renamed");
  // currentPath returns the path as the kernel resolved it, so the expected one goes through
  // canonical too; otherwise a temporary folder reached through a symbolic link would make equal
  // places compare unequal.
  EXPECT_EQ(reference.currentPath(), fs::canonical(root / "x/renamed/b/file.txt"));
  EXPECT_EQ(copy.currentPath(), reference.currentPath());
  fs::rename(root / "x/renamed/b/file.txt", root / "x/renamed/b/other.txt");
  EXPECT_EQ(reference.currentPath(), fs::canonical(root / "x/renamed/b/other.txt")) << "the file's own rename too";
  EXPECT_EQ(reference.readContents(), "contents");
}

TEST(FileReference, AFileWhoseLastLinkIsGoneIsGone) {
  const TempDir root;
  writeText(root / "deleted.txt", "one");
  writeText(root / "replaced.txt", "two");
  writeText(root / "linked.txt", "three");
  const FileReference deleted = FileReference::to(root / "deleted.txt");
  const FileReference replaced = FileReference::to(root / "replaced.txt");
  const FileReference linked = FileReference::to(root / "linked.txt");
  fs::remove(root / "deleted.txt");
  writeText(root / "new.txt", "other");
  fs::rename(root / "new.txt", root / "replaced.txt");
  // The second link keeps the link count at 1 after the removal below, so currentPath gets past
  // its check for zero links and has to reject the stale name by comparing device and inode.
  fs::create_hard_link(root / "linked.txt", root / "second-name.txt");
  fs::remove(root / "linked.txt");

  EXPECT_EQ(deleted.currentPath(), std::nullopt);
  EXPECT_EQ(replaced.currentPath(), std::nullopt) << "a rename over the file unlinks it";
  EXPECT_EQ(linked.currentPath(), std::nullopt) << "the name it was reached by is gone, never \"(deleted)\"";
}

TEST(FileReference, RefersToALinkItselfAndReportsAMissingFile) {
  const TempDir root;
  writeText(root / "target.txt", "x");
  fs::create_symlink(root / "target.txt", root / "link");
  // Only the root is made canonical: doing that to the whole path would follow the link and yield
  // target.txt.
  EXPECT_EQ(FileReference::to(root / "link").currentPath(), fs::canonical(root.path()) / "link");
  try {
    FileReference::to(root / "missing");
    FAIL() << "referred to a missing file";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
}

TEST(FileOperations, MoveWithoutReplacingRefusesAnythingInTheWayAndKeepsTheSource) {
  const TempDir root;
  writeText(root / "source", "new");
  writeText(root / "taken", "old");
  // A check that follows links would find nothing at this name, yet the link itself occupies it
  // and the move must fail.
  fs::create_symlink(root / "nowhere", root / "dangling");
  for (const char* target : {"taken", "dangling"}) {
    SCOPED_TRACE(target);
    try {
      moveWithoutReplacing(root / "source", root / target);
      FAIL() << "replaced " << target;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(readText(root / "source"), "new");
  }
  EXPECT_EQ(readText(root / "taken"), "old");
  moveWithoutReplacing(root / "source", root / "free");
  EXPECT_EQ(readText(root / "free"), "new");
  EXPECT_FALSE(fs::exists(root / "source"));
}

TEST(FileOperations, CreateFolderGivesExactlyTheModeAndNeverMakesParents) {
  const TempDir root;
  // The umask belongs to the whole process, so it is put back straight after the one call it is
  // meant for.
  const mode_t previous = ::umask(0077);
  createFolder(root / "private", 0700);
  ::umask(previous);
  EXPECT_EQ(fs::status(root / "private").permissions(), fs::perms::owner_all);
  EXPECT_THROW(createFolder(root / "missing/child", 0700), std::system_error);
  EXPECT_FALSE(fs::exists(root / "missing"));
  EXPECT_THROW(createFolder(root / "private", 0700), std::system_error) << "an existing name";
}

}  // namespace
}  // namespace quorvel::platform
