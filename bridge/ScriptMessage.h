#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::bridge {

// One script message as the web view delivers it: the name it was posted under, its body converted from
// the page's value (object -> JSON object, string -> text, number -> number, true/false -> Boolean, array
// -> list; no body -> null), and what the message gate needs to know about where it came from.
struct ScriptMessage {
  std::string name;
  nlohmann::json body;
  const void* webView = nullptr;        // the view that posted it; nullptr when that view is gone
  bool isMainFrame = false;             // posted by the page's top frame
  std::optional<std::string> frameURL;  // the posting frame's own URL
};

// Where replies go: the application page's script context. The real one is the app web view; tests record.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Evaluates the script in the page without waiting for, or looking at, a result.
  virtual void evaluateScript(const std::string& script) = 0;
};

}  // namespace quorvel::bridge
