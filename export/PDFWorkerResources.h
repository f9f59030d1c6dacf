#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/FileReference.h"

namespace quorvel::pdfexport {

// The worker's files cannot be found or launched. One case only; its description tells the user to
// reopen the installed copy.
class PDFWorkerResourceFailure : public std::exception {
 public:
  enum class Case { unavailable };
  static PDFWorkerResourceFailure unavailable() { return PDFWorkerResourceFailure(); }

  Case kind() const { return Case::unavailable; }
  static const std::string& errorDescription();
  const char* what() const noexcept override;
  bool operator==(const PDFWorkerResourceFailure&) const { return true; }

 private:
  PDFWorkerResourceFailure() = default;
};

// The files the PDF worker and the engine probe run with: the application's own executable, the Cairo
// font, the ministry logo and the font's pin marker ".cairo-pinned-source" beside it. Captured once at
// start-up and resolved again before every child run, so that the very same files are found after the
// bundle has been moved or renamed while the application runs, and refused when they were changed,
// replaced, renamed or removed. Immutable; copies share the file references and may be handed to other
// threads. Every resolve() reads and hashes all four files in full; nothing is cached.
class PDFWorkerResources {
 public:
  // One tracked file: where it was at capture (canonical: "." and ".." removed, then every symbolic link
  // resolved), a reference that follows it across moves on its file system, the SHA-256 of its contents
  // at capture and whether it must be executable.
  class TrackedFile {
   public:
    // Throws PDFWorkerResourceFailure (not a regular file, or not executable when it must be) or
    // std::system_error (missing file, unreadable contents, no reference possible).
    explicit TrackedFile(const std::filesystem::path& file, bool executable = false);

    // The canonical path of the same file now: first where the reference finds it, then at the path of
    // capture. A candidate counts only with the same file name, as a regular (and, when required,
    // executable) file whose SHA-256 equals the captured one. Throws PDFWorkerResourceFailure.
    std::filesystem::path resolve() const;

    const std::filesystem::path& original() const { return original_; }
    // SHA-256 of the contents at capture, 64 lower-case hexadecimal digits.
    const std::string& digest() const { return digest_; }
    bool executable() const { return executable_; }

   private:
    bool accepts(const std::filesystem::path& candidate) const;

    std::filesystem::path original_;
    platform::FileReference bookmark_;
    std::string digest_;
    bool executable_ = false;
  };

  struct Resolved {
    std::filesystem::path executable;
    std::filesystem::path font;
    std::filesystem::path logo;
  };

  // Tracks the executable (which must be executable), the font, the logo and ".cairo-pinned-source" in
  // the font's folder, in this order, then requires the font guard to accept the font. Throws as
  // TrackedFile does, or PDFWorkerResourceFailure for a font the guard refuses.
  PDFWorkerResources(const std::filesystem::path& executable, const std::filesystem::path& font,
                     const std::filesystem::path& logo);

  // The current paths of the executable, the font and the logo. The marker must still lie in the resolved
  // font's folder and the font guard must accept the resolved font. Throws PDFWorkerResourceFailure.
  Resolved resolve() const;

  // The engine probe's time limits: 12 s to finish, then SIGTERM, 2 s, SIGKILL, 2 s.
  static constexpr platform::ChildTimeLimits engineProbeLimits{std::chrono::seconds(12), std::chrono::seconds(2),
                                                               std::chrono::seconds(2)};

  // Runs the resolved executable as the engine probe ("--pdf-engine-check" font logo folder) on a fresh
  // owner-only folder "Quorvel-Engine-Probe-<UUID>" in the temporary folder, and passes only when the
  // child exits with status 0 having written the standard-output line "PDF_ENGINE_READY". The folder is
  // removed in every case. Throws PDFWorkerResourceFailure (a failed resolve() passes through as it is).
  void checkEngine(const platform::ChildTimeLimits& limits = engineProbeLimits) const;

  const TrackedFile& executableFile() const { return executableFile_; }
  const TrackedFile& fontFile() const { return fontFile_; }
  const TrackedFile& logoFile() const { return logoFile_; }
  const TrackedFile& markerFile() const { return markerFile_; }

 private:
  TrackedFile executableFile_;
  TrackedFile fontFile_;
  TrackedFile logoFile_;
  TrackedFile markerFile_;
};

}  // namespace quorvel::pdfexport
