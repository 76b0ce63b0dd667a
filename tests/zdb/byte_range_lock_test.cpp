/*
 * Stages conflicts over byte ranges of a temporary file and checks whether each request is granted
 * or refused. Most tests play two holders inside one process by opening the file twice; the
 * waiting tests start a second program and keep in step with it through single characters, so a
 * range is known to be held before the parent asks for it. The last test uses a closed descriptor
 * to see how failures surface.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tests/zdb/other_program.h"
#include "zdb/byte_range_lock.h"
#include "zdb/clock.h"
#include "zdb/internal_error.h"

namespace {

using zdb::LockOutcome;
using zdbtest::OtherProgram;
using zdbtest::TempFile;

// Equals 2147483648, one more than a signed 32-bit integer can hold, so the offsets must stay 64
// bits wide all the way.
constexpr std::int64_t kFar = std::int64_t{1} << 31;

TEST(ByteRangeLock, TwoDescriptorsOfOneProcessAreTwoHolders) {
  TempFile file;
  int first = file.open();
  int second = file.open();

  EXPECT_EQ(zdb::tryLock(first, kFar, 10), LockOutcome::kGranted);
  // Ten bytes from kFar end at kFar + 9, so that byte is refused and kFar + 10 is the first free
  // one.
  EXPECT_EQ(zdb::tryLock(second, kFar + 9, 1), LockOutcome::kRefused);
  EXPECT_EQ(zdb::tryLock(second, kFar + 10, 1), LockOutcome::kGranted);
  EXPECT_TRUE(zdb::lockedByOthers(second, kFar, 1));
  EXPECT_FALSE(zdb::lockedByOthers(first, kFar, 1));  // its own lock is no obstacle

  zdb::unlock(first, kFar, 10);
  EXPECT_EQ(zdb::tryLock(second, kFar + 9, 1), LockOutcome::kGranted);
  close(first);
  close(second);
}

TEST(ByteRangeLock, ClosingAnotherDescriptorKeepsTheLock) {
  TempFile file;
  int holder = file.open();
  ASSERT_EQ(zdb::tryLock(holder, kFar, 1), LockOutcome::kGranted);

  close(file.open());      // a classic record lock would vanish here
  int duplicate = dup(holder);
  close(duplicate);        // so would it when a duplicate closes

  int other = file.open();
  EXPECT_EQ(zdb::tryLock(other, kFar, 1), LockOutcome::kRefused);
  close(holder);           // the last descriptor of the holder: now it goes
  EXPECT_EQ(zdb::tryLock(other, kFar, 1), LockOutcome::kGranted);
  close(other);
}

TEST(ByteRangeLock, ReadOnlyDescriptorStillExcludesWriters) {
  TempFile file;
  int reader = file.open(O_RDONLY);
  int writer = file.open();

  ASSERT_EQ(zdb::tryLock(reader, kFar, 1), LockOutcome::kGranted);
  EXPECT_EQ(zdb::tryLock(writer, kFar, 1), LockOutcome::kRefused);
  zdb::unlock(reader, kFar, 1);
  ASSERT_EQ(zdb::tryLock(writer, kFar, 1), LockOutcome::kGranted);
  EXPECT_EQ(zdb::tryLock(reader, kFar, 1), LockOutcome::kRefused);
  close(reader);
  close(writer);
}

TEST(ByteRangeLock, SharedLocksExcludeOnlyExclusiveOnes) {
  TempFile file;
  int a = file.open();
  int b = file.open();
  int c = file.open();
  EXPECT_EQ(zdb::tryLock(a, kFar, 1, zdb::LockKind::kShared), LockOutcome::kGranted);
  EXPECT_EQ(zdb::tryLock(b, kFar, 1, zdb::LockKind::kShared), LockOutcome::kGranted);
  // No kind is passed here, and the refusal beside two shared locks shows that the default asks
  // for an exclusive one.
  EXPECT_EQ(zdb::tryLock(c, kFar, 1), LockOutcome::kRefused);
  EXPECT_TRUE(zdb::lockedByOthers(c, kFar, 1));
  for (int fd : {a, b, c}) close(fd);
}

TEST(ByteRangeLock, BoundedWaitGivesUpWhileAnotherProgramHolds) {
  TempFile file;
  OtherProgram other([&](OtherProgram& self) {
    int fd = file.open();
    if (zdb::tryLock(fd, kFar, 1) != LockOutcome::kGranted) return 1;
    self.send('L');
    // Blocks with the lock held until the parent sends a character; fd is left open, so the range
    // is freed when this program exits.
    self.receive();
    return 0;
  });
  ASSERT_EQ(other.receive(), 'L');

  int fd = file.open();
  zdb::ElapsedClock waited;
  EXPECT_EQ(zdb::lockWaiting(fd, kFar, 1, zdb::LockKind::kExclusive, 20), LockOutcome::kRefused);
  EXPECT_GE(waited.hundredths(), 19);

  other.send('x');
  // Collecting the exit code first makes sure the holder is gone before the second wait, and 0
  // confirms that it did get its lock.
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(zdb::lockWaiting(fd, kFar, 1, zdb::LockKind::kExclusive, 20), LockOutcome::kGranted);
  close(fd);
}

TEST(ByteRangeLock, WaitingLockIsGrantedWhenTheOtherProgramUnlocks) {
  TempFile file;
  OtherProgram other([&](OtherProgram& self) {
    int fd = file.open();
    if (zdb::tryLock(fd, kFar, 5) != LockOutcome::kGranted) return 1;
    self.send('L');
    self.receive();
    zdb::sleepHundredths(20);  // let the parent start waiting first
    zdb::unlock(fd, kFar, 5);
    // Stays alive after unlocking, so the parent's grant comes from the unlock and not from this
    // program's exit.
    self.receive();
    return 0;
  });
  ASSERT_EQ(other.receive(), 'L');
  int fd = file.open();
  ASSERT_EQ(zdb::tryLock(fd, kFar + 2, 1), LockOutcome::kRefused);

  other.send('u');
  EXPECT_EQ(zdb::lockWaiting(fd, kFar + 2, 1), LockOutcome::kGranted);
  other.send('x');
  EXPECT_EQ(other.exitCode(), 0);
  close(fd);
}

TEST(ByteRangeLock, UnexpectedFailureIsInternalError2448) {
  TempFile file;
  int fd = file.open();
  close(fd);  // a descriptor that is no longer open
  // The unary plus turns each lambda into a plain function pointer, giving the three one common
  // type that the list can hold.
  for (auto attempt : {+[](int f) { zdb::tryLock(f, kFar, 1); }, +[](int f) { zdb::unlock(f, kFar, 1); },
                       +[](int f) { zdb::lockedByOthers(f, kFar, 1); }}) {
    try {
      attempt(fd);
      ADD_FAILURE() << "no internal error";
    } catch (const zdb::InternalError& e) {
      EXPECT_EQ(e.check(), 2448);
    }
  }
}

}  // namespace
