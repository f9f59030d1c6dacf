#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

// A child process that takes the lock in `folder`, says so on a pipe, and then waits to be killed.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& folder) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      auto held = SingleInstance::acquire(folder);
      const char answer = held ? 'y' : 'n';
      (void)!::write(ends[1], &answer, 1);
      for (;;) ::pause();
    }
    ::close(ends[1]);
    char answer = 0;
    EXPECT_EQ(::read(ends[0], &answer, 1), 1);
    ::close(ends[0]);
    held_ = answer == 'y';
  }
  ~LockHolder() { kill(); }
  bool held() const { return held_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Connects to the running copy's socket in `folder` and sends `bytes` as a peer would.
void sendRaw(const fs::path& folder, const std::string& bytes) {
  const std::string path = (folder / SingleInstance::socketFileName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  ::close(peer);
}

TEST(SingleInstance, TheLockBelongsToOneProcessAndDiesWithIt) {
  test::TempDir dir;
  const fs::path folder = dir / "data" / "app";  // a first start: not even the parent folder exists
  LockHolder first(folder);
  ASSERT_TRUE(first.held());
  struct stat info {};
  ASSERT_EQ(::stat((folder / SingleInstance::lockFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(SingleInstance::acquire(folder).has_value());
  LockHolder second(folder);
  EXPECT_FALSE(second.held());

  first.kill();  // as a crash would end it: no clean-up runs
  auto held = SingleInstance::acquire(folder);
  ASSERT_TRUE(held.has_value());
  EXPECT_FALSE(SingleInstance::acquire(folder).has_value());  // a second descriptor in this process too
  held.reset();
  EXPECT_TRUE(SingleInstance::acquire(folder).has_value());
}

TEST(SingleInstance, OnlyTheExactRequestLineIsTaken) {
  test::TempDir dir;
  const fs::path folder = dir / "app";
  EXPECT_FALSE(SingleInstance::requestPresent(folder));  // nobody runs: the caller says so itself

  // A socket file left by a copy that crashed (bound, never removed) is replaced.
  auto held = SingleInstance::acquire(folder);
  ASSERT_TRUE(held.has_value());
  held.reset();
  {
    const std::string path = (folder / SingleInstance::socketFileName).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int crashed = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(crashed, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(crashed);
  }
  ASSERT_TRUE(fs::exists(fs::symlink_status(folder / SingleInstance::socketFileName)));
  EXPECT_FALSE(SingleInstance::requestPresent(folder));
  held = SingleInstance::acquire(folder);
  ASSERT_TRUE(held.has_value());
  ASSERT_TRUE(held->listen());

  // The request from a real second process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(SingleInstance::requestPresent(folder) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(held->acceptRequest());

  for (const std::string& bytes : std::vector<std::string>{"", "present", "present\nmore", "PRESENT\n",
                                                           std::string("present\0\n", 9), std::string(4096, 'x')}) {
    SCOPED_TRACE(bytes.substr(0, 20));
    sendRaw(folder, bytes);
    EXPECT_FALSE(held->acceptRequest());
  }
  EXPECT_FALSE(held->acceptRequest());  // no peer waiting: returns at once
}

// Connects to the running copy's socket in `folder`; the connected descriptor.
int connectTo(const fs::path& folder) {
  const std::string path = (folder / SingleInstance::socketFileName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  return peer;
}

// Waits (up to a ceiling far above any machine's need) until the main loop would be woken.
bool becomesReady(const SingleInstance& held) {
  pollfd ready{held.listeningSocket(), POLLIN, 0};
  return ::poll(&ready, 1, 30'000) == 1;
}

// A peer that sends its line in pieces never holds up the running copy: each call takes what is there and
// returns, and the line is completed on a later call, as the main loop makes them when the peer sends more.
TEST(SingleInstance, ASlowPeerIsReadOnLaterTurnsWithoutWaiting) {
  test::TempDir dir;
  const fs::path folder = dir / "app";
  auto held = SingleInstance::acquire(folder);
  ASSERT_TRUE(held.has_value());
  ASSERT_TRUE(held->listen());

  const int slow = connectTo(folder);
  ASSERT_TRUE(becomesReady(*held));
  EXPECT_FALSE(held->acceptRequest());  // connected, nothing sent yet
  ASSERT_EQ(::send(slow, "pres", 4, MSG_NOSIGNAL), 4);
  ASSERT_TRUE(becomesReady(*held));
  EXPECT_FALSE(held->acceptRequest());  // half a line
  // Meanwhile another start asks at once and is answered at once.
  const int quick = connectTo(folder);
  ASSERT_EQ(::send(quick, "present\n", 8, MSG_NOSIGNAL), 8);
  ASSERT_TRUE(becomesReady(*held));
  EXPECT_TRUE(held->acceptRequest());
  ASSERT_EQ(::send(slow, "ent\n", 4, MSG_NOSIGNAL), 4);
  ASSERT_TRUE(becomesReady(*held));
  EXPECT_TRUE(held->acceptRequest());
  ::close(slow);
  ::close(quick);

  // Peers that connect and never finish their line are dropped, the longest-waiting first, once more are
  // waiting than the limit; the ones after them are still read.
  std::vector<int> silent;
  for (std::size_t i = 0; i < SingleInstance::kMaximumWaitingPeers + 2; ++i) {
    silent.push_back(connectTo(folder));
    ASSERT_TRUE(becomesReady(*held));
    EXPECT_FALSE(held->acceptRequest());
  }
  char byte = 0;
  EXPECT_EQ(::recv(silent.front(), &byte, 1, 0), 0) << "the first silent peer was closed";
  ASSERT_EQ(::send(silent.back(), "present\n", 8, MSG_NOSIGNAL), 8);
  ASSERT_TRUE(becomesReady(*held));
  EXPECT_TRUE(held->acceptRequest());
  for (const int peer : silent) ::close(peer);
}

// The socket's safety rests on the folder being the owner's alone, also when it existed before.
// A clean end removes the request socket; the lock file stays, so that every later start locks the same file.
TEST(SingleInstance, ACleanEndRemovesTheSocketAndKeepsTheLockFile) {
  test::TempDir dir;
  const fs::path folder = dir / "app";
  auto held = SingleInstance::acquire(folder);
  ASSERT_TRUE(held.has_value());
  ASSERT_TRUE(held->listen());
  ASSERT_TRUE(fs::exists(folder / SingleInstance::socketFileName));
  auto moved = std::move(held);  // a moved-from copy removes nothing
  held.reset();
  EXPECT_TRUE(fs::exists(folder / SingleInstance::socketFileName));
  EXPECT_TRUE(SingleInstance::requestPresent(folder));
  moved.reset();
  EXPECT_FALSE(fs::exists(folder / SingleInstance::socketFileName));
  EXPECT_TRUE(fs::is_regular_file(folder / SingleInstance::lockFileName));
  EXPECT_TRUE(SingleInstance::acquire(folder).has_value());
}

// A lock that cannot be taken is no lock: a folder or another user's file in the lock file's place fails
// the start (which then ends without touching the data, naming the file), never passes for a held lock.
TEST(SingleInstance, ALockFileThatCannotBeOpenedFailsTheStart) {
  test::TempDir dir;
  const fs::path folder = dir / "app";
  fs::create_directories(folder / SingleInstance::lockFileName);
  EXPECT_THROW(SingleInstance::acquire(folder), std::system_error);
  const std::string message = SingleInstance::cannotLockMessage(folder);
  EXPECT_NE(message.find("\u2068" + (folder / SingleInstance::lockFileName).string() + "\u2069"), std::string::npos);
  EXPECT_NE(message.find("مجلد البيانات مستخدم أو لا يمكن قفله"), std::string::npos);
}

TEST(SingleInstance, TheFolderIsMadeOwnerOnly) {
  test::TempDir dir;
  const fs::path folder = dir / "app";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(SingleInstance::acquire(folder).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const fs::path file = dir / "file";
  test::writeText(file, "x");
  EXPECT_THROW(SingleInstance::acquire(file), std::system_error);
}

}  // namespace
}  // namespace quorvel::app
