#pragma once

#include <filesystem>
#include <optional>

namespace quorvel::cli {

class CommandLine;

// The "--pdf-acceptance-suite" mode: runs the PDF acceptance suite on the two operands after the flag (suite
// file, destination folder) with the web resource folder's font ("assets/fonts/Cairo-Variable.ttf") and
// logo ("assets/ministry-mark.png"), which it passes on unchecked. The suite writes its own lines; when it
// returns the mode exits 0 and adds nothing. With fewer than two operands, without a resource folder, or
// when the suite throws, the mode writes "PDF_ACCEPTANCE_SUITE_FAILED" on standard error (never the
// error's description) and exits 4.
[[noreturn]] void runPdfAcceptanceSuite(const CommandLine& commandLine,
                                        const std::optional<std::filesystem::path>& webFolder);

}  // namespace quorvel::cli
