#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::app {

// Files that the page produced itself (spreadsheets, CSV and JSON files), saved where the user chooses; a
// PDF, XLSX or CSV file also gets a managed copy in "Reports".
namespace PageExports {

constexpr std::size_t kLargestBase64Text = 55'000'000;  // bytes of UTF-8
constexpr std::size_t kLargestFile = 40'000'000;        // decoded bytes
constexpr std::size_t kLongestCopyName = 240;           // user-perceived characters
constexpr const char* kDefaultName = "تصدير.xlsx";
constexpr const char* kTooLarge = "حجم الملف كبير جدًا. يُرجى تقسيم التصدير إلى فترات أصغر.";
constexpr const char* kSavedManaged = "حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.";
constexpr const char* kSavedElsewhere = "حُفظ الملف في المكان الذي اخترته.";
constexpr const char* kSaveFailedLeadIn = "تعذر حفظ الملف أو نسخته داخل مجلد التقارير: ";
// After the lead-in: the write ended without an error, yet the file is not where it was written with all
// its bytes.
constexpr const char* kNotOnDisk =
    "لم يُعثر على الملف كاملًا في المكان الذي حُفظ فيه بعد الكتابة؛ أعد التصدير واختر مكانًا آخر.";

// The unusable name of a managed copy (domain "ManagedExport", code 1).
class ManagedExportError : public std::runtime_error {
 public:
  ManagedExportError() : std::runtime_error("اسم ملف التقرير غير صالح") {}
  static constexpr int code = 1;
};

// The file's bytes, or nothing when the text is longer than 55,000,000 bytes, is not strict standard
// base64 (a line break or any character outside the alphabet refuses it) or decodes to more than
// 40,000,000 bytes. The length is tested before any decoding.
std::optional<std::string> decodeFile(std::string_view base64);

// The name proposed in the save dialog: "name" when it is text, else the default; every "/" made "-".
std::string proposedName(const nlohmann::json& body);

// Whether the save dialog starts in "Backups" (a name ending ".json", exact case) rather than "Reports".
bool startsInBackups(std::string_view proposedName);

// The managed copy's name: the last path component without control or format characters, every "\"
// made "-". Throws ManagedExportError when that is empty, ".", ".." or longer than 240 characters.
std::string cleanedCopyName(std::string_view chosenName);

// Writes the managed copy of a file saved at `savedAt` into `reportsFolder` under its cleaned name, or
// stem + "-" + n + extension (n = 1, 2, ...) when that name is taken, the stem shortened at a whole
// character where that name would pass 255 bytes (platform::numberedFileName); nothing already there is ever
// replaced. The copy gets 0600. Returns the copy's path, or nothing when no copy is due (not a managed
// extension, or saved into "Reports" itself). Throws ManagedExportError or the system error.
std::optional<std::filesystem::path> saveManagedExportCopy(std::string_view bytes, std::string_view chosenName,
                                                           const std::filesystem::path& reportsFolder,
                                                           const std::filesystem::path& savedAt);

// Where the file is written: the chosen location, with the export's own extension (that of the proposed
// name) added when the chosen name does not end with it, compared without regard to case ("late" and
// "late.csv" for a workbook become "late.xlsx" and "late.csv.xlsx"; "Late.XLSX" stays). A proposed name
// without an extension adds nothing.
std::filesystem::path withExportExtension(const std::filesystem::path& chosen, std::string_view proposedName);

// After the lead-in: the name with the added extension is taken. The dialog asked about the name as typed
// only, so that file is never replaced.
std::string nameTaken(const std::filesystem::path& written);

// Whether a regular file (no folder, no symbolic link) of exactly `bytes` bytes is at `path`.
bool isOnDisk(const std::filesystem::path& path, std::size_t bytes);

// What saving to the chosen location ended in: the page notice, whether the report list is sent again, and
// the file this save left where the person chose (empty when none is known to be there).
struct SaveOutcome {
  std::string message;
  std::string level;
  bool refreshList = false;
  std::filesystem::path written;
};

// Writes the bytes atomically to the chosen location with the export's own extension (withExportExtension,
// with the system's default permissions), then the managed copy when due, and looks for both on disk with
// all their bytes before it tells of success. The location as chosen may be replaced (the dialog asked);
// one whose extension was added never is. Never throws: failures become the error notice, and the file
// written stays when only the copy failed.
SaveOutcome saveChosenFile(std::string_view bytes, const std::filesystem::path& chosen, std::string_view proposedName,
                           const std::filesystem::path& reportsFolder);

}  // namespace PageExports
}  // namespace quorvel::app
