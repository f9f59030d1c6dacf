#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

// The process's arguments, element 0 the program's path. Recorded once by the entry before anything reads
// them.
void recordProcessArguments(int argc, char** argv);
const std::vector<std::string>& processArguments();

enum class Stream { output, error };

// Writes text and one line feed to standard output or standard error and flushes that stream at once,
// so a status line is never lost to a later exit or a crash.
void writeStatusLine(Stream stream, std::string_view text);

// Keeps the libraries' own warnings (GLib, gdk-pixbuf, poppler) off standard error for the rest of the
// process, so a command-line mode's streams carry only its protocol lines.
void silenceLibraryDiagnostics();

// A file to remove if the process is terminated by a signal (SIGTERM, SIGINT, SIGHUP) while it exists:
// a half-written output that must not outlive a parent's time limit. Only one at a time; an empty path
// clears it. Takes effect once installTerminationCleanup() has run.
void setFileToRemoveOnTermination(const std::filesystem::path& file);
// Installs the handlers that remove that file and then end the process by the same signal.
void installTerminationCleanup();

// Holds back SIGTERM, SIGINT and SIGHUP on the calling thread while it lives: one that arrives meanwhile
// is delivered when the object ends, so the steps inside happen all or not at all as far as those signals
// go. Restores the previous mask.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  unsigned char previous_[128];  // the saved sigset_t
};

// Holds the same signals back for the rest of the process: the last steps of a mode (status line, flush,
// exit) then finish whatever arrives.
void holdTerminationSignalsUntilExit();

// Ends the process with the status after flushing both streams. Destructors of objects on the stack do
// not run: callers clean up what they own before calling this.
[[noreturn]] void exitProcess(int status);

}  // namespace quorvel::platform
