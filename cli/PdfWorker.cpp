#include "cli/PdfWorker.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "cli/CommandLine.h"
#include "export/PDFWorkerProtocol.h"
#include "platform/SystemError.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "report/CairoResourceGuard.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportRender.h"
#include "report/ReportRequestParser.h"

namespace quorvel::cli {

namespace fs = std::filesystem;
using platform::Stream;

namespace {

namespace Protocol = pdfexport::PDFWorkerProtocol;

// A request file whose bytes are no JSON object or array.
struct UnreadableRequest : std::runtime_error {
  UnreadableRequest() : std::runtime_error("the request file holds no JSON object or array") {}
};

report::Report readReport(const fs::path& requestFile) {
  // The reader's own byte limit bounds the file: its size is checked before it is read, and a device or
  // a pipe is refused rather than read until memory ends.
  const report::ReportRequestParser::Limits limits;
  std::string bytes;
  try {
    bytes = platform::readRegularFileWithin(requestFile, limits.maxBytes);
  } catch (const platform::FileRefused& refused) {
    throw std::runtime_error(std::string("the request file is refused: ") + refused.what());
  }
  const std::optional<nlohmann::json> value = report::ReportRequestParser::parse(bytes, limits);
  if (!value || !(value->is_object() || value->is_array())) throw UnreadableRequest();
  if (!value->is_object()) throw report::NativePDFError::invalidDocument();
  std::optional<report::Report> made = report::Report::from(*value);
  if (!made) throw report::NativePDFError::invalidDocument();
  return std::move(*made);
}

[[noreturn]] void fail(std::string_view code, std::string_view description) {
  platform::writeStatusLine(Stream::error, std::string(Protocol::kErrorCode) + std::string(code));
  platform::writeStatusLine(Stream::error, std::string(Protocol::kWorkerError) + std::string(description));
  platform::exitProcess(Protocol::kWorkerFailed);
}

}  // namespace

void runPdfWorker(const CommandLine& commandLine) {
  platform::silenceLibraryDiagnostics();
  platform::installTerminationCleanup();
  const auto operands = commandLine.operands(Protocol::kWorkerFlag, Protocol::kWorkerOperands);
  if (!operands) {
    platform::writeStatusLine(Stream::error, Protocol::kBadArguments);
    platform::exitProcess(Protocol::kWorkerBadArguments);
  }
  const fs::path requestFile = operandPath((*operands)[0]);
  const fs::path fontFile = operandPath((*operands)[1]);
  const fs::path logoFile = operandPath((*operands)[2]);
  const fs::path outputFolder = operandPath((*operands)[3]);

  // The guard reads and hashes the font once; the render draws with the bytes it accepted.
  const std::optional<report::CairoResourceGuard::GuardedFont> font = report::CairoResourceGuard::guarded(fontFile);
  if (!font) {
    platform::writeStatusLine(Stream::error, Protocol::kBadCairoLine);
    platform::exitProcess(Protocol::kWorkerFailed);
  }

  fs::path finished;
  try {
    const report::Report request = readReport(requestFile);
    finished = report::NativeReportPDF::render(request, *font, logoFile, outputFolder);
  } catch (const report::NativePDFError& error) {
    platform::writeStatusLine(Stream::error, std::string(Protocol::kErrorCode) + error.exportCode());
    if (error.kind() == report::NativePDFError::Case::layoutOverflow) {
      platform::writeStatusLine(Stream::error, std::string(Protocol::kErrorPage) + std::to_string(error.page()));
    }
    platform::writeStatusLine(Stream::error, std::string(Protocol::kWorkerError) + error.errorDescription());
    platform::exitProcess(Protocol::kWorkerFailed);
  } catch (const std::system_error& error) {
    const auto code = platform::errnoOf(error);
    fail(code ? Protocol::failureKindOfErrno(*code) : Protocol::kOutput, error.what());
  } catch (const std::bad_alloc&) {
    fail(Protocol::kOutput, "out of memory");
  } catch (const std::exception& error) {
    fail(Protocol::kOutput, error.what());
  }
  // From here the answer and the exit finish whatever termination signal arrives; one that came before
  // this point has removed the finished file and ended the process without an answer.
  platform::holdTerminationSignalsUntilExit();
  platform::writeStatusLine(Stream::output, std::string(Protocol::kPdfOk) + finished.string());
  platform::exitProcess(0);
}

}  // namespace quorvel::cli
