#pragma once

#include <filesystem>

namespace quorvel::selftest {

// One short life of a dataset through the storage engine, the way the application uses it: first save,
// reload, an edit saved over it, a backup copy with its restore check, clearing the records, restoring
// the copy over the cleared database, removing the archives, and a final integrity check. Every reading
// goes through a new store instance. Writes "release-cycle.sqlite" and "release-cycle-backup.sqlite" into
// the folder (the caller owns it) and prints "RELEASE_STORAGE_CYCLE_OK" when every check passed. A failed
// check throws PDFWorkerResourceFailure.unavailable (whose description the storage self-test prints
// after its failure prefix; it does not say which check failed); a failed store operation passes its own error on.
class ReleaseStorageCycle {
 public:
  static void run(const std::filesystem::path& folder);
};

}  // namespace quorvel::selftest
