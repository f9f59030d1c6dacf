// The lock and the request socket of the one running copy.
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/WorkFolder.h"

namespace quorvel::app {

namespace {

namespace fs = std::filesystem;

// How long the running copy waits for a connected peer's request line.
constexpr int kRequestWaitMilliseconds = 500;

std::system_error lastError(const std::string& what) { return std::system_error(errno, std::generic_category(), what); }

// The socket's address, or none when the path does not fit in one.
std::optional<sockaddr_un> socketAddress(const fs::path& folder) {
  const std::string path = (folder / SingleInstance::socketFileName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

std::optional<SingleInstance> SingleInstance::acquire(const fs::path& folder) {
  platform::createDirectories(folder.parent_path(), 0755);  // as the application folder's own parents
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw lastError("mkdir " + folder.string());
  const fs::path file = folder / lockFileName;
  platform::UniqueFd lock(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) throw lastError("open " + file.string());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw lastError("flock " + file.string());
  }
  return SingleInstance(folder, std::move(lock));
}

bool SingleInstance::requestPresent(const fs::path& folder) {
  const auto address = socketAddress(folder);
  if (!address) return false;
  platform::UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!peer) return false;
  if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return false;
  const std::string_view request = presentRequest;
  return ::send(peer.get(), request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
}

bool SingleInstance::listen() {
  const auto address = socketAddress(folder_);
  if (!address) return false;
  // Holding the lock, any socket file here was left by a copy that has ended.
  ::unlink(address->sun_path);
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return false;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) return false;
  ::chmod(address->sun_path, 0600);
  if (::listen(socket.get(), 4) != 0) return false;
  socket_ = std::move(socket);
  return true;
}

bool SingleInstance::acceptRequest() const {
  platform::UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!peer) return false;
  const std::string_view expected = presentRequest;
  char buffer[16];
  size_t received = 0;
  // Read until the request is complete, the peer closes or sends too much, or the wait runs out.
  while (received <= expected.size()) {
    pollfd ready{peer.get(), POLLIN, 0};
    if (::poll(&ready, 1, kRequestWaitMilliseconds) <= 0) break;
    const ssize_t count = ::recv(peer.get(), buffer + received, sizeof(buffer) - received, 0);
    if (count <= 0) break;
    received += static_cast<size_t>(count);
    if (received >= expected.size()) break;
  }
  return std::string_view(buffer, received) == expected;
}

}  // namespace quorvel::app
