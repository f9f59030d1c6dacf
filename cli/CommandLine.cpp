/*
 * Exact-match lookups over the stored argument list, and the conversion of an operand into a path.
 * The lookups only read the list.
 */
#include "cli/CommandLine.h"

#include <algorithm>

namespace quorvel::cli {

bool CommandLine::contains(std::string_view flag) const {
  return std::find(arguments_.begin(), arguments_.end(), flag) != arguments_.end();
}

std::optional<std::vector<std::string>> CommandLine::operands(std::string_view flag, std::size_t count) const {
  const auto first = std::find(arguments_.begin(), arguments_.end(), flag);
  if (first == arguments_.end()) return std::nullopt;
  const auto position = static_cast<std::size_t>(first - arguments_.begin());
  // The last operand sits at index position + count: with the flag at 1 and a count of 4, six
  // elements suffice and five do not.
  if (position + count >= arguments_.size()) return std::nullopt;
  return std::vector<std::string>(first + 1, first + 1 + static_cast<std::ptrdiff_t>(count));
}

std::filesystem::path operandPath(const std::string& operand) {
  const std::filesystem::path path(operand);
  // An empty operand stays empty; joined to the working folder it would name that folder.
  if (path.is_absolute() || operand.empty()) return path;
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  return error ? path : cwd / path;
}

}  // namespace quorvel::cli
