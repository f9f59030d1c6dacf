// Report files, page exports, download names, backup candidates and approval images on real folders.
#include <gtest/gtest.h>

#include <csignal>

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/ApprovalImages.h"
#include "app/BackupVerification.h"
#include "platform/Bitmap.h"
#include "platform/DownloadNames.h"
#include "platform/DrawingContext.h"
#include "platform/ImageEncoding.h"
#include "app/ManagedReports.h"
#include "app/PageExports.h"
#include "platform/RasterImage.h"
#include "platform/StrictBase64.h"
#include "platform/UniqueFd.h"
#include "tests/support/TestSupport.h"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace DownloadNames = platform::DownloadNames;

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

void setModified(const fs::path& path, std::time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class ReportsFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(reports); }
  fs::path file(const std::string& name, std::string_view text = "x") {
    test::writeText(reports / name, text);
    return reports / name;
  }
  test::TempDir dir;
  fs::path reports = dir / "Reports";
};

TEST_F(ReportsFolder, NameChecks) {
  // Lengths count characters, not bytes (a file name holds at most 255 bytes).
  const std::string arabic250 = repeat("a", 241) + repeat("ت", 5) + ".pdf";  // 250 characters, 255 bytes
  const std::string arabic251 = repeat("a", 247) + ".pdf";                   // 251 characters
  for (const std::string& name :
       {std::string("a.pdf"), std::string("b.PDF"), std::string("c.Xlsx"), std::string("d.csv"), arabic250, arabic251,
        std::string("sub.pdf"), std::string("e.txt"), std::string("back\\slash.pdf"), std::string("line\nbreak.pdf")}) {
    if (name != "sub.pdf") file(name);
  }
  fs::create_directory(reports / "sub.pdf");
  fs::create_symlink(reports / "a.pdf", reports / "link.pdf");
  fs::create_directory(dir / "Elsewhere");
  test::writeText(dir / "Elsewhere/out.pdf", "x");
  test::writeText(dir / "top.pdf", "x");

  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"a.pdf", true},
      {"b.PDF", true},
      {"c.Xlsx", true},
      {"d.csv", true},
      {arabic250, true},
      {arabic251, false},
      {"", false},
      {".", false},
      {"..", false},
      {"missing.pdf", false},
      {"e.txt", false},
      {"sub.pdf", false},          // a folder
      {"link.pdf", false},         // a symbolic link to a report in the same folder
      {"back\\slash.pdf", false},  // refused by its name, though the file exists
      {"line\nbreak.pdf", false},
      {"../top.pdf", false},
      {"../Elsewhere/out.pdf", false},
      {"./a.pdf", false},
      {"a.pdf/", false},
      {std::string("a.pdf\0x", 7), false},
      {"\xff.pdf", false},
  };
  for (const Case& c : cases) {
    const auto url = ManagedReports::managedReportURL(c.name, reports);
    EXPECT_EQ(url.has_value(), c.accepted) << c.name;
    if (url) {
      EXPECT_EQ(*url, reports / c.name);
    }
  }
  // The folder reached through a symbolic link still checks the real parent of each file.
  fs::create_symlink(reports, dir / "LinkedReports");
  EXPECT_TRUE(ManagedReports::managedReportURL("a.pdf", dir / "LinkedReports").has_value());
}

