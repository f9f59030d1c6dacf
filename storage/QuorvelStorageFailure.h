#pragma once

#include <exception>
#include <string>

namespace quorvel::storage {

// The one error type of the state storage engine. Its description (what()) is the case's Arabic prefix
// followed directly by the message, with nothing between and nothing after; it is the text that callers
// pass on to the page or show in an alert. Errors of other origins (file system, JSON reader) pass through
// the store unchanged.
class QuorvelStorageFailure : public std::exception {
 public:
  enum class Case {
    sqlite,        // a SQLite call failed or answered unexpectedly
    invalidState,  // input or stored data has the wrong shape
    verification,  // a version, revision, integrity, comparison or guard check failed
  };

  static QuorvelStorageFailure sqlite(std::string message) { return {Case::sqlite, std::move(message)}; }
  static QuorvelStorageFailure invalidState(std::string message) { return {Case::invalidState, std::move(message)}; }
  static QuorvelStorageFailure verification(std::string message) { return {Case::verification, std::move(message)}; }

  // The same failure with the system's own account of it (SQLite's English message, the file's path) kept
  // apart from the description: it is for the diagnostics log and never reaches the page or an alert.
  QuorvelStorageFailure withDetail(std::string detail) && {
    detail_ = std::move(detail);
    return std::move(*this);
  }

  Case kind() const { return case_; }
  const std::string& message() const { return message_; }
  const std::string& description() const { return description_; }
  const std::string& detail() const { return detail_; }  // empty when there is none
  const char* what() const noexcept override { return description_.c_str(); }

  static const char* prefix(Case c);

 private:
  QuorvelStorageFailure(Case c, std::string message);

  Case case_;
  std::string message_;
  std::string description_;
  std::string detail_;
};

}  // namespace quorvel::storage
