#pragma once

#include <filesystem>
#include <optional>

#include "platform/UniqueFd.h"

namespace quorvel::app {

// One running copy of the windowed application per application folder.
//
// The running copy holds an exclusive flock on ".running.lock" (0600) in the application folder; the
// system drops it when the process ends, however it ends, so a crash never blocks the next start. The
// holder listens on the Unix socket ".running.sock" beside it (the folder is owner-only, so only the same
// user reaches it); a later start that finds the lock taken sends the one request line and ends.
class SingleInstance final {
 public:
  static constexpr const char* lockFileName = ".running.lock";
  static constexpr const char* socketFileName = ".running.sock";
  // The only request a peer may send: bring the running window to the front.
  static constexpr const char* presentRequest = "present\n";

  // Takes the lock in `folder` (created owner-only when missing). None when another process holds it;
  // throws std::system_error when the folder or the lock file cannot be made.
  static std::optional<SingleInstance> acquire(const std::filesystem::path& folder);

  // Asks the copy that holds the lock in `folder` to present its window; false when it cannot be reached.
  static bool requestPresent(const std::filesystem::path& folder);

  // Starts listening on the socket, replacing a file left by an earlier copy. False when the socket cannot
  // be made (the path too long for a socket address, for one): the lock still holds, only the request of a
  // later start goes unanswered.
  bool listen();
  // The listening socket (non-blocking), or -1; ready to read when a peer connects.
  int listeningSocket() const { return socket_.get(); }
  // Accepts one waiting peer and reads its request, waiting at most a moment for it. True only for exactly
  // the present request; anything else, or nothing, is dropped.
  bool acceptRequest() const;

 private:
  SingleInstance(std::filesystem::path folder, platform::UniqueFd lock)
      : folder_(std::move(folder)), lock_(std::move(lock)) {}

  std::filesystem::path folder_;
  platform::UniqueFd lock_;
  platform::UniqueFd socket_;
};

}  // namespace quorvel::app
