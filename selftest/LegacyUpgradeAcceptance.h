#pragma once

#include <filesystem>
#include <stdexcept>

namespace quorvel::selftest {

// What the upgrade acceptance suite itself refuses: a fixture that is not the declared one
// (invalidDocument), or a reload or legacy-bytes check that failed (invalidOutput). The command-line
// wrapper prints only its own marker, never this description.
class UpgradeAcceptanceFailure : public std::runtime_error {
 public:
  enum class Case { invalidDocument, invalidOutput };
  UpgradeAcceptanceFailure(Case c, const std::string& detail) : std::runtime_error(detail), case_(c) {}
  Case kind() const { return case_; }

 private:
  Case case_;
};

// The acceptance suite of the upgrade from the legacy state file to the state database, run on a fixture
// folder holding "upgrade-manifest.json", "legacy.json" and "upgraded.json". Verifies the fixture
// (schema, synthetic-only flag, SHA-256 of both state files, their shape), imports the legacy state into
// a fresh database in an isolated folder "Isolated-<UUID>" (0700) inside the fixture folder, replaces it
// with the upgraded state, checks both reloads, a backup copy with its restore check, the integrity check
// and that the legacy bytes were never touched; then writes "SQL-Reopened.json" (compact, keys sorted)
// into the fixture folder atomically and prints "LEGACY_SQLITE_UPGRADE_OK". The isolated folder is
// removed on every way out. Throws at the first failure.
class LegacyUpgradeAcceptance {
 public:
  static void run(const std::filesystem::path& fixtureFolder);
};

}  // namespace quorvel::selftest
