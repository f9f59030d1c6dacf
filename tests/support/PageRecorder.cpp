/*
 * Turns recorded scripts back into function names and parsed JSON, in recording order.
 */
#include "tests/support/PageRecorder.h"

#include <stdexcept>

namespace quorvel::test {

std::vector<PageRecorder::Reply> PageRecorder::replies() const {
  std::vector<Reply> result;
  for (const auto& script : scripts) {
    const std::string prefix = "window.";
    const auto open = script.find('(');
    if (!script.starts_with(prefix) || open == std::string::npos || !script.ends_with(");")) {
      throw std::runtime_error("not a reply call: " + script);
    }
    // The 3 covers the opening bracket and the closing ");". For "window.f({});" open is 8 and the
    // size 13, which leaves 2 characters, "{}".
    const std::string json = script.substr(open + 1, script.size() - open - 3);
    result.push_back({script.substr(prefix.size(), open - prefix.size()), nlohmann::json::parse(json)});
  }
  return result;
}

}  // namespace quorvel::test
