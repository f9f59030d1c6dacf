#pragma once

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::pdfexport {

// The error of a failed PDF worker run (domain "QuorvelPDFGuidance"): the worker's exit status as its
// code, the full user message as its description, the worker's standard error (its first 4,096
// characters, and at most 16 KiB, cut at a code point) as the diagnostic for the log, and the failure kind ("layout",
// "resources", "disk", "permission" or "output").
class PDFGuidanceError : public std::exception {
 public:
  static constexpr std::string_view domain = "QuorvelPDFGuidance";

  PDFGuidanceError(int code, std::string description, std::string diagnostic, std::string errorCode)
      : code_(code),
        description_(std::move(description)),
        diagnostic_(std::move(diagnostic)),
        errorCode_(std::move(errorCode)) {}

  int code() const { return code_; }
  const std::string& errorDescription() const { return description_; }
  const std::string& diagnostic() const { return diagnostic_; }
  const std::string& errorCode() const { return errorCode_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int code_;
  std::string description_;
  std::string diagnostic_;
  std::string errorCode_;
};

// The worker did not end within its time limit and was stopped (domain "NativePDF", code 408).
class PDFWorkerTimeout : public std::exception {
 public:
  static constexpr std::string_view domain = "NativePDF";
  static constexpr int code = 408;
  PDFWorkerTimeout() = default;
  // `leftBehind`: for the diagnostics log, what the run could not clean up (a worker that outlived SIGKILL).
  explicit PDFWorkerTimeout(std::string leftBehind) : leftBehind_(std::move(leftBehind)) {}
  static const std::string& errorDescription();
  const std::string& leftBehind() const { return leftBehind_; }
  const char* what() const noexcept override { return errorDescription().c_str(); }

 private:
  std::string leftBehind_;
};

// Turns a failed export into one Arabic sentence for the user and a failure kind for the page. Every
// message ends with "بياناتك محفوظة.". Pure functions; none of them throws.
//
// Errors are classified, in this order: a PDFGuidanceError (its own message and kind); a PDFWorkerTimeout
// ("timeout"); a std::system_error of the POSIX domain (generic or system category) whose errno
// platform::classifySystemFailure calls no space ("disk": ENOSPC, EDQUOT) or no permission ("permission":
// EPERM, EACCES, EROFS), or a file in the place of a folder (ENOTDIR) or a name too long (ENAMETOOLONG), each
// told in its own words and of the kind "unknown"; an error that carries such a system error as the
// exception nested in it (std::throw_with_nested), classified as that inner error; anything else ("unknown").
namespace PDFExportGuidance {

// The guidance error for a worker that failed: its standard error (bytes that are not valid UTF-8 count
// as empty text) and its exit status. The kind comes from the first "PDF_ERROR_CODE:" line, overridden by
// "PDF_WORKER_BAD_CAIRO:" anywhere; a layout message names the page, row and column the worker reported.
PDFGuidanceError workerFailure(std::string_view standardError, int status);

std::string message(const std::exception_ptr& error);
std::string failureKind(const std::exception_ptr& error);

// A status line that reports a number: the digits right after `marker` (with no `field`), or after the
// last `field` on the rest of the marker's line. Digits are 1 to 5 digits followed by a non-digit or the
// end of the text; a longer run of digits is no number.
struct NumberPattern {
  std::string_view marker;
  std::string_view field;
};

// The number of the leftmost match of any of the patterns when it lies in 1...10,000; only that match is
// looked at, even if a later one would give a usable number. A plain scan: its stack use does not grow
// with the text, which may hold anything the report carried (a report kind of 100,000 bytes).
std::optional<int> number(std::span<const NumberPattern> patterns, std::string_view text);

}  // namespace PDFExportGuidance
}  // namespace quorvel::pdfexport
