#pragma once

#include <string>

namespace quorvel::platform::gui {

class WebView;

// A top-level window of the application. Sizes are in logical pixels (the design's points).
class Window {
 public:
  Window(const std::string& title, int width, int height);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void setMinimumSize(int width, int height);
  void setBackgroundColor(double red, double green, double blue);
  void setContent(WebView& view);
  void present();

  void* nativeHandle() const { return native_; }

 private:
  void* native_ = nullptr;  // GtkWindow*, owned by GTK's window list
};

}  // namespace quorvel::platform::gui
