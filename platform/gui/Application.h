#pragma once

#include <functional>

namespace quorvel::platform::gui {

// What the application object asks of its delegate.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // The event loop runs and the application may bring up its windows; called once.
  virtual void applicationDidFinishLaunching() = 0;
  // Asked before the application quits on its own initiative (last window closed); false keeps it running.
  virtual bool applicationShouldTerminate() { return true; }
};

// The process's one application object on the GTK main loop. An ordinary application: it appears in the
// window list and quits when its last window closes, unless its delegate holds it.
class Application {
 public:
  static Application& shared();

  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationDelegate* delegate() const { return delegate_; }

  // Runs the main loop until the application terminates. Returns its status.
  int run();

  // Asks the application to quit (the delegate is consulted first).
  void terminate();

  // The native application object (GtkApplication*), for the window layer.
  void* nativeHandle() const { return native_; }

 private:
  Application();
  ApplicationDelegate* delegate_ = nullptr;
  void* native_ = nullptr;
};

}  // namespace quorvel::platform::gui
