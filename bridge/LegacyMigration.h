#pragma once

#include <string>

#include "platform/JsonCodec.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::bridge {

// The legacy object in the form it is saved and read back: without "__quorvel_revision", and with
// "sourceArchives" as a list of objects: its objects in order, without the elements that are not objects
// (an empty list when it is missing or no list).
platform::Json inStoredForm(platform::Json state);

// What `inStoredForm` drops from the legacy "sourceArchives", described for the diagnostics log (the
// positions and types of the elements that are not objects, or the whole value that is no list); empty
// when nothing is dropped.
std::string droppedArchiveEntries(const platform::Json& legacy);

// The proof that a migration committed exactly the legacy state: the database reads back equal to the
// legacy object in the form the full save stores it (no "__quorvel_revision"; "sourceArchives" a list)
// and passes its integrity check. A failed proof takes the migrated state back out of the database, so it
// never serves as live data and the next start migrates again; the failure is then rethrown.
void proveMigration(const storage::AttendanceSQLiteStore& store, const platform::Json& legacy);

}  // namespace quorvel::bridge
