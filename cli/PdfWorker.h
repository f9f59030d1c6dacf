#pragma once

namespace quorvel::cli {

class CommandLine;

// The "--pdf-worker" mode: renders the report request file named by the four operands after the flag
// (request file, font file, logo file, output folder) into one PDF in the output folder and answers with
// the status lines and exit statuses of export/PDFWorkerProtocol.h. With fewer than four operands no file
// is touched; a refused font leaves the request unread; a later failure's lines follow any lines the
// renderer wrote itself. Every line is flushed before the exit; a failed run leaves no file in the output
// folder.
[[noreturn]] void runPdfWorker(const CommandLine& commandLine);

}  // namespace quorvel::cli
