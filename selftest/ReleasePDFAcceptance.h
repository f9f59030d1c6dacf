#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The PDF acceptance suite: renders the synthetic report requests of a suite file through the renderer the
// PDF worker uses and proves every PDF against a fixed list of checks, case by case, stopping at the first
// case that fails. A passed run leaves a run folder "Run-<UUID>" in the destination folder:
//
//   Run-<UUID>/            0700, made with every missing folder on its path (also 0700)
//     Reports/             every case's PDF under the renderer's name
//     Approvals/           attendance.png, manager.png, stamp.png: the approval test image
//     Visual/              0700: "<id>-page-<n>.png" per page and "visual-manifest.json"
//     acceptance.json      written last, only when every case passed every stage
//
// Nothing is ever removed: a failed run leaves what it wrote. Lines on standard output:
// "PDF_ACCEPTANCE_CASE_FAILED id=<id> stage=<stage> reason=<reason>" for a failed case,
// "PDF_VISUAL_CANDIDATES_OK pages=<n>" and "PDF_ACCEPTANCE_SUITE_OK cases=<n> pages=<m>" at the end of a
// passed run; the suite writes nothing to standard error itself (the renderer's table lines go there).
namespace quorvel::selftest::ReleasePDFAcceptance {

inline constexpr std::string_view kSchema = "quorvel-synthetic-pdf-acceptance-v1";
inline constexpr std::size_t kSuiteFileLimit = 10'000'000;  // bytes; a suite file must be smaller
inline constexpr std::size_t kMaxCases = 50;

// Runs the suite. Per case the stages run in this order: "render", "a4-page-validation", "quiet-footer",
// "searchable-row-markers", "approval-labels", "page-text", "visual-candidate". The suite file is refused
// with NativePDFError::invalidDocument, before anything is created, when it has 10,000,000 bytes or more, is
// no JSON text, its top level is no object, "schema" is not kSchema, "privateData" is not the Boolean false,
// "cases" is not a list of 1 to 50 objects, two cases have the same string "id" (their candidate images
// would share file names) or a string "id" holds a control character (no single status line could name it). A case
// whose "id" is no string, whose "report" is no object or a request the report model refuses ends the run with
// invalidDocument and no case line. An error of a case's stages is reported by its case line and thrown on; its reason
// is the NativePDFError description or "native-error code=<errno>". Read errors of the suite file and folder-creation
// errors pass through.
void run(const std::filesystem::path& suite, const std::filesystem::path& destination,
         const std::filesystem::path& font, const std::filesystem::path& logo);

// The distinct row markers ("QA" and four ASCII digits) of a text, in order of first occurrence, matched
// left to right without overlaps.
std::vector<std::string> rowMarkers(std::string_view text);

// Writes the approval test image (160 × 80 pixels) as a PNG file.
void writeApprovalTestImage(const std::filesystem::path& file);

}  // namespace quorvel::selftest::ReleasePDFAcceptance
