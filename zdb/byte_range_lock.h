// Byte-range locks between programs on one open file: the engine's form of the
// DOS lock and unlock services.
//
// The locks are open-file-description locks: they belong to the open file (the
// descriptor and its duplicates), not to the process, so two opens in one
// process exclude each other as two DOS handles do, and closing some other
// descriptor of the same file leaves them in place. Classic POSIX record locks
// have neither property. A lock goes away with its last descriptor.
//
// Every lock here is exclusive, as DOS locks are, except the shared markers of
// the sharing-mode emulation. The kernel grants an exclusive lock only on a
// descriptor open for writing, so on a read-only descriptor an exclusive request
// takes a read lock: it still excludes every writable descriptor's lock, but not
// another read-only descriptor's. Descriptors must be open for reading.
//
// A refusal by another holder is an answer, not a failure. A file system without
// a locking service grants everything, as DOS did without SHARE; any other
// failure is internal error 2448.
#pragma once

#include <cstdint>
#include <optional>

namespace zdb {

enum class LockOutcome { kGranted, kRefused };
// kExclusive asks the descriptor's access mode on every call; a caller that
// locks often asks once (exclusiveKindFor) and passes what it answered.
enum class LockKind {
  kExclusive,      // a write lock, or a read lock on a read-only descriptor
  kShared,         // a read lock
  kWrite,          // a write lock; the descriptor is open for writing
};

// The kind kExclusive stands for on this descriptor: kWrite or kShared.
LockKind exclusiveKindFor(int fd);

LockOutcome tryLock(int fd, std::int64_t offset, std::int64_t length, LockKind kind = LockKind::kExclusive);

// Tries, then retries every hundredth of a second until granted; with a limit,
// gives up (refused) once that many hundredths have passed on the runtime clock.
LockOutcome lockWaiting(int fd, std::int64_t offset, std::int64_t length, LockKind kind = LockKind::kExclusive,
                        std::optional<std::int64_t> limitHundredths = std::nullopt);

// Unlocking a range this open does not hold is harmless.
void unlock(int fd, std::int64_t offset, std::int64_t length);

// True if some other open of the file holds a lock overlapping the range.
bool lockedByOthers(int fd, std::int64_t offset, std::int64_t length);

}  // namespace zdb
