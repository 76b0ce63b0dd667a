/*
 * Takes and drops the byte-range locks by which programs sharing a file keep out of each other's
 * way. The open mode fixes whether header locks touch the disk at all, and an operation then locks
 * either one reader slot or the whole writer range. headerLockHeld_ records that an operation has
 * its header lock, while lockedRange_ records which bytes are locked for it, so releasing undoes
 * exactly what was taken. Identifier locks are kept apart from this, in a list of numbers.
 */
#include "zdb/lock_region.h"

#include <algorithm>

#include "zdb/clock.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"

namespace zdb {

namespace {

constexpr int kLockAtDataPosition = 2436;
constexpr int kUnlockAtDataPosition = 2464;

constexpr int kSharingBits = 0x70;
constexpr int kDenyWriteSharing = 0x20;
constexpr int kDenyNoneSharing = 0x40;
constexpr int kAccessBits = 0x03;

// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed
// int. Bytes 01 02 00 00 give 513.
std::uint32_t identifierNumber(StoredIdentifier identifier) {
  return std::uint32_t{identifier[0]} | std::uint32_t{identifier[1]} << 8 | std::uint32_t{identifier[2]} << 16 |
         std::uint32_t{identifier[3]} << 24;
}

void checkInRegion(std::int64_t offset, int check) {
  if (offset < kLockRegionStart) failCheck(check);
}

}  // namespace

std::int64_t readerSlotOffset(int slot) { return kLockRegionStart + slot; }

// The first remainder can be 1023, one past the last slot; the second brings it back to 0.
int firstReaderSlot(std::int32_t clockHundredths) { return (clockHundredths % 1024) % kReaderSlotCount; }

int nextReaderSlot(int slot) { return (slot + 1) % kReaderSlotCount; }

// Identifier 5 is locked at 2^31 + 1030.
std::int64_t identifierLockOffset(StoredIdentifier identifier) {
  return kIdentifierLockBase + identifierNumber(identifier);
}

LockOutcome tryLockInRegion(int fd, std::int64_t offset, std::int64_t length, LockKind kind) {
  checkInRegion(offset, kLockAtDataPosition);
  return tryLock(fd, offset, length, kind);
}

LockOutcome lockInRegionWaiting(int fd, std::int64_t offset, std::int64_t length, LockKind kind) {
  checkInRegion(offset, kLockAtDataPosition);
  return lockWaiting(fd, offset, length, kind);
}

void unlockInRegion(int fd, std::int64_t offset, std::int64_t length) {
  checkInRegion(offset, kUnlockAtDataPosition);
  unlock(fd, offset, length);
}

// Mode 0x42 gives a shared file that starts as a writer; 0x20 gives a deny-write file that starts
// as a reader. shared_ and denyWrite_ are never both true.
FileLocks::FileLocks(int fd, int openMode)
    : fd_(fd),
      exclusive_(exclusiveKindFor(fd)),
      shared_((openMode & kSharingBits) == 0 || (openMode & kSharingBits) == kDenyNoneSharing),
      denyWrite_((openMode & kSharingBits) == kDenyWriteSharing),
      readerMode_((openMode & kAccessBits) == 0),
      readerSlot_(firstReaderSlot(clockHundredths())) {}

bool FileLocks::acquireHeaderLock() {
  if (headerLockHeld_) return false;
  if (shared_) {
    if (readerMode_) {
      takeReaderLock();
    } else {
      lockInRegionWaiting(fd_, kLockRegionStart, kWriterLockLength, exclusive_);
      lockedRange_ = HeaderRange::kWriter;
    }
  }
  // Also set for a file that is not shared, where lockedRange_ stays kNone and the release has
  // nothing to unlock. It comes after the lock calls, so one that throws leaves the lock not held.
  headerLockHeld_ = true;
  return true;
}

std::optional<bool> FileLocks::acquireHeaderLockWithin(std::int64_t limitHundredths, bool readerToo) {
  if (headerLockHeld_) return false;
  if (shared_ && readerMode_ && readerToo) {
    if (!takeReaderLock(limitHundredths)) return std::nullopt;
    headerLockHeld_ = true;
    return true;
  }
  if (shared_ && !readerMode_) {
    if (lockWaiting(fd_, kLockRegionStart, kWriterLockLength, exclusive_, limitHundredths) ==
        LockOutcome::kRefused) {
      return std::nullopt;
    }
    lockedRange_ = HeaderRange::kWriter;
    headerLockHeld_ = true;
    return true;
  }
  // Left for this call are files that take no lock and readers without readerToo, who wait with no
  // limit.
  return acquireHeaderLock();
}

// Tries slots until one is granted, and keeps that slot in readerSlot_ for the next operation to
// try first. At least one try is made, even with a limit of 0.
bool FileLocks::takeReaderLock(std::optional<std::int64_t> limitHundredths) {
  // The wait is timed from the first refusal: an operation whose slot is
  // free (nearly every one) pays for the lock call alone, not for reading
  // the clock as well.
  std::optional<ElapsedClock> waited;
  while (tryLockInRegion(fd_, readerSlotOffset(readerSlot_), 1, exclusive_) == LockOutcome::kRefused) {
    if (!waited) waited.emplace();
    if (limitHundredths && waited->hundredths() >= *limitHundredths) return false;
    // After slot 1022 comes slot 0, so a long wait goes round all the slots.
    readerSlot_ = nextReaderSlot(readerSlot_);
    sleepHundredths(1);
  }
  lockedRange_ = HeaderRange::kReaderSlot;
  return true;
}

void FileLocks::dropHeaderRange() {
  switch (lockedRange_) {
    case HeaderRange::kNone: return;
    case HeaderRange::kReaderSlot: unlockInRegion(fd_, readerSlotOffset(readerSlot_), 1); break;
    case HeaderRange::kWriter: unlockInRegion(fd_, kLockRegionStart, kWriterLockLength); break;
  }
  // Reached only once the unlock has returned, so one that throws leaves the range on record.
  lockedRange_ = HeaderRange::kNone;
}

void FileLocks::releaseHeaderLock() {
  if (headerLockHeld_) {
    dropHeaderRange();
    headerLockHeld_ = false;
  }
  // Done even when no header lock was held, so a writer that has locked nothing yet also goes back
  // to reading.
  readerMode_ = true;
}

void FileLocks::leaveReaderMode() {
  if (!readerMode_) return;
  // A file that is not shared has no slot locked: it keeps its header lock and only changes mode.
  if (lockedRange_ == HeaderRange::kReaderSlot) {
    dropHeaderRange();
    headerLockHeld_ = false;
  }
  readerMode_ = false;
}

// Uses the same bytes as a writer's header lock. The two cannot meet in one object, since only
// shared files lock the header on disk and a deny-write file is not shared.
bool FileLocks::lockForHomeWrites() {
  if (!denyWrite_ || homeWriteLockHeld_) return false;
  lockInRegionWaiting(fd_, kLockRegionStart, kWriterLockLength, exclusive_);
  homeWriteLockHeld_ = true;
  return true;
}

void FileLocks::unlockAfterHomeWrites() {
  if (!homeWriteLockHeld_) return;
  unlockInRegion(fd_, kLockRegionStart, kWriterLockLength);
  homeWriteLockHeld_ = false;
}

bool FileLocks::holds(std::uint32_t number) const {
  return std::find(heldIdentifiers_.begin(), heldIdentifiers_.end(), number) != heldIdentifiers_.end();
}

// False has two causes, an identifier already in the own list or a refusal by the system;
// lockTable rules out the first before it starts to retry.
bool FileLocks::holdIdentifier(StoredIdentifier identifier) {
  std::uint32_t number = identifierNumber(identifier);
  if (holds(number)) return false;
  if (tryLockInRegion(fd_, identifierLockOffset(identifier), 1, exclusive_) == LockOutcome::kRefused) return false;
  heldIdentifiers_.push_back(number);
  return true;
}

void FileLocks::releaseIdentifier(StoredIdentifier identifier) {
  // An identifier not in the list ends here, so no byte is unlocked that this object did not lock.
  if (std::erase(heldIdentifiers_, identifierNumber(identifier)) == 0) return;
  unlockInRegion(fd_, identifierLockOffset(identifier), 1);
}

bool FileLocks::holdsIdentifier(StoredIdentifier identifier) const {
  return holds(identifierNumber(identifier));
}

int FileLocks::lockTable(StoredIdentifier tableIdentifier, std::optional<std::int32_t> seconds) {
  if (holds(identifierNumber(tableIdentifier))) return kFileIsAlreadyLocked;
  ElapsedClock waited;
  // The lock is tried before the time is looked at, so a limit of 0 seconds still gets one try. A
  // limit of 2 gives up at the first refusal after 200 hundredths.
  while (!holdIdentifier(tableIdentifier)) {
    if (seconds && waited.hundredths() >= std::int64_t{*seconds} * 100) return kFileIsAlreadyLocked;
    sleepHundredths(1);
  }
  return kOk;
}

ScopedHeaderLock::ScopedHeaderLock(FileLocks& locks, std::optional<std::int32_t> seconds) : locks_(locks) {
  // Only an empty result counts as not held; held_ is then false and the destructor releases
  // nothing.
  if (seconds) held_ = locks_.acquireHeaderLockWithin(std::int64_t{*seconds} * 100, true).has_value();
  else locks_.acquireHeaderLock();
}

// An unlock the system refuses is internal error 2448: it must not end the
// program from a destructor; closing the descriptor drops the lock at last.
ScopedHeaderLock::~ScopedHeaderLock() {
  if (!held_) return;
  try {
    locks_.releaseHeaderLock();
  } catch (...) {
  }
}

HomeWriteLock::~HomeWriteLock() {
  if (!taken_) return;
  try {
    locks_.unlockAfterHomeWrites();
  } catch (...) {
  }
}

}  // namespace zdb
