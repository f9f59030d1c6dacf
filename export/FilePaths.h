#pragma once

#include <filesystem>

namespace quorvel::pdfexport {

// The path made absolute (from the working folder) with "." and ".." components removed and without a
// trailing separator. Purely textual: symbolic links are not looked at.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// The standardised path with every symbolic link in the part of it that exists resolved.
std::filesystem::path canonicalPath(const std::filesystem::path& path);

}  // namespace quorvel::pdfexport
