/*
 * Turns errno values into the failure kinds the worker reports, and builds the argument lists for
 * the application's runs of its own executable.
 */
#include "export/PDFWorkerProtocol.h"

#include "platform/SystemError.h"

namespace quorvel::pdfexport::PDFWorkerProtocol {

std::string_view failureKindOfErrno(int error) {
  // Only a full disk and a missing permission have kinds of their own. The other cases are listed
  // without a default, so a compiler that checks switches can point out a new enumerator.
  switch (platform::classifySystemFailure(error)) {
    case platform::SystemFailure::noSpace: return kDisk;
    case platform::SystemFailure::noPermission: return kPermission;
    case platform::SystemFailure::missing:
    case platform::SystemFailure::notAFolder:
    case platform::SystemFailure::nameTooLong:
    case platform::SystemFailure::otherDisk: break;
  }
  return kOutput;
}

std::vector<std::string> workerArguments(const std::filesystem::path& executable, const std::filesystem::path& request,
                                         const std::filesystem::path& font, const std::filesystem::path& logo,
                                         const std::filesystem::path& folder) {
  // The order is the protocol: six entries less the executable and the flag leave the four
  // operands of kWorkerOperands.
  return {executable.string(), std::string(kWorkerFlag), request.string(), font.string(),
          logo.string(),       folder.string()};
}

std::vector<std::string> engineCheckArguments(const std::filesystem::path& executable,
                                              const std::filesystem::path& font, const std::filesystem::path& logo,
                                              const std::filesystem::path& folder) {
  // No request is passed here, which leaves three operands, as kEngineCheckOperands says.
  return {executable.string(), std::string(kEngineCheckFlag), font.string(), logo.string(), folder.string()};
}

}  // namespace quorvel::pdfexport::PDFWorkerProtocol
