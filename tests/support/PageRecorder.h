#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bridge/ScriptMessage.h"

namespace quorvel::test {

// A page that records every script the native side asks it to evaluate, and reads the replies back.
class PageRecorder final : public bridge::PageSink {
 public:
  struct Reply {
    std::string function;
    nlohmann::json payload;
  };

  void evaluateScript(const std::string& script) override { scripts.push_back(script); }

  // Every recorded script parsed as "window.<function>(<JSON>);"; a script of another shape fails the
  // calling test through an exception.
  std::vector<Reply> replies() const;
  void clear() { scripts.clear(); }

  std::vector<std::string> scripts;
};

}  // namespace quorvel::test
