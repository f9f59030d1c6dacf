/*
 * Sends each line to a standard stream by its kind; the switch has no default, so a kind without a
 * case would be written nowhere.
 */
#include "cli/RenderLines.h"

#include "platform/Process.h"

namespace quorvel::cli {

void StandardStreamRenderLines::line(report::RenderLine kind, std::string_view text) {
  switch (kind) {
    case report::RenderLine::selfTestStatus:
      if (selfTestStatus_) platform::writeStatusLine(platform::Stream::output, text);
      return;
    case report::RenderLine::status: platform::writeStatusLine(platform::Stream::output, text); return;
    case report::RenderLine::diagnostic: platform::writeStatusLine(platform::Stream::error, text); return;
  }
}

}  // namespace quorvel::cli
