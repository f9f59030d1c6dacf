#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace quorvel::platform {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> childEnvironment(const ChildOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Owns the spawn attribute and file-action objects for the length of one spawn.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throwLastSystemError("pipe2");
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
}

pid_t spawnChild(const std::vector<std::string>& argv, const ChildOptions& options, int outFd, int errFd) {
  SpawnSetup setup;
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, errFd, 2);
  if (options.workingDirectory) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory->c_str());
  }
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = childEnvironment(options);
  auto argp = pointers(arguments);
  auto envp = pointers(environment);
  pid_t pid = -1;
  const int status = ::posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attributes, argp.data(), envp.data());
  if (status != 0) throwSystemError("spawn " + argv[0], status);
  return pid;
}

// Reads what is available from the open pipes for at most `wait`; closes a pipe at its end of file.
void pumpPipes(UniqueFd& out, UniqueFd& err, std::string& outText, std::string& errText,
               std::chrono::milliseconds wait) {
  pollfd fds[2];
  nfds_t count = 0;
  if (out) fds[count++] = {out.get(), POLLIN, 0};
  if (err) fds[count++] = {err.get(), POLLIN, 0};
  if (count == 0) {
    ::poll(nullptr, 0, static_cast<int>(wait.count()));
    return;
  }
  const int ready = ::poll(fds, count, static_cast<int>(wait.count()));
  if (ready <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    UniqueFd& pipe = fds[i].fd == out.get() ? out : err;
    std::string& text = fds[i].fd == out.get() ? outText : errText;
    char buffer[65536];
    const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      pipe.reset();
  }
}

void recordStatus(int status, ChildResult& result) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) throwSystemError("spawn: empty argument list", EINVAL);
  UniqueFd outRead, outWrite, errRead, errWrite;
  makePipe(outRead, outWrite);
  makePipe(errRead, errWrite);
  const pid_t pid = spawnChild(argv, options, outWrite.get(), errWrite.get());
  outWrite.reset();
  errWrite.reset();

  ChildResult result;
  result.processId = pid;
  enum class Phase { running, terminated, killed } phase = Phase::running;
  auto deadline = Clock::now() + options.limits.limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      recordStatus(status, result);
      break;
    }
    if (Clock::now() >= deadline) {
      if (phase == Phase::running) {
        result.timedOut = true;
        ::kill(-pid, SIGTERM);
        phase = Phase::terminated;
        deadline = Clock::now() + options.limits.terminateGrace;
      } else if (phase == Phase::terminated) {
        ::kill(-pid, SIGKILL);
        phase = Phase::killed;
        deadline = Clock::now() + options.limits.killGrace;
      } else {
        // SIGKILL cannot be refused, but a child in uninterruptible sleep ends only when that sleep does:
        // it is reaped in the background, and the caller goes on.
        result.abandoned = true;
        std::thread([pid] {
          int ignored = 0;
          while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
          }
        }).detach();
        break;
      }
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pumpPipes(outRead, errRead, result.standardOutput, result.standardError,
              std::min(left, std::chrono::milliseconds(outRead || errRead ? 50 : 10)));
  }
  // Whatever the child wrote before it ended is still in the pipes; take it without waiting on a
  // descendant that might hold the write ends open.
  for (auto* pipe : {&outRead, &errRead}) {
    if (*pipe) ::fcntl(pipe->get(), F_SETFL, O_NONBLOCK);
  }
  while (outRead || errRead) {
    const size_t before = result.standardOutput.size() + result.standardError.size();
    pumpPipes(outRead, errRead, result.standardOutput, result.standardError, std::chrono::milliseconds(0));
    if (result.standardOutput.size() + result.standardError.size() == before) break;
  }
  return result;
}

std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace quorvel::platform
