#pragma once

#include <filesystem>
#include <optional>

#include "platform/JsonCodec.h"

namespace quorvel::cli {

// The self-test's stress state: 41 synthetic employees and 21,320 records over 520 days, in build order.
platform::Json storageStressState();

// The checks of the storage self-test, run in `folder` (which must exist): save and reload, backup copy
// and restore check, refusal of a corrupt copy, reopened copy, the 21,320-record stress set with its
// copy, one staged patch, a paged read and the release cycle. Throws at the first failure.
void runStorageChecks(const std::filesystem::path& folder);

// The "--storage-self-test" mode: runs the checks in a fresh work folder "Quorvel-Storage-Smoke-<UUID>"
// (0700) in the temporary folder, removes it on every way out, and ends the process: exit 0 after
// "STORAGE_SELF_TEST_OK multi_year_rows=21320 incremental_delta=OK" on standard output, or exit 2 after
// "STORAGE_SELF_TEST_FAILED: " + the failure's description on standard error.
[[noreturn]] void runStorageSelfTest();

// The "--upgrade-self-test" wrapper: runs the legacy upgrade acceptance on the fixture folder; exit 0 when
// it passes (the suite prints its own marker), else "LEGACY_SQLITE_UPGRADE_FAILED" on standard error and
// exit 4. A missing operand is a failure.
[[noreturn]] void runUpgradeSelfTest(const std::optional<std::filesystem::path>& fixtureFolder);

}  // namespace quorvel::cli
