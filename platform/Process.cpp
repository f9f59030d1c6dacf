/*
 * Holds process-wide services: the argument list, flushed status lines and exit, and the handling
 * of termination signals. One static path and its armed flag link setFileToRemoveOnTermination
 * with the handler that installTerminationCleanup registers. TerminationSignalsHeld and
 * holdTerminationSignalsUntilExit block those same signals, so the handler cannot cut into the
 * steps they cover.
 */
#include "platform/Process.h"

#include <glib.h>
#include <poppler-global.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace quorvel::platform {

namespace {
std::vector<std::string>& argumentStore() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void recordProcessArguments(int argc, char** argv) {
  auto& arguments = argumentStore();
  arguments.assign(argv, argv + argc);
}

const std::vector<std::string>& processArguments() { return argumentStore(); }

void writeStatusLine(Stream stream, std::string_view text) {
  std::FILE* file = stream == Stream::output ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

void silenceLibraryDiagnostics() {
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
}

namespace {

// Written only by the main thread; the handler reads the path only while armed is set.
char terminationFile[PATH_MAX + 1];
volatile sig_atomic_t terminationFileArmed = 0;

// The signal is blocked while its own handler runs, so the raised one stays pending and ends the
// process by the default action once this returns.
void removeAndRaise(int signal) {
  if (terminationFileArmed != 0) ::unlink(terminationFile);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void setFileToRemoveOnTermination(const std::filesystem::path& file) {
  // Disarmed before the copy, so a signal arriving halfway through cannot unlink a partly written
  // path. An empty or overlong path leaves it disarmed.
  terminationFileArmed = 0;
  const std::string& text = file.native();
  if (text.empty() || text.size() > PATH_MAX) return;
  // The extra byte is the terminator; a path of exactly PATH_MAX bytes still fits the buffer.
  std::memcpy(terminationFile, text.c_str(), text.size() + 1);
  terminationFileArmed = 1;
}

void installTerminationCleanup() {
  struct sigaction action {};
  action.sa_handler = removeAndRaise;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

namespace {
sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}
}  // namespace

// The header keeps the saved mask as plain bytes, so their number must cover this platform's
// sigset_t.
static_assert(sizeof(sigset_t) <= 128);

TerminationSignalsHeld::TerminationSignalsHeld() {
  // The old mask is saved, not assumed empty, so an inner hold that ends leaves an outer one in
  // force.
  const sigset_t held = terminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(previous_));
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_), nullptr);
}

void holdTerminationSignalsUntilExit() {
  const sigset_t held = terminationSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void exitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace quorvel::platform
