#pragma once

#include <string>

namespace quorvel::cli {

class CommandLine;

// The "--pdf-worker" mode: renders the report request file named by the four operands after the flag
// (request file, font file, logo file, output folder) into one PDF in the output folder and answers with
// status lines and an exit status:
//   success: standard output "PDF_OK:<path of the PDF>", exit 0;
//   fewer than four operands: standard error "PDF_WORKER_BAD_ARGUMENTS", exit 4, no file touched;
//   font refused by the font guard: standard error "PDF_WORKER_BAD_CAIRO: mismatched or missing embedded
//   font", exit 3, the request not read;
//   any later failure: standard error "PDF_ERROR_CODE:<code>", for a layout overflow "PDF_ERROR_PAGE:<n>",
//   then "PDF_WORKER_ERROR: <description>", exit 3 (after any lines the renderer wrote itself).
// Every line is flushed before the exit; a failed run leaves no file in the output folder.
[[noreturn]] void runPdfWorker(const CommandLine& commandLine);

// The export code of an error that is not the renderer's own, from its errno alone: "disk" for ENOSPC,
// "permission" for EPERM and EACCES, "output" for anything else (a disk code is tested first).
std::string exportCodeOfSystemError(int error);

}  // namespace quorvel::cli
