#include "zdb/byte_range_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>

#include "zdb/clock.h"
#include "zdb/internal_error.h"

static_assert(sizeof(off_t) == 8, "the lock region lies beyond 2^31 and needs 64-bit file offsets");

namespace zdb {

namespace {

constexpr int kUnexpectedLockFailure = 2448;

bool isRefusal(int error) { return error == EAGAIN || error == EACCES; }

// No locking service on this file system (or an old kernel without
// open-file-description locks): DOS without SHARE, where every lock succeeds.
bool isNoLockingService(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

short lockTypeOf(int fd, LockKind kind) {
  if (kind == LockKind::kExclusive) kind = exclusiveKindFor(fd);
  return kind == LockKind::kWrite ? F_WRLCK : F_RDLCK;
}

struct flock rangeOf(short type, std::int64_t offset, std::int64_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  range.l_pid = 0;  // required for open-file-description locks
  return range;
}

int setLock(int fd, struct flock range) {
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

LockKind exclusiveKindFor(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) failCheck(kUnexpectedLockFailure);
  return (flags & O_ACCMODE) == O_RDONLY ? LockKind::kShared : LockKind::kWrite;
}

LockOutcome tryLock(int fd, std::int64_t offset, std::int64_t length, LockKind kind) {
  int error = setLock(fd, rangeOf(lockTypeOf(fd, kind), offset, length));
  if (error == 0 || isNoLockingService(error)) return LockOutcome::kGranted;
  if (isRefusal(error)) return LockOutcome::kRefused;
  failCheck(kUnexpectedLockFailure);
}

LockOutcome lockWaiting(int fd, std::int64_t offset, std::int64_t length, LockKind kind,
                        std::optional<std::int64_t> limitHundredths) {
  // Timed from the first refusal: a lock granted at once costs no clock reading.
  std::optional<ElapsedClock> waited;
  for (;;) {
    if (tryLock(fd, offset, length, kind) == LockOutcome::kGranted) return LockOutcome::kGranted;
    if (!waited) waited.emplace();
    if (limitHundredths && waited->hundredths() >= *limitHundredths) {
      return LockOutcome::kRefused;
    }
    sleepHundredths(1);
  }
}

void unlock(int fd, std::int64_t offset, std::int64_t length) {
  int error = setLock(fd, rangeOf(F_UNLCK, offset, length));
  if (error == 0 || isNoLockingService(error)) return;
  failCheck(kUnexpectedLockFailure);
}

bool lockedByOthers(int fd, std::int64_t offset, std::int64_t length) {
  // Asking about a write lock finds every lock of another open, read or write.
  struct flock range = rangeOf(F_WRLCK, offset, length);
  if (fcntl(fd, F_OFD_GETLK, &range) == 0) return range.l_type != F_UNLCK;
  if (isNoLockingService(errno)) return false;
  failCheck(kUnexpectedLockFailure);
}

}  // namespace zdb
