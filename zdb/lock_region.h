// The lock region of a ZDB file and the locking state of one open file.
//
// Every lock between programs lies at 2^31 and above, past any data, so no lock
// ever blocks a read or write of data:
//
//   header, writer   2^31 .. 2^31 + 1022        taken before changing the file
//   header, reader   2^31 + s, s in 0 .. 1022   one byte per reading program
//   identifier       2^31 + 1024 + n + 1        a held row or a locked table
//
// Reader slots stay inside the writer's range, so a writer always covers every
// reader and a waiting reader moving from slot to slot cannot pass a writer.
// For an identifier, n is its 4 stored bytes read as a little-endian number;
// table and record numbers come from one counter, so identifiers never collide.
//
// FileLocks holds what one open file knows about its locks: whether others may
// write it (shared), whether it denies them writing (deny-write), whether its
// next header lock is a reader's, whether the header lock is held, its reader
// slot, and the identifiers it holds. Flushing and reading the header are the
// caller's; this object only takes and drops the locks. The descriptor stays
// the caller's: closing it drops every lock of the file at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zdb/byte_range_lock.h"

namespace zdb {

inline constexpr std::int64_t kLockRegionStart = std::int64_t{1} << 31;
inline constexpr std::int64_t kWriterLockLength = 1023;
inline constexpr int kReaderSlotCount = 1023;
inline constexpr std::int64_t kIdentifierLockBase = kLockRegionStart + 1024 + 1;

using StoredIdentifier = std::span<const std::uint8_t, 4>;

std::int64_t readerSlotOffset(int slot);
// The clock in hundredths modulo 1024, brought into the writer's range.
int firstReaderSlot(std::int32_t clockHundredths);
int nextReaderSlot(int slot);
std::int64_t identifierLockOffset(StoredIdentifier identifier);

// Locks of the region. A request at a data position is a broken invariant:
// internal error 2436 (lock) or 2464 (unlock).
LockOutcome tryLockInRegion(int fd, std::int64_t offset, std::int64_t length, LockKind kind = LockKind::kExclusive);
LockOutcome lockInRegionWaiting(int fd, std::int64_t offset, std::int64_t length,
                                LockKind kind = LockKind::kExclusive);
void unlockInRegion(int fd, std::int64_t offset, std::int64_t length);

class FileLocks {
 public:
  // openMode: the DOS access and sharing bits the file was opened with.
  FileLocks(int fd, int openMode);
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

  bool shared() const { return shared_; }
  bool denyWrite() const { return denyWrite_; }
  bool readerMode() const { return readerMode_; }
  bool headerLockHeld() const { return headerLockHeld_; }
  int readerSlot() const { return readerSlot_; }

  // Before the first page access of an operation. Nothing if the header lock is
  // already held. Otherwise a shared file takes the reader lock (reader mode,
  // moving on from slots others hold) or the writer lock, waiting until granted;
  // a file nobody else may write takes no lock. Returns true when the lock was
  // newly taken, so that the caller refreshes its header.
  bool acquireHeaderLock();
  // The same, but a writer gives up once `limitHundredths` have passed on the
  // runtime clock (the lock wait of a transaction that begins): nullopt then,
  // with nothing held. A reader waits that long too when `readerToo`.
  std::optional<bool> acquireHeaderLockWithin(std::int64_t limitHundredths, bool readerToo = false);

  // After an operation, once flushed: drop the header lock; the next operation
  // starts as a reader.
  void releaseHeaderLock();

  // The lock part of becoming a writer; the caller flushes first while
  // readerMode() is set. Drops a reader lock, so the next acquireHeaderLock
  // takes the writer lock (and the caller re-reads the header).
  void leaveReaderMode();

  // Around writing pages home (the second phase of a flush, the copy of a
  // recovery): a deny-write file holds no header lock, yet readers of other
  // programs must not see half-written pages. Taken through HomeWriteLock.
  // True when newly locked.
  bool lockForHomeWrites();
  void unlockAfterHomeWrites();
  bool homeWritesLocked() const { return homeWriteLockHeld_; }

  // Never waits. Refused while another open holds the identifier, and also while
  // this file holds it already (a second hold through one DOS handle fails too).
  bool holdIdentifier(StoredIdentifier identifier);
  void releaseIdentifier(StoredIdentifier identifier);
  // Whether this file holds the identifier (a row held, a table locked).
  bool holdsIdentifier(StoredIdentifier identifier) const;

  // Lock (no limit) and LockFor (seconds): holds the table's identifier,
  // retrying; Unlock is releaseIdentifier. Returns 0, or 32 "File Is Already Locked" when the time runs out or this
  // file holds it already (waiting on oneself would never end).
  int lockTable(StoredIdentifier tableIdentifier, std::optional<std::int32_t> seconds);

 private:
  enum class HeaderRange { kNone, kReaderSlot, kWriter };

  // False when `limitHundredths` passed first.
  bool takeReaderLock(std::optional<std::int64_t> limitHundredths = std::nullopt);
  void dropHeaderRange();

  int fd_;
  LockKind exclusive_;  // asked once: every operation locks
  bool shared_;
  bool denyWrite_;
  bool readerMode_;
  bool headerLockHeld_ = false;
  HeaderRange lockedRange_ = HeaderRange::kNone;  // what is really locked on disk
  bool homeWriteLockHeld_ = false;
  int readerSlot_;
  // A program holds few identifiers at once (a row, a table), and Put and
  // Delete claim and drop one each: a short list, searched, allocates once.
  std::vector<std::uint32_t> heldIdentifiers_;

  bool holds(std::uint32_t number) const;
};

// The header lock of one scope (the first header read of an open), waited
// for at most `seconds` when given: let go, leaving reader mode for the next
// operation, on every way out.
class ScopedHeaderLock {
 public:
  ScopedHeaderLock(FileLocks& locks, std::optional<std::int32_t> seconds);
  ~ScopedHeaderLock();
  ScopedHeaderLock(const ScopedHeaderLock&) = delete;
  ScopedHeaderLock& operator=(const ScopedHeaderLock&) = delete;

  bool held() const { return held_; }

 private:
  FileLocks& locks_;
  bool held_ = true;
};

// The home-write lock for one scope: let go on every way out, a failed read
// or an internal check included, unless an outer scope took it.
class HomeWriteLock {
 public:
  explicit HomeWriteLock(FileLocks& locks) : locks_(locks), taken_(locks.lockForHomeWrites()) {}
  ~HomeWriteLock();
  HomeWriteLock(const HomeWriteLock&) = delete;
  HomeWriteLock& operator=(const HomeWriteLock&) = delete;

 private:
  FileLocks& locks_;
  bool taken_;
};

}  // namespace zdb
