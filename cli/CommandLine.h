#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// The process's argument list as the dispatch sees it. A flag matches an element only when the element
// equals the flag's text exactly; every search covers the whole list, element 0 and operand positions
// included.
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  bool contains(std::string_view flag) const;

  // The `count` elements that directly follow the first occurrence of the flag, used unchanged, or
  // nothing when the flag is absent or fewer than `count` elements follow it. Elements after the operands
  // are ignored.
  std::optional<std::vector<std::string>> operands(std::string_view flag, std::size_t count) const;

  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
};

// An operand as a file location: the unchanged path text, a relative path counted from the current
// working folder.
std::filesystem::path operandPath(const std::string& operand);

}  // namespace quorvel::cli
