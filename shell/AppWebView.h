#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/ScriptMessage.h"
#include "platform/CrashTraces.h"

namespace quorvel::shell {

// Why the page's web process ended on its own, as the engine tells it.
struct WebProcessEnding {
  // The engine says `crashed` of every process that went away unasked: one that broke down, and also one
  // killed from outside (by a person, or by the kernel short of memory).
  enum class Reason { crashed, exceededMemoryLimit, other };
  Reason reason = Reason::crashed;
  int engineValue = 0;  // the engine's own value of the reason
};

// The web view that shows the application's own page from the bundle's "web" folder.
//
// Message gate, WebKitGTK side: the page's message handlers live in an isolated script world of our own,
// and the only script of that world (the relay) runs in the top frame alone. The page posts through
// window.webkit.messageHandlers.<name>.postMessage(body) as in any WebKit host; in the page's own world
// that call is a small shim that hands the message to the relay with window.postMessage. The relay takes a
// message only when it was posted by its own window (a frame of the page posting to its parent is
// refused there) and forwards it to the native handler together with its frame's location, which the
// page's script cannot change from its world. Every message therefore arrives as a bridge::ScriptMessage
// of this view's top frame with that frame's URL; the delegate's gate then checks view and URL.
//
// Navigation stays inside the web folder: every navigation elsewhere and every new window is refused.
// A load that failed (WebKitGTK still reports it as finished) never runs the page-loaded hook, and the
// engine's own error page is not shown. When the web process ends on its own, the owner is told why; the
// view then stays empty until the owner reloads it.
//
// Replies (bridge::PageSink) are evaluated in the page's own world without waiting for a result.
class AppWebView final : public bridge::PageSink {
 public:
  struct Callbacks {
    std::function<void(const bridge::ScriptMessage&)> message;  // every relayed script message
    std::function<void()> pageLoaded;                           // a load of the page finished without failure
    // The page's web process ended on its own (a crash, or the memory limit): the view shows nothing
    // more until the page is loaded again.
    std::function<void(const WebProcessEnding&)> processTerminated;
    // A new load of the page began (a reload, or the first load): the page shown so far is going away.
    std::function<void()> pageLeaving;
  };

  // The handler names are registered in the given order. `webRoot` is the folder the view may show.
  AppWebView(const std::vector<std::string>& handlerNames, std::filesystem::path webRoot, Callbacks callbacks);
  ~AppWebView() override;
  AppWebView(const AppWebView&) = delete;
  AppWebView& operator=(const AppWebView&) = delete;

  // Adds a script to the page's own world, injected at document start into the top frame only.
  void addTopFrameScript(const std::string& source);
  // Shows the file, with read access to the web root.
  void loadFile(const std::filesystem::path& file);
  // Loads the current page again (in a new web process after the old one ended).
  void reload();
  // The reload after the web process ended on its own, paced by ReloadPacer with kReloadSpacing: at once
  // the first time, and at most once per spacing when the new process ends again and again.
  void reloadAfterEnding();
  static constexpr std::chrono::seconds kReloadSpacing{5};

  void evaluateScript(const std::string& script) override;

  void* widget() const { return view_; }  // GtkWidget* of the WebKitWebView

  struct Signals;  // what the engine's signal handlers reach

 private:
  void* view_ = nullptr;     // WebKitWebView*, one reference held by this object
  void* manager_ = nullptr;  // WebKitUserContentManager*
  Signals* signals_ = nullptr;
};

// When the page may load again after its web process ended: at once when the last such reload is at least
// `spacing` ago (or there was none), else when that time is up. A page whose web process ends as soon as it
// starts therefore costs one new process per spacing, not one per main-loop turn.
class ReloadPacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ReloadPacer(Clock::duration spacing) : spacing_(spacing) {}
  // An ending at `now`: how long to wait before the reload (zero: reload now), or none when a reload is
  // already waiting.
  std::optional<Clock::duration> ended(Clock::time_point now);
  // The reload has run, at `now`.
  void reloaded(Clock::time_point now);

 private:
  Clock::duration spacing_;
  std::optional<Clock::time_point> lastReload_;
  bool waiting_ = false;
};

// The envelope the relay hands to the native side, as JSON text: {"name", "href", "body"}. Builds the
// message for the given view; a text that is not such an object gives none. `isMainFrame` is true because
// the relay exists in the top frame only.
std::optional<bridge::ScriptMessage> scriptMessageFromRelay(const std::string& envelopeJSON, const void* view);

// The diagnostics log's line for an ending of the page's web process after which the page is loaded again:
// the reason, and where what a crash leaves is to be found on this machine, from the traces this process
// passes on to its web process (the engine's messages go to the standard error it inherits; the kernel may
// log a fault; a core dump follows the kernel's pattern and the inherited core size limit, and is written
// inside the engine's sandbox, which has a file system of its own, unless the pattern hands it to a
// collector program).
std::string webProcessEndingNote(const WebProcessEnding& ending, const platform::CrashTraces& traces);

// The app view's navigation policy: true exactly for a file URL whose path, with dot segments resolved,
// lies inside `webRoot` (the folder itself is outside). Query and fragment do not take part.
bool appViewMayNavigate(const std::string& uri, const std::filesystem::path& webRoot);

}  // namespace quorvel::shell
