/*
 * Gives tests temporary process state, scratch files and a way to run the built program. The two
 * scoped classes make their change in the constructor and undo it in the destructor, so a test
 * left early through an exception still restores it. The built paths start from
 * QUORVEL_TEST_BUNDLE, fixed at compile time, while executableIn and webFolderIn apply the same
 * layout to any bundle, such as one from copyBundle.
 */
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/Bitmap.h"
#include "platform/DrawingContext.h"
#include "platform/SerialQueue.h"

namespace quorvel::test {

namespace fs = std::filesystem;

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before the change, since setenv or unsetenv may invalidate the pointer
  // getenv returned. A variable that was unset leaves saved_ empty, so the destructor removes it;
  // one set to "" comes back as "".
  if (const char* old = std::getenv(name_.c_str()); old != nullptr) saved_ = old;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (saved_)
    ::setenv(name_.c_str(), saved_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

TempDir::TempDir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so pattern
  // then holds the real path.
  std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/" + std::string(prefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore permissions a test may have taken away so that everything can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The walk enters a folder only on the next increment, so the rights must be added here first.
    // Links are skipped because fs::permissions would follow them and change a folder outside this
    // one.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

bool iterateMainLoopUntil(const std::function<bool()>& condition, int seconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the clock, so one that already holds succeeds even with 0
  // seconds. The limit is checked only between turns and cannot interrupt a running callback.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    if (!platform::runMainLoopTurn(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

unsigned permissionBits(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return ~0u;
  return info.st_mode & 07777;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

fs::path writeOneColourPng(const fs::path& file, int width, int height, const platform::Rgba& colour) {
  platform::Bitmap bitmap(width, height);
  bitmap.context().fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)}, colour);
  bitmap.writePng(file);
  return file;
}

fs::path builtBundle() { return QUORVEL_TEST_BUNDLE; }
fs::path builtExecutable() { return executableIn(builtBundle()); }
fs::path builtWebFolder() { return webFolderIn(builtBundle()); }
fs::path executableIn(const fs::path& bundle) { return bundle / "Contents" / "MacOS" / "QuorvelApp"; }
fs::path webFolderIn(const fs::path& bundle) { return bundle / "Contents" / "Resources" / "web"; }

fs::path copyBundle(const fs::path& into) {
  const fs::path copy = into / "QuorvelApp.app";
  // Without a symlink option fs::copy follows links and copies their targets.
  fs::copy(builtBundle(), copy, fs::copy_options::recursive);
  return copy;
}

platform::ChildResult runExecutable(const fs::path& executable, const std::vector<std::string>& arguments,
                                    const platform::ChildOptions& options) {
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return platform::runChild(argv, options);
}

}  // namespace quorvel::test
