#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quorvel::shell {

// Right-to-left widgets (the application's text is Arabic) and the application icon from a PNG file; the
// default icon stays when the file is missing or not an image. Call once, before any window is made.
void prepareToolkit(const std::filesystem::path& iconFile);

// The application's main window: the app web view fills it (in an overlay, so that a panel can later lie
// over the page). A close request never closes it by itself: it goes to `closeRequested`, which decides
// whether the application quits.
class MainWindow {
 public:
  struct Appearance {
    std::string title;
    int width = 0, height = 0;  // default content size, logical pixels
    int minimumWidth = 0, minimumHeight = 0;
    double red = 0, green = 0, blue = 0;  // background, sRGB 0..1
  };

  MainWindow(const Appearance& appearance, void* pageWidget, std::function<void()> closeRequested);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void present();
  void* nativeHandle() const { return window_; }  // GtkWindow*

  struct Signals;

 private:
  void* window_ = nullptr;
  Signals* signals_ = nullptr;
};

}  // namespace quorvel::shell
