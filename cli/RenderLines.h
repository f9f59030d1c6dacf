#pragma once

#include "report/RenderObserver.h"

namespace quorvel::cli {

// The renderer's lines on the process's standard streams, each flushed at once: status lines on standard
// output, diagnostics on standard error, and the self-test markers on standard output only when the run
// prints them (the PDF self-test and the acceptance suite).
class StandardStreamRenderLines final : public report::RenderObserver {
 public:
  explicit StandardStreamRenderLines(bool selfTestStatus) : selfTestStatus_(selfTestStatus) {}
  void line(report::RenderLine kind, std::string_view text) override;

 private:
  bool selfTestStatus_;
};

}  // namespace quorvel::cli
