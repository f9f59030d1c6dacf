#pragma once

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

// Ends the process with the status after flushing both streams. Destructors of objects on the stack do
// not run: callers clean up what they own before calling this.
[[noreturn]] void exitProcess(int status);

}  // namespace quorvel::platform
