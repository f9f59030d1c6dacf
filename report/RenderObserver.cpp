/*
 * Keeps one process-wide observer pointer and forwards each reported line to it synchronously.
 */
#include "report/RenderObserver.h"

namespace quorvel::report {

namespace {
RenderObserver* installed = nullptr;
}  // namespace

// Overwrites the previous observer without returning it.
void setRenderObserver(RenderObserver* observer) { installed = observer; }

void reportRenderLine(RenderLine kind, std::string_view text) {
  if (installed != nullptr) installed->line(kind, text);
}

}  // namespace quorvel::report
