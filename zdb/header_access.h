// Bracketing an operation on a file with its header lock.
//
//   acquireHeader()  before the operation's first page access (and before
//                    issuing identifiers): takes the reader or writer header
//                    lock and makes the in-memory header current, dropping
//                    the cache when another user's flush changed the file and
//                    recovering an interrupted flush found on disk;
//   becomeWriter()   before any change: leaves reader mode, so that the
//                    header lock is the writer's;
//   releaseHeader()  after the operation: flushes, drops the lock, and sets
//                    reader mode for the next operation.
#pragma once

#include <cstdint>
#include <optional>

namespace zdb {

struct ZdbFile;

// Returns kOk or an error (36 for a header that lost its signature). With
// `writerWaitSeconds`, a writer retries its lock only that long and then
// fails with 32 "File Is Already Locked"; without, every lock waits until
// granted.
int acquireHeader(ZdbFile& file, std::optional<std::int32_t> writerWaitSeconds = std::nullopt);

// If the file is in reader mode: flush it, drop the reader lock and leave
// reader mode. Called with the header current (mid-operation), it takes the
// writer lock at once, so the change never runs unlocked. Returns kOk, the
// flush's error, 5 for a file opened for reading, or acquireHeader's error.
int becomeWriter(ZdbFile& file);

// Returns the flush's result; the lock is dropped either way.
int releaseHeader(ZdbFile& file);

// The header lock of one piece of work on a file outside the driver's
// operations (the transaction control file, a mark's lookup). acquire()
// waits at most `seconds` when given, for a reader as for a writer (32
// after); release() flushes and lets go. On any other way out the unflushed
// changes are forgotten and the lock let go.
class HeaderHold {
 public:
  explicit HeaderHold(ZdbFile& file) : file_(file) {}
  ~HeaderHold();
  HeaderHold(const HeaderHold&) = delete;
  HeaderHold& operator=(const HeaderHold&) = delete;

  int acquire(std::optional<std::int32_t> seconds);
  int release();

 private:
  ZdbFile& file_;
  bool held_ = false;
};

}  // namespace zdb
