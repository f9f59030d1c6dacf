/*
 * Tracks four files by content and finds them again on demand. Construction stores for each one
 * its canonical path, a reference that follows it and a SHA-256 digest; resolving then tries the
 * place the reference reports, falls back to the stored path, and accepts a candidate only when
 * name, file type, permission and digest agree. The engine check builds on this: it resolves the
 * files, launches the resolved executable on a temporary folder and looks for the ready line in
 * its output.
 */
#include "export/PDFWorkerResources.h"

#include <system_error>
#include <vector>

#include "export/FilePaths.h"
#include "export/PDFWorkerProtocol.h"
#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/FileOperations.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"
#include "report/CairoResourceGuard.h"

namespace quorvel::pdfexport {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerName = ".cairo-pinned-source";
constexpr const char* kProbePrefix = "Quorvel-Engine-Probe-";

// symlink_status does not follow links, so a symbolic link is not a regular file here. A path that
// cannot be examined gives another type and thus false, without a throw.
bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

}  // namespace

const std::string& PDFWorkerResourceFailure::errorDescription() {
  // Static, so the pointer handed out by what() stays valid after the exception object is gone.
  static const std::string description =
      "تعذر الوصول إلى ملفات النسخة المشغّلة. يُرجى إغلاق التطبيق وفتح النسخة المثبتة مجددًا، ثم إعادة التصدير.";
  return description;
}

const char* PDFWorkerResourceFailure::what() const noexcept { return errorDescription().c_str(); }

// The reference is opened before the type is looked at so that the digest below is taken from the very
// file the reference follows, even if the path is replaced meanwhile.
PDFWorkerResources::TrackedFile::TrackedFile(const fs::path& file, bool executable)
    : original_(canonicalPath(file)), bookmark_(platform::FileReference::to(original_)), executable_(executable) {
  // The type is taken from the referenced file itself: reading a pipe put in its place would block.
  if (!bookmark_.isRegularFile()) throw PDFWorkerResourceFailure::unavailable();
  if (executable_ && !platform::isExecutableFile(original_)) throw PDFWorkerResourceFailure::unavailable();
  digest_ = platform::sha256Hex(bookmark_.readContents());
}

bool PDFWorkerResources::TrackedFile::accepts(const fs::path& candidate) const {
  // The name is compared before anything is read, so a renamed file is refused even with the same
  // bytes. Hashing, the costly step, comes last.
  if (candidate.filename() != original_.filename()) return false;
  if (!isRegularFile(candidate)) return false;
  if (executable_ && !platform::isExecutableFile(candidate)) return false;
  try {
    return platform::sha256Hex(platform::readFile(candidate)) == digest_;
  } catch (const std::system_error&) {
    return false;  // an unreadable candidate is skipped, never reported
  }
}

fs::path PDFWorkerResources::TrackedFile::resolve() const {
  std::vector<fs::path> candidates;
  // The reference may yield no path; the path of capture is then the sole candidate.
  if (const auto now = bookmark_.currentPath()) candidates.push_back(*now);
  candidates.push_back(original_);
  for (const fs::path& candidate : candidates) {
    const fs::path canonical = canonicalPath(candidate);
    if (accepts(canonical)) return canonical;
  }
  throw PDFWorkerResourceFailure::unavailable();
}

PDFWorkerResources::PDFWorkerResources(const fs::path& executable, const fs::path& font, const fs::path& logo)
    : executableFile_(executable, true),
      fontFile_(font),
      logoFile_(logo),
      markerFile_(standardizedPath(font).parent_path() / kMarkerName) {
  if (!report::CairoResourceGuard::isValid(font)) throw PDFWorkerResourceFailure::unavailable();
}

PDFWorkerResources::Resolved PDFWorkerResources::resolve() const {
  Resolved resolved{executableFile_.resolve(), fontFile_.resolve(), logoFile_.resolve()};
  const fs::path marker = markerFile_.resolve();
  // Each file resolves on its own, so a marker moved elsewhere with its name and bytes intact
  // still resolves. Comparing the folders ties it to the font.
  if (marker.parent_path() != resolved.font.parent_path()) throw PDFWorkerResourceFailure::unavailable();
  if (!report::CairoResourceGuard::isValid(resolved.font)) throw PDFWorkerResourceFailure::unavailable();
  return resolved;
}

void PDFWorkerResources::checkEngine(const platform::ChildTimeLimits& limits) const {
  // Resolved first, so refused files leave no folder behind and start no child.
  const Resolved files = resolve();
  const platform::ScopedFolder folder(platform::temporaryDirectory(), kProbePrefix);  // goes however the probe ends
  platform::ChildOptions options;
  options.limits = limits;
  const platform::ChildResult result = platform::runChild(
      PDFWorkerProtocol::engineCheckArguments(files.executable, files.font, files.logo, folder.path()), options);
  if (result.timedOut || !result.succeeded()) throw PDFWorkerResourceFailure::unavailable();
  // One invalid sequence rejects the whole output, even when a ready line is in it.
  if (!platform::isValidUtf8(result.standardOutput)) throw PDFWorkerResourceFailure::unavailable();
  for (const std::string& line : platform::outputLines(result.standardOutput)) {
    // The whole line must be equal, so a trailing space fails; other lines before or after it do
    // not matter.
    if (line == PDFWorkerProtocol::kEngineReady) return;
  }
  throw PDFWorkerResourceFailure::unavailable();
}

}  // namespace quorvel::pdfexport
