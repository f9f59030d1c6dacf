#pragma once

#include <filesystem>
#include <deque>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

namespace quorvel::app {

// One running copy of the windowed application per application folder.
//
// The running copy holds an exclusive flock on ".running.lock" (0600) in the application folder; the
// system drops it when the process ends, however it ends, so a crash never blocks the next start. The
// holder listens on the Unix socket ".running.sock" beside it (the folder is owner-only, so only the same
// user reaches it); a later start that finds the lock taken sends the one request line and ends.
//
// At a clean end (the object released) the socket file goes, while the lock still holds; the lock file
// stays for good: removing it would let a start still waiting on the old file and a start that made a new
// one both take "the" lock. After a crash the socket file stays until the next copy listens.
class SingleInstance final {
 public:
  static constexpr const char* lockFileName = ".running.lock";
  static constexpr const char* socketFileName = ".running.sock";
  // The only request a peer may send: bring the running window to the front.
  static constexpr const char* presentRequest = "present\n";

  // Takes the lock in `folder` (created owner-only when missing). None when another process holds it;
  // throws std::system_error when the folder or the lock file cannot be made.
  static std::optional<SingleInstance> acquire(const std::filesystem::path& folder);

  SingleInstance(SingleInstance&&) noexcept = default;
  SingleInstance& operator=(SingleInstance&&) noexcept = default;
  // Removes the socket file when this object listens on it, before the lock is let go.
  ~SingleInstance();

  // What a start that cannot take the lock says before it ends without touching the data: the folder is in
  // use or cannot be locked, naming the lock file (set apart, so the path reads left to right).
  static std::string cannotLockMessage(const std::filesystem::path& folder);

  // Asks the copy that holds the lock in `folder` to present its window; false when it cannot be reached.
  static bool requestPresent(const std::filesystem::path& folder);

  // Starts listening on the socket, replacing a file left by an earlier copy. False when the socket cannot
  // be made (the path too long for a socket address, for one): the lock still holds, only the request of a
  // later start goes unanswered.
  bool listen();
  // The descriptor for the main loop to watch: ready to read when a peer connects or a connected peer has
  // sent more; -1 before listen() has succeeded. (An epoll set of the socket and the connected peers.)
  int listeningSocket() const { return ready_.get(); }
  // Takes what is ready without waiting: accepts waiting peers and reads what connected peers have sent,
  // so a peer that sends slowly never holds up the main thread; its line is completed on later calls.
  // True when a peer's request was exactly the present request; anything else, or a peer that closes
  // early, is dropped. At most kMaximumWaitingPeers peers wait for their lines; beyond that the one that
  // has waited longest is dropped.
  bool acceptRequest();
  static constexpr std::size_t kMaximumWaitingPeers = 4;

 private:
  struct Peer {
    platform::UniqueFd fd;
    std::string received;  // the bytes of its line so far
  };

  SingleInstance(std::filesystem::path folder, platform::UniqueFd lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}
  bool acceptPeers();
  bool readPeer(int fd);
  void dropPeer(int fd);

  std::filesystem::path folder_;
  platform::UniqueFd lock_;
  platform::UniqueFd socket_;
  platform::UniqueFd ready_;  // epoll set of socket_ and the peers
  std::deque<Peer> peers_;    // oldest first
};

}  // namespace quorvel::app
