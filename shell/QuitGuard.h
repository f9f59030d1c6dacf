#pragma once

#include <cstdint>
#include <functional>

namespace quorvel::shell {

// On Linux there is no Dock or menu to quit from: closing the main window is the request to quit, and so
// are SIGTERM and SIGINT. Both kinds go through one decision.
enum class QuitRequest { closeMainWindow, quitApplication };

// What the decision looks at, read on the main thread at the moment of the request.
struct QuitFacts {
  std::int64_t activeExports = 0;  // an export being prepared or previewed
  bool pagedLoadRunning = false;
  bool patchOpenOrFailed = false;  // a staged patch is open, or the last one failed
};

enum class QuitDecision {
  refuseExportBusy,  // alert, bring the preview forward, keep running
  quitNow,
  askUnsavedChanges,  // first button keeps the window; the second discards the patch and quits
};

// The first rule that applies decides: an export under way refuses; a running paged load quits at once;
// an open or failed staged patch asks; otherwise quit.
QuitDecision decideQuit(const QuitFacts& facts);

// Runs the decision with its alerts. At most one guard alert is shown at a time: a request that arrives
// while one is open only brings that alert forward. Everything runs on the main thread.
class QuitGuard {
 public:
  struct Hooks {
    std::function<QuitFacts()> facts;
    std::function<void()> bringPreviewForward;  // the first open preview, when there is one
    std::function<void()> discardPatch;         // deletes the open patch's stage file and forgets it
    std::function<void()> quit;                 // ends the main loop
  };

  explicit QuitGuard(Hooks hooks) : hooks_(std::move(hooks)) {}

  void request(QuitRequest request);

  // SIGTERM and SIGINT become quitApplication requests on the main loop.
  void installSignalHandlers();

 private:
  Hooks hooks_;
  void* openAlert_ = nullptr;  // GtkWindow* of the guard alert being shown
};

}  // namespace quorvel::shell
