#pragma once

#include <string_view>

namespace quorvel::report {

// What a line the renderer (and the export checks built on it) reports is for:
//   selfTestStatus  a marker of the PDF self-test and acceptance runs (for standard output, and only in
//                   those runs);
//   status          a status line for standard output;
//   diagnostic      a diagnostic line for standard error, read back by the parent of a worker.
enum class RenderLine { selfTestStatus, status, diagnostic };

// Receives the renderer's status lines and diagnostics. The renderer never writes to a stream or reads the
// process's arguments itself: a command-line mode installs an observer that decides where lines go; with
// none installed they go nowhere. Lines carry no line feed.
class RenderObserver {
 public:
  virtual ~RenderObserver() = default;
  virtual void line(RenderLine kind, std::string_view text) = 0;
};

// Installs the process's observer (nullptr: none); the caller keeps it alive while it is installed. Set it
// before rendering starts; it is read from the rendering thread without a lock.
void setRenderObserver(RenderObserver* observer);

// Hands one line to the installed observer, if any.
void reportRenderLine(RenderLine kind, std::string_view text);

}  // namespace quorvel::report
