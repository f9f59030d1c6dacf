/*
 * Puts a thin shim between SQLite and its default file-system layer and forwards calls to that
 * layer except where a test has asked for a failure. install() has to run first, because the
 * forwarding functions use the real layer it looks up. shimOpen gives each opened file a method
 * table whose write, sync and truncate entries share one counter, while its lock entry obeys a
 * separate switch. The control methods at the end set that shared state and read it back.
 */
#include "storage/FaultInjectingVfs.h"

#include <atomic>
#include <cstring>

namespace quorvel::storage::test {

namespace {

// Shared by the shimmed files and the control methods. The members are atomic one by one, not as a
// group, so the order in which armFault stores them matters.
struct State {
  std::atomic<bool> armed{false};
  std::atomic<int> target{0};
  std::atomic<int> seen{0};
  std::atomic<int> code{SQLITE_IOERR};
  std::atomic<bool> delivered{false};
  std::atomic<bool> readOnlyBusy{false};
  std::atomic<int> busyAnswers{0};
};

State& state() {
  static State s;
  return s;
}

// Null until install() has run, which also makes it the mark that registration is done.
sqlite3_vfs* realVfs = nullptr;
// Has static storage because SQLite keeps the registered pointer, not a copy of the structure.
sqlite3_vfs shimVfs;

// SQLite allocates szOsFile bytes per file. This wrapper takes the front of that block and the
// real layer's file object follows directly behind it. base must stay the first member, since
// SQLite's sqlite3_file pointer is cast to ShimFile.
struct ShimFile {
  sqlite3_file base;
  bool readOnlyMain;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }

// True when this write, sync or truncate is the one to fail.
bool faultNow() {
  State& s = state();
  if (!s.armed.load()) return false;
  // The increment gives each call its own number. With a target of 3, calls 1 and 2 pass, call 3
  // fails, and call 4 and later ones pass again but are still counted until disarm().
  const int n = ++s.seen;
  if (n == s.target.load()) {
    s.delivered = true;
    return true;
  }
  return false;
}

// Only SQLITE_FULL is handed on as armed. Any other code turns into the operation's own I/O error,
// so arming SQLITE_IOERR makes a failing write answer SQLITE_IOERR_WRITE.
int errorFor(int fallback) {
  const int code = state().code.load();
  return code == SQLITE_FULL ? SQLITE_FULL : fallback;
}

int shimClose(sqlite3_file* f) {
  // A null method table in the real file means it has nothing open, so there is nothing to close
  // and the answer is SQLITE_OK.
  const int rc = shim(f)->real()->pMethods ? shim(f)->real()->pMethods->xClose(shim(f)->real()) : SQLITE_OK;
  return rc;
}
int shimRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
  return shim(f)->real()->pMethods->xRead(shim(f)->real(), b, n, o);
}
int shimWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  // A refused write never reaches the real file, so none of its bytes are stored.
  if (faultNow()) return errorFor(SQLITE_IOERR_WRITE);
  return shim(f)->real()->pMethods->xWrite(shim(f)->real(), b, n, o);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (faultNow()) return errorFor(SQLITE_IOERR_TRUNCATE);
  return shim(f)->real()->pMethods->xTruncate(shim(f)->real(), size);
}
int shimSync(sqlite3_file* f, int flags) {
  if (faultNow()) return errorFor(SQLITE_IOERR_FSYNC);
  return shim(f)->real()->pMethods->xSync(shim(f)->real(), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return shim(f)->real()->pMethods->xFileSize(shim(f)->real(), size);
}
int shimLock(sqlite3_file* f, int level) {
  // The refusal comes before the real file sees the request, so no lock is taken. Unlocking and
  // shared-memory locks are forwarded whatever the switch says.
  if (shim(f)->readOnlyMain && state().readOnlyBusy.load()) {
    ++state().busyAnswers;
    return SQLITE_BUSY;
  }
  return shim(f)->real()->pMethods->xLock(shim(f)->real(), level);
}
int shimUnlock(sqlite3_file* f, int level) { return shim(f)->real()->pMethods->xUnlock(shim(f)->real(), level); }
int shimCheckReservedLock(sqlite3_file* f, int* out) {
  return shim(f)->real()->pMethods->xCheckReservedLock(shim(f)->real(), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
  return shim(f)->real()->pMethods->xFileControl(shim(f)->real(), op, arg);
}
int shimSectorSize(sqlite3_file* f) { return shim(f)->real()->pMethods->xSectorSize(shim(f)->real()); }
int shimDeviceCharacteristics(sqlite3_file* f) {
  return shim(f)->real()->pMethods->xDeviceCharacteristics(shim(f)->real());
}
int shimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return shim(f)->real()->pMethods->xShmMap(shim(f)->real(), page, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return shim(f)->real()->pMethods->xShmLock(shim(f)->real(), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { shim(f)->real()->pMethods->xShmBarrier(shim(f)->real()); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
  return shim(f)->real()->pMethods->xShmUnmap(shim(f)->real(), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return shim(f)->real()->pMethods->xFetch(shim(f)->real(), o, n, p);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return shim(f)->real()->pMethods->xUnfetch(shim(f)->real(), o, p);
}

// The leading 3 is the table's version and tells SQLite that the shared-memory and fetch entries
// are present. Those entries forward without a check, so the real file's table has to provide them
// too.
const sqlite3_io_methods kMethods = {3,
                                     shimClose,
                                     shimRead,
                                     shimWrite,
                                     shimTruncate,
                                     shimSync,
                                     shimFileSize,
                                     shimLock,
                                     shimUnlock,
                                     shimCheckReservedLock,
                                     shimFileControl,
                                     shimSectorSize,
                                     shimDeviceCharacteristics,
                                     shimShmMap,
                                     shimShmLock,
                                     shimShmBarrier,
                                     shimShmUnmap,
                                     shimFetch,
                                     shimUnfetch};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* wrapper = shim(file);
  // Zeroing first means the null checks on the real method table hold even if xOpen fails without
  // setting it.
  std::memset(wrapper->real(), 0, static_cast<size_t>(realVfs->szOsFile));
  const int rc = realVfs->xOpen(realVfs, name, wrapper->real(), flags, outFlags);
  // Both flags are needed: a journal or a main database opened for writing keeps its real locks.
  // The requested flags decide, not those reported in outFlags.
  wrapper->readOnlyMain = (flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_READONLY) != 0;
  // The wrapper's methods are installed only when the real file opened, so SQLite does not close it twice.
  wrapper->base.pMethods = (rc == SQLITE_OK && wrapper->real()->pMethods) ? &kMethods : nullptr;
  return rc;
}

// The forwarders from here on pass realVfs instead of their first argument, which is the shim and
// not the structure the real layer expects.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir) { return realVfs->xDelete(realVfs, name, syncDir); }
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return realVfs->xAccess(realVfs, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return realVfs->xFullPathname(realVfs, name, n, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) { return realVfs->xDlOpen(realVfs, name); }
void shimDlError(sqlite3_vfs*, int n, char* out) { realVfs->xDlError(realVfs, n, out); }
void (*shimDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return realVfs->xDlSym(realVfs, h, s); }
void shimDlClose(sqlite3_vfs*, void* h) { realVfs->xDlClose(realVfs, h); }
int shimRandomness(sqlite3_vfs*, int n, char* out) { return realVfs->xRandomness(realVfs, n, out); }
int shimSleep(sqlite3_vfs*, int us) { return realVfs->xSleep(realVfs, us); }
int shimCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int shimGetLastError(sqlite3_vfs*, int n, char* out) { return realVfs->xGetLastError(realVfs, n, out); }
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return realVfs->xCurrentTimeInt64(realVfs, out); }

}  // namespace

void FaultInjectingVfs::install() {
  // Without this check a second call would find the shim itself as the default layer, and its
  // functions would then forward to themselves without end.
  if (realVfs != nullptr) return;
  realVfs = sqlite3_vfs_find(nullptr);
  shimVfs = {};
  // Version 2 announces xCurrentTimeInt64 but not the system-call entries that version 3 adds.
  shimVfs.iVersion = 2;
  // One allocation must hold the wrapper and the real layer's file object, the layout that
  // ShimFile::real() relies on.
  shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
  shimVfs.mxPathname = realVfs->mxPathname;
  shimVfs.zName = "quorvel-fault";
  shimVfs.xOpen = shimOpen;
  shimVfs.xDelete = shimDelete;
  shimVfs.xAccess = shimAccess;
  shimVfs.xFullPathname = shimFullPathname;
  shimVfs.xDlOpen = shimDlOpen;
  shimVfs.xDlError = shimDlError;
  shimVfs.xDlSym = shimDlSym;
  shimVfs.xDlClose = shimDlClose;
  shimVfs.xRandomness = shimRandomness;
  shimVfs.xSleep = shimSleep;
  shimVfs.xCurrentTime = shimCurrentTime;
  shimVfs.xGetLastError = shimGetLastError;
  shimVfs.xCurrentTimeInt64 = shimCurrentTimeInt64;
  // The 1 makes the shim the default. Connections opened before this keep the layer they were
  // opened with.
  sqlite3_vfs_register(&shimVfs, 1);
}

void FaultInjectingVfs::armFault(int n, int code) {
  State& s = state();
  s.seen = 0;
  s.target = n;
  s.code = code;
  s.delivered = false;
  // Raised last, so that starting from the disarmed state, a call that sees the fault armed also
  // sees the fresh count, target and code.
  s.armed = true;
}

// Only the switch drops. The count and the delivered flag keep their values until the next
// armFault, so they can still be read afterwards.
void FaultInjectingVfs::disarm() { state().armed = false; }
bool FaultInjectingVfs::faultDelivered() { return state().delivered.load(); }
int FaultInjectingVfs::operationsSeen() { return state().seen.load(); }

void FaultInjectingVfs::setReadOnlyLocksBusy(bool busy) {
  // Restarts the count on switching off as well as on, so busyLocksAnswered() has to be read
  // before the switch is turned off.
  state().busyAnswers = 0;
  state().readOnlyBusy = busy;
}

int FaultInjectingVfs::busyLocksAnswered() { return state().busyAnswers.load(); }

}  // namespace quorvel::storage::test
