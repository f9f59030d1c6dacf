#pragma once

// A SQLite file-system layer for tests that wraps the default one and, when armed, fails the Nth write,
// sync or truncate (counted across every file from the moment it is armed) with a chosen result code, or
// answers every lock request of read-only main-database files with SQLITE_BUSY. Installed as the default
// layer, so the store uses it without knowing.

#include <sqlite3.h>

namespace quorvel::storage::test {

class FaultInjectingVfs {
 public:
  // Registers the layer as SQLite's default (once per process).
  static void install();

  // Fails the nth (1-based) write, sync or truncate from now on with `code`; the calls before it pass.
  static void armFault(int n, int code);
  // Stops failing; counting stops too.
  static void disarm();
  // Whether the armed fault has been delivered.
  static bool faultDelivered();
  // Number of writes, syncs and truncates seen since arming.
  static int operationsSeen();

  // Read-only main-database files answer every lock request with SQLITE_BUSY while this is on; the number
  // of refused requests is counted.
  static void setReadOnlyLocksBusy(bool busy);
  static int busyLocksAnswered();
};

}  // namespace quorvel::storage::test