TEST_F(ReportsFolder, ListIsNewestFirstBoundedAndSkipsWhatCannotTravel) {
  setModified(file("old.pdf", "12345"), 1'600'000'000);
  setModified(file("new.CSV"), 1'700'000'000);
  setModified(file("mid.xlsx"), 1'650'000'000);
  file("\xff\xfe.pdf");  // not UTF-8: left out rather than losing the whole reply
  fs::create_symlink(reports / "new.CSV", reports / "linked.csv");
  file("notes.txt");

  const json files = ManagedReports::list(reports);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], (json{{"name", "new.CSV"}, {"ext", "csv"}, {"savedAt", "2023-11-14T22:13:20Z"}, {"bytes", 1}}));
  EXPECT_EQ(files[1]["name"], "mid.xlsx");
  EXPECT_EQ(files[2], (json{{"name", "old.pdf"}, {"ext", "pdf"}, {"savedAt", "2020-09-13T12:26:40Z"}, {"bytes", 5}}));
  EXPECT_EQ(ManagedReports::list(reports, 2).size(), 2u);
  EXPECT_EQ(ManagedReports::list(reports, 2)[1]["name"], "mid.xlsx");
  EXPECT_EQ(ManagedReports::list(dir / "Missing"), json::array());
}

TEST(PageExports, SizeLimitsAreExact) {
  // 40,000,000 decoded bytes is the largest file; the text limit alone refuses before decoding.
  const std::string largest = std::string(53'333'332, 'A') + "AA==";
  EXPECT_EQ(PageExports::decodeFile(largest)->size(), 40'000'000u);
  EXPECT_EQ(PageExports::decodeFile(std::string(53'333'332, 'A') + "AAA="), std::nullopt);  // 40,000,001
  EXPECT_EQ(PageExports::decodeFile(std::string(55'000'004, 'A')), std::nullopt);
  EXPECT_EQ(PageExports::decodeFile("TWFu\nTWFu"), std::nullopt);
  EXPECT_EQ(PageExports::decodeFile("TWFu"), "Man");
}

TEST(PageExports, ProposedNameAndStartFolder) {
  EXPECT_EQ(PageExports::proposedName(json::object()), "تصدير.xlsx");
  EXPECT_EQ(PageExports::proposedName(json{{"name", 5}}), "تصدير.xlsx");
  EXPECT_EQ(PageExports::proposedName(json{{"name", "2024/05/report.json"}}), "2024-05-report.json");
  EXPECT_EQ(PageExports::proposedName(json{{"name", ""}}), "");
  EXPECT_TRUE(PageExports::startsInBackups("2024-05-report.json"));
  EXPECT_FALSE(PageExports::startsInBackups("report.JSON"));
  EXPECT_FALSE(PageExports::startsInBackups("تصدير.xlsx"));
}

TEST_F(ReportsFolder, ManagedCopiesNeverReplaceAndAreOwnerOnly) {
  fs::create_directories(dir / "Desktop");
  for (const char* content : {"first", "second", "third"}) {
    const auto outcome = PageExports::saveChosenFile(content, dir / "Desktop/list.csv", "list.csv", reports);
    EXPECT_EQ(outcome.message, PageExports::kSavedManaged);
    EXPECT_TRUE(outcome.refreshList);
  }
  EXPECT_EQ(test::readText(reports / "list.csv"), "first");
  EXPECT_EQ(test::readText(reports / "list-1.csv"), "second");
  EXPECT_EQ(test::readText(reports / "list-2.csv"), "third");
  EXPECT_EQ(test::readText(dir / "Desktop/list.csv"), "third");
  EXPECT_EQ(test::permissionBits(reports / "list-2.csv"), 0600u);

  // Saved into Reports itself: that file is the managed report, no second copy.
  const auto direct = PageExports::saveChosenFile("direct", reports / "own.pdf", "own.pdf", reports);
  EXPECT_EQ(direct.message, PageExports::kSavedManaged);
  EXPECT_FALSE(fs::exists(reports / "own-1.pdf"));
  // A JSON file is saved only where chosen.
  const auto json = PageExports::saveChosenFile("{}", dir / "Desktop/backup.json", "backup.json", reports);
  EXPECT_EQ(json.message, PageExports::kSavedElsewhere);
  EXPECT_FALSE(json.refreshList);
  EXPECT_FALSE(fs::exists(reports / "backup.json"));
  // The extension keeps its letter case in the copy's name.
  PageExports::saveChosenFile("pdf", dir / "Desktop/Scan.PDF", "تقرير.pdf", reports);
  EXPECT_TRUE(fs::exists(reports / "Scan.PDF"));
  // A dangling link takes its name too.
  fs::create_symlink(dir / "nowhere", reports / "gone.csv");
  PageExports::saveChosenFile("g", dir / "Desktop/gone.csv", "gone.csv", reports);
  EXPECT_EQ(test::readText(reports / "gone-1.csv"), "g");
  // No hidden temporary file stays behind.
  for (const auto& entry : fs::directory_iterator(reports)) EXPECT_NE(entry.path().filename().string()[0], '.');
}

TEST_F(ReportsFolder, FailedWritesAreReportedAndLoseNothing) {
  // The chosen place cannot be written: error notice, no copy.
  const auto unwritable = PageExports::saveChosenFile("x", dir / "NoSuchFolder/a.csv", "a.csv", reports);
  EXPECT_EQ(unwritable.level, "error");
  EXPECT_TRUE(unwritable.message.starts_with(PageExports::kSaveFailedLeadIn));
  EXPECT_FALSE(unwritable.refreshList);
  EXPECT_TRUE(unwritable.written.empty());
  EXPECT_FALSE(fs::exists(reports / "a.csv"));
  // Only the copy fails (Reports is gone): the saved file stays, and the notice names the failure and the
  // file as written, its extension added to the name typed.
  fs::create_directories(dir / "Desktop");
  const auto copyFailed = PageExports::saveChosenFile("y", dir / "Desktop/b", "b.csv", dir / "MissingReports");
  EXPECT_EQ(copyFailed.level, "error");
  EXPECT_TRUE(copyFailed.message.starts_with(PageExports::kSaveFailedLeadIn));
  EXPECT_FALSE(copyFailed.refreshList);
  EXPECT_EQ(copyFailed.written, dir / "Desktop/b.csv");
  EXPECT_EQ(test::readText(dir / "Desktop/b.csv"), "y");
  // A file stands in the place of Reports: that is what the notice says.
  test::writeText(dir / "ReportsFile", "");
  const auto notAFolder = PageExports::saveChosenFile("z", dir / "Desktop/c.csv", "c.csv", dir / "ReportsFile");
  EXPECT_EQ(notAFolder.message, std::string(PageExports::kSaveFailedLeadIn) + "يوجد ملف في مكان مجلد من المسار");
  EXPECT_EQ(notAFolder.written, dir / "Desktop/c.csv");
}

// A name as long as the file system takes (255 bytes: the page offers such names for a person's long vowelled
// name) is saved with its managed copy, and so is the copy when that name is taken in Reports: "-1" goes in
// after the stem's last whole character that leaves room for it, a letter never parted from its mark. A name
// past 255 bytes is refused as too long, and nothing is written.
TEST_F(ReportsFolder, NamesUpTo255BytesAreSavedWithTheirCopies) {
  fs::create_directories(dir / "Desktop");
  const std::string kept = "كشف_" + repeat("\u0628\u0651\u064E", 40);  // 247 bytes: بَّ, six bytes a character
  const std::string longest = kept + "\u0628\u0650.csv";               // 255 bytes, ending in بِ
  ASSERT_EQ(longest.size(), 255u);
  for (const char* content : {"first", "second"}) {
    const auto outcome = PageExports::saveChosenFile(content, dir / "Desktop" / longest, "كشف.csv", reports);
    EXPECT_EQ(outcome.message, PageExports::kSavedManaged);
    EXPECT_EQ(outcome.written, dir / "Desktop" / longest);
  }
  EXPECT_EQ(test::readText(dir / "Desktop" / longest), "second");
  EXPECT_EQ(test::readText(reports / longest), "first");
  EXPECT_EQ(test::readText(reports / (kept + "-1.csv")), "second");  // بِ gives way whole
  EXPECT_EQ(ManagedReports::list(reports).size(), 2u);

  const auto tooLong = PageExports::saveChosenFile("x", dir / "Desktop" / ("_" + longest), "كشف.csv", reports);
  EXPECT_EQ(tooLong.level, "error");
  EXPECT_EQ(tooLong.message,
            std::string(PageExports::kSaveFailedLeadIn) + "اسم الملف أو مساره أطول مما يقبله نظام الملفات");
  EXPECT_TRUE(tooLong.written.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Desktop"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 2);
}

// A name typed without the export's own extension gets it, so the file opens as what it is and is listed
// among the exported files; another extension typed stays in the name. A name made by adding the extension
// was never asked about in the dialog, so a file already there under it is not replaced.
TEST_F(ReportsFolder, TheExportsOwnExtensionIsAddedWhenTheNameLacksIt) {
  struct Case {
    const char* chosen;
    const char* proposed;
    const char* written;
  };
  for (const Case& c : std::initializer_list<Case>{{"late2", "كشف.xlsx", "late2.xlsx"},
                                                   {"كشف التأخير ديسمبر", "كشف.csv", "كشف التأخير ديسمبر.csv"},
                                                   {"wrong.csv", "كشف.xlsx", "wrong.csv.xlsx"},
                                                   {"Late.XLSX", "كشف.xlsx", "Late.XLSX"},
                                                   {"same.xlsx", "كشف.xlsx", "same.xlsx"},
                                                   {"copy", "نسخة.json", "copy.json"},
                                                   {"plain", "بلا امتداد", "plain"}}) {
    EXPECT_EQ(PageExports::withExportExtension(dir / "Desktop" / c.chosen, c.proposed), dir / "Desktop" / c.written)
        << c.chosen;
  }

  fs::create_directories(dir / "Desktop");
  const auto workbook = PageExports::saveChosenFile("sheet", dir / "Desktop/late2", "كشف.xlsx", reports);
  EXPECT_EQ(workbook.message, PageExports::kSavedManaged);
  EXPECT_TRUE(workbook.refreshList);
  EXPECT_EQ(workbook.written, dir / "Desktop/late2.xlsx");
  EXPECT_EQ(test::readText(dir / "Desktop/late2.xlsx"), "sheet");
  EXPECT_EQ(test::readText(reports / "late2.xlsx"), "sheet");
  EXPECT_FALSE(fs::exists(dir / "Desktop/late2"));

  test::writeText(dir / "Desktop/kept.csv", "earlier");
  const auto taken = PageExports::saveChosenFile("later", dir / "Desktop/kept", "كشف.csv", reports);
  EXPECT_EQ(taken.level, "error");
  EXPECT_EQ(taken.message, PageExports::kSaveFailedLeadIn + PageExports::nameTaken(dir / "Desktop/kept.csv"));
  EXPECT_NE(taken.message.find("\u2066kept.csv\u2069"), std::string::npos) << taken.message;
  EXPECT_TRUE(taken.written.empty());
  EXPECT_FALSE(taken.refreshList);
  EXPECT_EQ(test::readText(dir / "Desktop/kept.csv"), "earlier");
  EXPECT_FALSE(fs::exists(reports / "kept.csv"));
  // The name exactly as chosen was asked about in the dialog: it is replaced.
  EXPECT_EQ(PageExports::saveChosenFile("later", dir / "Desktop/kept.csv", "كشف.csv", reports).written,
            dir / "Desktop/kept.csv");
  EXPECT_EQ(test::readText(dir / "Desktop/kept.csv"), "later");
  for (const auto& entry : fs::directory_iterator(dir / "Desktop")) EXPECT_NE(entry.path().filename().string()[0], '.');
}

// A save is told as done only when its file is there with all its bytes: no file, a short file, a folder
// or a link in its place is not a saved file.
TEST(PageExports, ASavedFileIsOneOnDiskWithAllItsBytes) {
  test::TempDir dir;
  test::writeText(dir / "whole.csv", "a,b\r\n");
  test::writeText(dir / "short.csv", "a,");
  fs::create_directories(dir / "folder.csv");
  fs::create_symlink(dir / "whole.csv", dir / "link.csv");
  struct Case {
    const char* name;
    bool onDisk;
  };
  for (const Case& c : {Case{"whole.csv", true}, Case{"missing.csv", false}, Case{"short.csv", false},
                        Case{"folder.csv", false}, Case{"link.csv", false}}) {
    EXPECT_EQ(PageExports::isOnDisk(dir / c.name, 5), c.onDisk) << c.name;
  }
}

TEST(PageExports, CopyNames) {
  struct Case {
    std::string chosen;
    std::optional<std::string> cleaned;
  };
  const Case cases[] = {
      {"report.csv", "report.csv"},
      {"a\\b.csv", "a-b.csv"},
      {"tab\there.csv", "tabhere.csv"},
      {"\xe2\x80\x8f"
       "تقرير.pdf",
       "تقرير.pdf"},
      {"\x01\x02", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {repeat("a", 236) + ".csv", repeat("a", 236) + ".csv"},  // 240 characters
      {repeat("a", 237) + ".csv", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::string> cleaned;
    try {
      cleaned = PageExports::cleanedCopyName(c.chosen);
    } catch (const PageExports::ManagedExportError& error) {
      EXPECT_STREQ(error.what(), "اسم ملف التقرير غير صالح");
    }
    EXPECT_EQ(cleaned, c.cleaned) << c.chosen;
  }
}

TEST(DownloadNames, CleanedNames) {
  struct Case {
    const char* suggested;
    const char* name;
  };
  const Case cases[] = {
      {"form.pdf", "form.pdf"},
      {"a/b.pdf", "b.pdf"},
      {"", "website-file"},
      {".", "website-file"},
      {"..", "website-file"},
      {"\t\n\x01", "website-file"},
      {"line\nbreak\t.pdf", "linebreak.pdf"},
      {"نموذج الإجازة.docx", "نموذج الإجازة.docx"},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadNames::cleanedName(c.suggested), c.name) << c.suggested;
}

TEST(DownloadNames, CandidatesNeverReplaceAFile) {
  test::TempDir downloads;
  EXPECT_EQ(DownloadNames::destination(downloads.path(), "form.pdf"), downloads / "form.pdf");
  test::writeText(downloads / "form.pdf", "1");
  test::writeText(downloads / "form-1.pdf", "2");
  EXPECT_EQ(DownloadNames::destination(downloads.path(), "form.pdf"), downloads / "form-2.pdf");
  test::writeText(downloads / "website-file", "");
  EXPECT_EQ(DownloadNames::destination(downloads.path(), ""), downloads / "website-file-1");
  // The longest name a download may have, taken: the base gives way for "-1", a letter with its mark.
  const std::string base = "x" + repeat("\u0628\u0651\u064E", 41);  // 247 bytes: بَّ, six bytes a character
  const std::string longest = base + "\u0628\u0650.pdf";            // 255 bytes, ending in بِ
  test::writeText(downloads / longest, "");
  EXPECT_EQ(DownloadNames::destination(downloads.path(), longest), downloads / (base + "-1.pdf"));
  test::writeText(downloads / "notes", "");
  for (int n = 1; n <= 999; ++n) test::writeText(downloads / ("notes-" + std::to_string(n)), "");
  EXPECT_EQ(DownloadNames::destination(downloads.path(), "notes"), std::nullopt);
}

TEST(DownloadNames, FolderFollowsTheUserDirectories) {
  test::TempDir home;
  test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", (home / "config").string());
  fs::create_directories(home / "config");
  test::writeText(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + (home / "Incoming").string() + "\"\n");
  EXPECT_EQ(DownloadNames::downloadFolder(), home / "Incoming");
}

TEST(BackupVerification, OnlyTheNewestPlainSnapshotIsACandidate) {
  test::TempDir backups;
  EXPECT_EQ(BackupVerification::newestCandidate(backups.path()), std::nullopt);
  fs::create_directories(backups / "Monthly");
  test::writeText(backups / "Monthly/snapshot-2025-01.sqlite", "");
  EXPECT_EQ(BackupVerification::newestCandidate(backups.path()), std::nullopt);
  EXPECT_EQ(BackupVerification::newestCandidate(backups / "missing"), std::nullopt);

  test::writeText(backups / "snapshot-2025-03-01-daily.sqlite", "");
  setModified(backups / "snapshot-2025-03-01-daily.sqlite", 1'000);
  test::writeText(backups / "snapshot-2025-03-02T08-00-00Z-A.sqlite", "");
  setModified(backups / "snapshot-2025-03-02T08-00-00Z-A.sqlite", 2'000);
  for (const char* name :
       {"snapshot-newer.SQLITE", "snapshot-newer.sqlite-wal", "archive-2025.sqlite", ".snapshot-x.sqlite"}) {
    test::writeText(backups / name, "");
    setModified(backups / name, 9'000);
  }
  fs::create_symlink(backups / "snapshot-2025-03-01-daily.sqlite", backups / "snapshot-link.sqlite");
  setModified(backups / "snapshot-link.sqlite", 9'000);
  EXPECT_EQ(BackupVerification::newestCandidate(backups.path()), backups / "snapshot-2025-03-02T08-00-00Z-A.sqlite");
}

// Picture bytes of one colour from the platform's encoders (cairo's PNG, gdk-pixbuf's JPEG at its default
// quality).
std::string encodedPicture(int width, int height, const char* type) {
  platform::Bitmap bitmap(width, height);
  bitmap.context().fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)},
                            {0x20 / 255.0, 0x80 / 255.0, 0xc0 / 255.0, 1});
  return std::string_view(type) == "png" ? platform::encodePng(bitmap) : platform::encodeJpeg(bitmap, 75);
}

// A valid PNG followed by filler up to `size` bytes: the reader stops at the image's end.
std::string paddedPng(std::size_t size) {
  std::string bytes = encodedPicture(8, 8, "png");
  bytes.resize(size, '\0');
  return bytes;
}

const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

TEST(ApprovalImages, DataURLChecks) {
  const std::string jpeg = platform::encodeBase64(encodedPicture(1000, 500, "jpeg"));
  const std::string png = platform::encodeBase64(encodedPicture(4096, 1, "png"));
  struct Case {
    const char* what;
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"a JPEG", "data:image/jpeg;base64," + jpeg, true},
      {"a PNG at the side limit", "data:image/png;base64," + png, true},
      // The image reader takes PNG and JPEG only: a GIF behind a PNG header is refused.
      {"a GIF behind a PNG header", "data:image/png;base64," + platform::encodeBase64(kGif), false},
      {"jpg instead of jpeg", "data:image/jpg;base64," + jpeg, false},
      {"capitals", "DATA:IMAGE/JPEG;BASE64," + jpeg, false},
      {"another type", "data:image/gif;base64," + platform::encodeBase64(kGif), false},
      {"no header", jpeg, false},
      {"empty payload", "data:image/png;base64,", false},
      {"a line break", "data:image/jpeg;base64," + jpeg.substr(0, 40) + "\n" + jpeg.substr(40), false},
      {"not an image", "data:image/png;base64," + platform::encodeBase64("plain text, no picture"), false},
      {"wider than 4,096", "data:image/png;base64," + platform::encodeBase64(encodedPicture(4097, 1, "png")), false},
      {"5,000 x 100", "data:image/png;base64," + platform::encodeBase64(encodedPicture(5000, 100, "png")), false},
      {"2,000,001 decoded bytes", "data:image/png;base64," + platform::encodeBase64(paddedPng(2'000'001)), false},
      {"2,000,000 decoded bytes", "data:image/png;base64," + platform::encodeBase64(paddedPng(2'000'000)), true},
  };
  for (const Case& c : cases) {
    const auto stored = ApprovalImages::pngFromDataURL(c.url);
    EXPECT_EQ(stored.has_value(), c.accepted) << c.what;
    if (stored) {
      EXPECT_TRUE(stored->starts_with("\x89PNG\r\n\x1a\n")) << c.what;  // re-encoded, never stored as sent
      EXPECT_NO_THROW(platform::RasterImage::decode(*stored)) << c.what;
    }
  }
  EXPECT_EQ(platform::RasterImage::decode(*ApprovalImages::pngFromDataURL("data:image/jpeg;base64," + jpeg)).width(),
            1000);
}

TEST(ApprovalImages, StoreRemoveAndSendShareOneBound) {
  test::TempDir app;
  const fs::path folder = app / "Approvals";
  const std::string jpeg = "data:image/jpeg;base64," + platform::encodeBase64(encodedPicture(300, 120, "jpeg"));

  // Refused before the folder is touched.
  EXPECT_EQ(ApprovalImages::handle({{"dataset", "other"}, {"key", "stamp"}, {"data", jpeg}}, folder, "school"),
            std::nullopt);
  EXPECT_EQ(ApprovalImages::handle({{"dataset", "school"}, {"key", "logo"}, {"data", jpeg}}, folder, "school"),
            std::nullopt);
  EXPECT_FALSE(fs::exists(folder));

  // Removing what is not there answers "" and makes only the folder.
  EXPECT_EQ(*ApprovalImages::handle({{"dataset", "school"}, {"key", "stamp"}, {"remove", true}}, folder, "school"),
            (json{{"mode", "school"}, {"key", "stamp"}, {"data", ""}}));
  EXPECT_EQ(test::permissionBits(folder), 0700u);
  EXPECT_TRUE(fs::is_empty(folder));

  const auto stored = ApprovalImages::handle(
      {{"dataset", "school"}, {"key", "stamp"}, {"remove", false}, {"data", jpeg}}, folder, "school");
  ASSERT_TRUE(stored && stored->contains("data"));
  const std::string png = test::readText(folder / "stamp.png");
  EXPECT_EQ((*stored)["data"], ApprovalImages::pngDataURL(png));
  EXPECT_EQ(test::permissionBits(folder / "stamp.png"), 0600u);

  // A refused picture leaves the stored one.
  const auto refused = ApprovalImages::handle(
      {{"dataset", "school"}, {"key", "stamp"}, {"data", "data:image/png;base64,@@@@"}}, folder, "school");
  EXPECT_EQ(*refused, (json{{"mode", "school"}, {"key", "stamp"}, {"error", ApprovalImages::kRefused}}));
  EXPECT_EQ(test::readText(folder / "stamp.png"), png);

  // Whatever may be stored (up to 4,000,000 bytes) is also sent; one byte more is not.
  test::writeText(folder / "manager.png", std::string(ApprovalImages::kLargestStoredPng, 'p'));
  test::writeText(folder / "attendance.png", std::string(ApprovalImages::kLargestStoredPng + 1, 'p'));
  const json images = ApprovalImages::storedImages(folder);
  EXPECT_TRUE(images.contains("manager"));
  EXPECT_FALSE(images.contains("attendance"));
  EXPECT_EQ(images["stamp"], ApprovalImages::pngDataURL(png));

  EXPECT_EQ(*ApprovalImages::handle({{"dataset", "school"}, {"key", "stamp"}, {"remove", true}}, folder, "school"),
            (json{{"mode", "school"}, {"key", "stamp"}, {"data", ""}}));
  EXPECT_FALSE(fs::exists(folder / "stamp.png"));
}

// The end of the application does not wait for a running verification: its copy of the data is removed
// all the same. A pipe in the snapshot's place holds the rehearsal inside its folder until it is written.
TEST(BackupVerificationEnd, RemovingTheRunningRestoreFoldersLeavesNoCopyBehind) {
  test::TempDir dir;
  const test::ScopedEnvironmentVariable temporary{"TMPDIR", (dir / "tmp").string()};
  fs::create_directories(dir / "tmp");
  const fs::path snapshot = dir / "snapshot-held.sqlite";
  ASSERT_EQ(::mkfifo(snapshot.c_str(), 0600), 0);
  std::atomic<bool> ended = false;
  std::thread rehearsal([&] {
    const json reply = BackupVerification::check(snapshot, "school", "r");
    EXPECT_EQ(reply["ok"], false);
    ended = true;
  });
  const auto restoreFolders = [&] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir / "tmp")) {
      count += entry.path().filename().string().starts_with(BackupVerification::kRestoreFolderPrefix);
    }
    return count;
  };
  for (int i = 0; i < 60'000 && restoreFolders() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(restoreFolders(), 1u);
  BackupVerification::removeRestoreFolders();
  EXPECT_EQ(restoreFolders(), 0u);
  // Lets the rehearsal go on once it reads the pipe (it may also end without reading it, its folder gone).
  // It may close the pipe between the opening and the write: that write then fails with EPIPE, which must
  // not end the test as a SIGPIPE.
  const auto previousPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  while (!ended) {
    const platform::UniqueFd writer(::open(snapshot.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (writer.get() >= 0) {
      const ssize_t written = ::write(writer.get(), "SQLite format 3", 15);
      EXPECT_TRUE(written == 15 || (written < 0 && errno == EPIPE)) << written;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rehearsal.join();
  std::signal(SIGPIPE, previousPipeHandler);
  EXPECT_EQ(restoreFolders(), 0u);
}

}  // namespace
}  // namespace quorvel::app
