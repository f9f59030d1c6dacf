#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Geometry.h"

namespace quorvel::test {

// Sets (or, with no value, removes) an environment variable for the life of the object and restores the
// earlier value afterwards.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A fresh 0700 folder under $TMPDIR (or /tmp), removed with everything in it when dropped.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "quorvel-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

// The longest a test waits for work it needs done (a child's answer, a window, a page's load): far above
// what any machine takes, however busy, so reaching it means the work never came, not that it was slow.
inline constexpr std::chrono::seconds kWorkCeiling{600};

// Turns the default main context, without blocking and resting 2 ms whenever nothing was pending, until the
// condition holds. False when `seconds` passed first: a generous bound, so reaching it fails the test.
bool iterateMainLoopUntil(const std::function<bool()>& condition, int seconds = kWorkCeiling.count());

std::string readText(const std::filesystem::path& path);

// The permission bits (07777) of the file or folder itself (a symbolic link is not followed); ~0u when it
// cannot be read, which equals no mode.
unsigned permissionBits(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, std::string_view text);

// Writes a PNG file of `width` × `height` pixels all of one colour (the platform's bitmap and PNG encoder);
// returns its path.
std::filesystem::path writeOneColourPng(const std::filesystem::path& file, int width, int height,
                                        const platform::Rgba& colour);

// The bundle the build assembled, and paths inside it.
std::filesystem::path builtBundle();
std::filesystem::path builtExecutable();
std::filesystem::path builtWebFolder();

// A real copy (no links) of the built bundle inside the folder; returns the copy's root.
std::filesystem::path copyBundle(const std::filesystem::path& into);
std::filesystem::path executableIn(const std::filesystem::path& bundle);
std::filesystem::path webFolderIn(const std::filesystem::path& bundle);

// Options for a child the test waits for: no time limit short of the work ceiling.
inline platform::ChildOptions childOptions() {
  platform::ChildOptions options;
  options.limits.limit = kWorkCeiling;
  return options;
}

// Runs the executable with the arguments (argv[0] is the executable itself) and collects what it wrote.
platform::ChildResult runExecutable(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                    const platform::ChildOptions& options = childOptions());

}  // namespace quorvel::test
