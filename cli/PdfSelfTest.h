#pragma once

namespace quorvel::cli {

class CommandLine;

// The "--pdf-self-test" mode (no operands): renders the 23 synthetic fixtures with the bundle's Cairo font
// and logo into a fresh "VornSmoke-<UUID>" work folder inside the caches folder's
// "org.vorn.moltrevian.quorvel.pdf-check", checks every PDF (page count, A4 in the fixture's orientation,
// a letter in every page's text, quiet footers), rehearses the preview's save and cancel steps on it,
// copies it into $QUORVEL_PDF_QA_OUTPUT when that names a folder, then runs the renderer controls and the
// worker relocation check. Every line goes to standard output; the last is "PDF_SELF_TEST_OK" (exit 0) or
// "PDF_SELF_TEST_FAILED: <description>" (exit 3). The work folder is removed before the process ends.
[[noreturn]] void runPdfSelfTest(const CommandLine& commandLine);

}  // namespace quorvel::cli
