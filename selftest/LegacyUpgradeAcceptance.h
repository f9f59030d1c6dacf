#pragma once

#include <filesystem>

namespace quorvel::selftest {

// The acceptance suite of the upgrade from the legacy state file to the state database, run on a fixture
// folder holding "upgrade-manifest.json", "legacy.json" and "upgraded.json". Verifies the fixture
// (schema, synthetic-only flag, SHA-256 of both state files, their shape), imports the legacy state into
// a fresh database in an isolated folder "Isolated-<UUID>" (0700) inside the fixture folder, replaces it
// with the upgraded state, checks both reloads, a backup copy with its restore check, the integrity check
// and that the legacy bytes were never touched; then writes "SQL-Reopened.json" (compact, keys sorted)
// into the fixture folder atomically and prints "LEGACY_SQLITE_UPGRADE_OK". The isolated folder is
// removed on every way out. Throws at the first failure: NativePDFError.invalidDocument for a fixture
// that is not the declared one, invalidOutput for a reload or legacy-bytes check that failed, or the
// storage engine's own error.
class LegacyUpgradeAcceptance {
 public:
  static void run(const std::filesystem::path& fixtureFolder);
};

}  // namespace quorvel::selftest
