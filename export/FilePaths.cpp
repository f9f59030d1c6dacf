/*
 * Normalises paths as text first and, for canonicalPath, then against the file system; an error
 * reported through the error code leads to a textual result, not an exception.
 */
#include "export/FilePaths.h"

#include <system_error>

namespace quorvel::pdfexport {

namespace fs = std::filesystem;

fs::path standardizedPath(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::absolute(path, error).lexically_normal();
  if (error) result = path.lexically_normal();
  // "/a/b/" becomes "/a/b", while the root "/" stays as it is.
  if (!result.has_filename() && result.has_parent_path() && result != result.root_path()) result = result.parent_path();
  return result;
}

fs::path canonicalPath(const fs::path& path) {
  const fs::path standardized = standardizedPath(path);
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(standardized, error);
  return error ? standardized : standardizedPath(resolved);
}

}  // namespace quorvel::pdfexport
