// The lock and the request socket of the one running copy.
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/WorkFolder.h"

namespace quorvel::app {

namespace {

namespace fs = std::filesystem;

// Adds the descriptor to the epoll set, to be reported when it can be read.
bool watch(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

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
  platform::createOwnerOnlyFolder(folder);
  const fs::path file = folder / lockFileName;
  platform::UniqueFd lock(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) throw lastError("open " + file.string());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw lastError("flock " + file.string());
  }
  return SingleInstance(folder, std::move(lock));
}

SingleInstance::~SingleInstance() {
  if (!socket_) return;
  // Only the copy that holds the lock binds the socket, so the file at the path is the one made here.
  if (const auto address = socketAddress(folder_)) ::unlink(address->sun_path);
}

std::string SingleInstance::cannotLockMessage(const fs::path& folder) {
  // The path goes last, on a line of its own: it cannot be wrapped, and it must not run over the Arabic text.
  return "مجلد البيانات مستخدم أو لا يمكن قفله، فلن يعمل التطبيق عليه حتى لا تتعارض نسختان على البيانات نفسها. "
         "أُغلق التطبيق دون المساس بالبيانات.\n"
         "إن لم يكن التطبيق مفتوحًا، فتأكد من أن ملف القفل ملف عادي يملكه حسابك:\n"
         "\u2068" +
         (folder / lockFileName).string() + "\u2069";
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
  platform::UniqueFd ready(::epoll_create1(EPOLL_CLOEXEC));
  if (!ready || !watch(ready.get(), socket.get())) return false;
  socket_ = std::move(socket);
  ready_ = std::move(ready);
  return true;
}

bool SingleInstance::acceptRequest() {
  epoll_event events[kMaximumWaitingPeers + 1];
  const int count = ::epoll_wait(ready_.get(), events, static_cast<int>(std::size(events)), 0);
  bool present = false;
  for (int i = 0; i < count; ++i) {
    if (events[i].data.fd == socket_.get()) {
      present = acceptPeers() || present;
    } else {
      present = readPeer(events[i].data.fd) || present;
    }
  }
  return present;
}

bool SingleInstance::acceptPeers() {
  bool present = false;
  for (;;) {
    platform::UniqueFd peer(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) return present;
    // A peer that connects and never finishes its line must not hold descriptors for ever: past the
    // limit the one that has waited longest is dropped.
    if (peers_.size() >= kMaximumWaitingPeers) dropPeer(peers_.front().fd.get());
    const int fd = peer.get();
    if (!watch(ready_.get(), fd)) continue;
    peers_.push_back({std::move(peer), {}});
    present = readPeer(fd) || present;  // what it has sent already
  }
}

bool SingleInstance::readPeer(int fd) {
  const auto peer = std::find_if(peers_.begin(), peers_.end(), [fd](const Peer& p) { return p.fd.get() == fd; });
  if (peer == peers_.end()) return false;
  const std::string_view expected = presentRequest;
  // One byte more than the request is enough to tell a longer text from it.
  char buffer[16];
  const size_t room = expected.size() + 1 - peer->received.size();
  const ssize_t count = ::recv(fd, buffer, std::min(room, sizeof buffer), 0);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return false;  // the rest comes on a later turn
  if (count > 0) peer->received.append(buffer, static_cast<size_t>(count));
  // Decided once the line is as long as the request, or the peer has closed or failed.
  if (count > 0 && peer->received.size() < expected.size()) return false;
  const bool present = peer->received == expected;
  dropPeer(fd);
  return present;
}

void SingleInstance::dropPeer(int fd) {
  ::epoll_ctl(ready_.get(), EPOLL_CTL_DEL, fd, nullptr);
  std::erase_if(peers_, [fd](const Peer& peer) { return peer.fd.get() == fd; });
}

}  // namespace quorvel::app
