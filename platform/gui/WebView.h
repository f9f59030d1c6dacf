#pragma once

#include <filesystem>
#include <string>

namespace quorvel::platform::gui {

// An embedded web view. The app page's view keeps no website data (an ephemeral network session).
class WebView {
 public:
  explicit WebView(bool ephemeral);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Shows a local file, reading only files inside readAccessRoot.
  void loadFile(const std::filesystem::path& file, const std::filesystem::path& readAccessRoot);

  // Runs the script in the page's main world without waiting for its result.
  void evaluateScript(const std::string& script);

  void* nativeHandle() const { return native_; }

 private:
  void* native_ = nullptr;  // WebKitWebView*, owned by the widget tree once placed in a window
};

}  // namespace quorvel::platform::gui
