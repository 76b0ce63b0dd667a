// The header lock around every operation, and the refresh of the in-memory
// header from the disk (header_access.h).

#include "zdb/header_access.h"

#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/flush.h"
#include "zdb/recovery.h"

namespace zdb {

int reloadHeader(ZdbFile& file) {
  dropAllPages(file);
  file.relocations.clear();
  const StoredHeader disk = readHeaderAt(file, 0);
  if (disk.whole && !disk.valid()) return kInvalidDataFile;
  takeHeader(file, disk.whole ? disk.header : newFileHeader());
  file.headerEverRead = true;
  if (file.header.hasPendingArea()) {
    if (int error = recoverPendingArea(file); error != kOk) return error;
  }
  // A damaged region table would send placement and compaction off the file.
  if (regionFault(file.header)) return kInvalidDataFile;
  return kOk;
}

namespace {

// Whether the in-memory header, cache and relocation list must be rebuilt
// from the disk header. Another user's flush raised the change count; or a
// pending area that the relocation list does not describe (one left by a
// crash after this program last read) or that this file, now allowed to
// write home, must settle.
bool mustReload(const ZdbFile& file, const ZdbHeaderState& disk) {
  if (disk.changeCount > file.header.changeCount) return true;
  if (!disk.hasPendingArea()) return !file.relocations.empty();
  if (file.writesHome()) return true;
  return file.relocations.empty() || disk.pendingStart != file.recoveredPendingStart ||
         disk.pendingEnd != file.recoveredPendingEnd;
}

int refresh(ZdbFile& file) {
  // Nobody else can change a file opened for exclusive use.
  if (!file.shared() && file.headerEverRead) return kOk;
  if (!file.headerEverRead) return reloadHeader(file);

  // Into what the open knows of offset 0, so that a flush under this lock
  // takes the committed header from the bytes just read.
  const ZdbFile::HeaderBytes& start = readHeaderBytesAtStart(file);
  if (!start.whole) return kOk;  // still a new file
  const ZdbHeaderState disk = decodeHeaderState(start.bytes.data());
  if (disk.signature != kZdbSignature) return kInvalidDataFile;
  return mustReload(file, disk) ? reloadHeader(file) : kOk;
}

int acquireHeaderWaiting(ZdbFile& file, std::optional<std::int32_t> seconds, bool readerToo) {
  bool newlyLocked = false;
  if (seconds) {
    std::optional<bool> taken = file.locks->acquireHeaderLockWithin(std::int64_t{*seconds} * 100, readerToo);
    if (!taken) return kFileIsAlreadyLocked;
    newlyLocked = *taken;
  } else {
    newlyLocked = file.locks->acquireHeaderLock();
  }
  if (file.headerCurrent && !newlyLocked) return kOk;
  const int error = refresh(file);
  file.headerCurrent = error == kOk;
  return error;
}

}  // namespace

int acquireHeader(ZdbFile& file, std::optional<std::int32_t> writerWaitSeconds) {
  return acquireHeaderWaiting(file, writerWaitSeconds, false);
}

int becomeWriter(ZdbFile& file) {
  if (file.readOnly()) return kAccessDenied;
  if (!file.readerMode()) return kOk;
  const bool midOperation = file.locks->headerLockHeld() && file.headerCurrent;
  if (int error = flush(file); error != kOk) return error;
  file.locks->leaveReaderMode();
  if (!file.locks->headerLockHeld()) file.headerCurrent = false;
  return midOperation ? acquireHeader(file) : kOk;
}

int releaseHeader(ZdbFile& file) {
  const int error = flush(file);
  file.locks->releaseHeaderLock();
  file.headerCurrent = false;
  return error;
}

int HeaderHold::acquire(std::optional<std::int32_t> seconds) {
  held_ = true;  // a refresh that fails may leave the lock taken
  return acquireHeaderWaiting(file_, seconds, true);
}

int HeaderHold::release() {
  held_ = false;
  return releaseHeader(file_);
}

HeaderHold::~HeaderHold() {
  if (!held_) return;
  try {
    if (hasChanges(file_)) discardChanges(file_);
  } catch (...) {  // the changes are gone either way: the cache is dropped first
  }
  try {
    file_.locks->releaseHeaderLock();
  } catch (...) {  // closing the descriptor drops the lock at last
  }
  file_.headerCurrent = false;
}

}  // namespace zdb
