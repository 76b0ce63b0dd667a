/*
 * Checks the byte-range locks by which several programs share one file: the offsets of the lock
 * region, then FileLocks on top of them. A reader locks one slot byte and a shared writer the
 * whole range of slots, so readers pass each other while readers and a writer wait for one
 * another. Single bytes above that range stand for identifiers of rows and tables. Blocking is
 * tested with OtherProgram, which runs a function as another program and exchanges single letters
 * with the test, so that a letter that stays out shows a wait.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include "tests/zdb/other_program.h"
#include "zdb/byte_range_lock.h"
#include "zdb/clock.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "zdb/lock_region.h"

namespace {

using zdb::FileLocks;
using zdb::LockOutcome;
using zdbtest::OtherProgram;
using zdbtest::TempFile;

constexpr int kReadDenyNone = 0x40;
constexpr int kReadWriteDenyNone = 0x42;
constexpr int kReadWriteDenyWrite = 0x22;

using Identifier = std::array<std::uint8_t, 4>;
// Read as a little-endian number these bytes are 0x07000000, not 7, so kRow and kOtherRow lie
// 0x01000000 bytes apart in the region.
constexpr Identifier kRow{0x00, 0x00, 0x00, 0x07};
constexpr Identifier kOtherRow{0x00, 0x00, 0x00, 0x08};
constexpr Identifier kTable{0x00, 0x00, 0x00, 0x01};

// Opens the file anew because the tests count on a lock held through another descriptor refusing
// the probe, even within one process. The range is granted only when no byte of it is held, so one
// reader's slot is enough to make this false. Closing the probe drops the lock it got.
bool writerRangeFree(const TempFile& file) {
  int probe = file.open();
  bool free = zdb::tryLock(probe, zdb::kLockRegionStart, zdb::kWriterLockLength) == LockOutcome::kGranted;
  close(probe);
  return free;
}

bool byteFree(const TempFile& file, std::int64_t offset) {
  int probe = file.open();
  bool free = zdb::tryLock(probe, offset, 1) == LockOutcome::kGranted;
  close(probe);
  return free;
}

TEST(LockRegion, OffsetsOfTheLocks) {
  EXPECT_EQ(zdb::kLockRegionStart, 2147483648);
  EXPECT_EQ(zdb::readerSlotOffset(0), zdb::kLockRegionStart);
  // Slots run from 0 to 1022, so the writer range is 1023 bytes and the last slot is its last
  // byte.
  EXPECT_EQ(zdb::readerSlotOffset(1022), zdb::kLockRegionStart + zdb::kWriterLockLength - 1);
  // Identifiers: the 4 stored bytes as a little-endian number n, at 2^31 + 1024 + n + 1.
  EXPECT_EQ(zdb::identifierLockOffset(Identifier{1, 0, 0, 0}), zdb::kLockRegionStart + 1024 + 1 + 1);
  EXPECT_EQ(zdb::identifierLockOffset(Identifier{0, 0, 0, 1}), zdb::kLockRegionStart + 1024 + 0x01000000 + 1);
  EXPECT_EQ(zdb::identifierLockOffset(Identifier{0xFF, 0xFF, 0xFF, 0xFF}),
            zdb::kLockRegionStart + 1024 + 0xFFFFFFFFLL + 1);
}

TEST(LockRegion, ReaderSlotsStayInsideTheWriterRange) {
  // A clock of 1041 must give 17, the remainder by 1024, and that remainder can be 1023, one past
  // the last slot. Clocks 1023 and 2047 are the ones here that reach it.
  for (std::int32_t clock : {0, 1022, 1023, 1024, 2047, 8639999}) {
    int slot = zdb::firstReaderSlot(clock);
    EXPECT_GE(slot, 0);
    EXPECT_LT(slot, zdb::kWriterLockLength) << clock;
  }
  EXPECT_EQ(zdb::firstReaderSlot(1024 + 17), 17);
  EXPECT_EQ(zdb::nextReaderSlot(5), 6);
  EXPECT_EQ(zdb::nextReaderSlot(1022), 0);
}

TEST(LockRegion, LockAtADataPositionIsAnInternalError) {
  TempFile file;
  int fd = file.open();
  struct Case {
    std::function<void()> call;
    int check;
  };
  // Where the call starts decides: the second case begins one byte below the region and runs into
  // it, and is still refused. Locking reports check 2436 and unlocking 2464.
  Case cases[] = {
      {[&] { zdb::tryLockInRegion(fd, 4096, 1); }, 2436},
      {[&] { zdb::lockInRegionWaiting(fd, zdb::kLockRegionStart - 1, 2); }, 2436},
      {[&] { zdb::unlockInRegion(fd, 0, 1); }, 2464},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no internal error for check " << c.check;
    } catch (const zdb::InternalError& e) {
      EXPECT_EQ(e.check(), c.check);
    }
  }
  close(fd);
}

TEST(FileLocks, StateFollowsTheOpenMode) {
  TempFile file;
  int fd = file.open();
  // In these modes a low digit of 0 starts as a reader and 2 as a writer; a high digit of 0 or 4
  // is shared and 2 denies writing, while 1 does neither.
  struct Case {
    int mode;
    bool shared, denyWrite, readerMode;
  } cases[] = {
      {0x40, true, false, true},  {0x42, true, false, false}, {0x00, true, false, true},
      {0x22, false, true, false}, {0x12, false, false, false}, {0x20, false, true, true},
  };
  for (const Case& c : cases) {
    FileLocks locks(fd, c.mode);
    EXPECT_EQ(locks.shared(), c.shared) << c.mode;
    EXPECT_EQ(locks.denyWrite(), c.denyWrite) << c.mode;
    EXPECT_EQ(locks.readerMode(), c.readerMode) << c.mode;
    EXPECT_FALSE(locks.headerLockHeld());
    EXPECT_LT(locks.readerSlot(), zdb::kReaderSlotCount);
  }
  close(fd);
}

TEST(FileLocks, TwoReadersDoNotBlockEachOtherAndAWriterWaitsForBoth) {
  TempFile file;
  int fd = file.open();
  FileLocks reader(fd, kReadDenyNone);
  ASSERT_TRUE(reader.acquireHeaderLock());
  EXPECT_FALSE(reader.acquireHeaderLock());  // already held: nothing to refresh

  OtherProgram secondReader([&](OtherProgram& self) {
    int own = file.open();
    FileLocks locks(own, kReadDenyNone);
    locks.acquireHeaderLock();  // would hang here if readers blocked each other
    self.send('R');
    self.receive();
    locks.releaseHeaderLock();
    self.receive();
    return 0;
  });
  ASSERT_EQ(secondReader.receive(), 'R');

  OtherProgram writer([&](OtherProgram& self) {
    int own = file.open();
    FileLocks locks(own, kReadWriteDenyNone);
    // Sent just before the blocking call, so that silence afterwards means the writer waits for
    // the lock and not that it hasn't started.
    self.send('S');
    locks.acquireHeaderLock();
    self.send('W');
    self.receive();
    return locks.headerLockHeld() && !locks.readerMode() ? 0 : 1;
  });
  ASSERT_EQ(writer.receive(), 'S');

  EXPECT_FALSE(writer.hasSentWithin(300));
  reader.releaseHeaderLock();
  // Both reader slots lie in the writer's range, so the first release alone must not let the
  // writer through.
  EXPECT_FALSE(writer.hasSentWithin(300));  // the second reader still reads
  secondReader.send('r');
  EXPECT_EQ(writer.receive(), 'W');

  // While the writer holds the header, no reader gets in.
  int lateFd = file.open();
  // Used just to get a slot number: acquireHeaderLock would wait here, where tryLockInRegion
  // answers at once.
  FileLocks probe(lateFd, kReadDenyNone);
  EXPECT_EQ(zdb::tryLockInRegion(lateFd, zdb::readerSlotOffset(probe.readerSlot()), 1), LockOutcome::kRefused);

  writer.send('x');
  secondReader.send('x');
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_EQ(secondReader.exitCode(), 0);
  close(lateFd);
  close(fd);
}

TEST(FileLocks, AReaderWaitsForTheWriterInsideItsRange) {
  TempFile file;
  int fd = file.open();
  FileLocks writer(fd, kReadWriteDenyNone);
  writer.acquireHeaderLock();

  OtherProgram reader([&](OtherProgram& self) {
    FileLocks own(file.open(), kReadDenyNone);
    self.send('S');
    own.acquireHeaderLock();  // refused slot after slot while the writer holds
    self.send('R');
    return own.readerSlot() < zdb::kReaderSlotCount ? 0 : 1;
  });
  ASSERT_EQ(reader.receive(), 'S');
  EXPECT_FALSE(reader.hasSentWithin(500));
  writer.releaseHeaderLock();
  EXPECT_EQ(reader.receive(), 'R');
  EXPECT_EQ(reader.exitCode(), 0);
  close(fd);
}

TEST(FileLocks, AReaderWhoseSlotIsTakenMovesOn) {
  TempFile file;
  int fd = file.open();
  int otherFd = file.open();
  FileLocks reader(fd, kReadDenyNone);
  int slot = reader.readerSlot();
  // Takes the reader's first slot away from it, so acquireHeaderLock must step to the next one.
  ASSERT_EQ(zdb::tryLock(otherFd, zdb::readerSlotOffset(slot), 1), LockOutcome::kGranted);

  reader.acquireHeaderLock();
  EXPECT_EQ(reader.readerSlot(), zdb::nextReaderSlot(slot));
  EXPECT_FALSE(byteFree(file, zdb::readerSlotOffset(reader.readerSlot())));

  reader.releaseHeaderLock();
  EXPECT_TRUE(byteFree(file, zdb::readerSlotOffset(reader.readerSlot())));
  close(otherFd);
  close(fd);
}

TEST(FileLocks, BecomingAWriterTradesTheReaderLockForTheWriterLock) {
  TempFile file;
  int fd = file.open();
  FileLocks locks(fd, kReadWriteDenyNone);
  locks.acquireHeaderLock();  // a read/write open starts as a writer
  EXPECT_FALSE(writerRangeFree(file));
  locks.releaseHeaderLock();
  EXPECT_TRUE(locks.readerMode());
  EXPECT_TRUE(writerRangeFree(file));

  locks.acquireHeaderLock();  // now a reader: one slot byte
  EXPECT_FALSE(byteFree(file, zdb::readerSlotOffset(locks.readerSlot())));
  // The neighbouring slot tells the two locks apart: free under a reader's one-byte lock, taken
  // under the writer's whole range.
  EXPECT_TRUE(byteFree(file, zdb::readerSlotOffset(zdb::nextReaderSlot(locks.readerSlot()))));

  // Leaving reader mode gives up the held slot and takes nothing in its place, so another program
  // may write in between; that is why the next acquire must return true.
  locks.leaveReaderMode();
  EXPECT_FALSE(locks.readerMode());
  EXPECT_FALSE(locks.headerLockHeld());
  EXPECT_TRUE(writerRangeFree(file));
  EXPECT_TRUE(locks.acquireHeaderLock());  // taken anew: the caller re-reads the header
  EXPECT_FALSE(byteFree(file, zdb::readerSlotOffset(zdb::nextReaderSlot(locks.readerSlot()))));
  locks.releaseHeaderLock();
  EXPECT_TRUE(writerRangeFree(file));
  close(fd);
}

TEST(FileLocks, ADenyWriteFileLocksOnlyAroundHomeWrites) {
  TempFile file;
  int fd = file.open();
  FileLocks locks(fd, kReadWriteDenyWrite);
  EXPECT_TRUE(locks.acquireHeaderLock());
  EXPECT_TRUE(locks.headerLockHeld());
  // With writing denied to others, acquireHeaderLock reports the lock as held without locking the
  // range; lockForHomeWrites is what takes it.
  EXPECT_TRUE(writerRangeFree(file));

  locks.lockForHomeWrites();
  EXPECT_FALSE(writerRangeFree(file));
  locks.unlockAfterHomeWrites();
  EXPECT_TRUE(writerRangeFree(file));

  FileLocks sharedLocks(fd, kReadWriteDenyNone);
  sharedLocks.lockForHomeWrites();  // a shared writer holds the writer lock already
  EXPECT_TRUE(writerRangeFree(file));
  close(fd);
}

TEST(FileLocks, AHeldIdentifierRefusesAnotherProgram) {
  TempFile file;
  int fd = file.open();
  FileLocks locks(fd, kReadWriteDenyNone);
  ASSERT_TRUE(locks.holdIdentifier(kRow));
  EXPECT_FALSE(locks.holdIdentifier(kRow));  // a second hold through the same file

  // Another program tries the identifier and answers by exit code, 1 for granted. Its lock ends
  // with it, so kRow can be held here again after it was granted there.
  auto otherHolds = [&](const Identifier& id) {
    OtherProgram other([&](OtherProgram&) {
      FileLocks own(file.open(), kReadWriteDenyNone);
      return own.holdIdentifier(id) ? 1 : 0;
    });
    return other.exitCode() == 1;
  };
  EXPECT_FALSE(otherHolds(kRow));
  EXPECT_TRUE(otherHolds(kOtherRow));

  locks.releaseIdentifier(kRow);
  EXPECT_TRUE(otherHolds(kRow));
  locks.releaseIdentifier(kRow);  // releasing twice is harmless
  EXPECT_TRUE(locks.holdIdentifier(kRow));
  close(fd);
}

TEST(FileLocks, ALockedTableMakesABoundedLockFailWhileReadsGoOn) {
  TempFile file;
  OtherProgram locker([&](OtherProgram& self) {
    FileLocks own(file.open(), kReadWriteDenyNone);
    if (own.lockTable(kTable, std::nullopt) != zdb::kOk) return 1;
    self.send('L');
    self.receive();
    own.releaseIdentifier(kTable);
    self.send('U');
    self.receive();
    return 0;
  });
  ASSERT_EQ(locker.receive(), 'L');

  int fd = file.open();
  FileLocks locks(fd, kReadWriteDenyNone);
  zdb::ElapsedClock waited;
  EXPECT_EQ(locks.lockTable(kTable, 1), zdb::kFileIsAlreadyLocked);
  // The limit of 1 is one second; asking for 99 hundredths leaves one to spare.
  EXPECT_GE(waited.hundredths(), 99);
  EXPECT_EQ(locks.lockTable(kTable, 0), zdb::kFileIsAlreadyLocked);

  locks.releaseHeaderLock();  // reader mode
  EXPECT_TRUE(locks.acquireHeaderLock());
  EXPECT_TRUE(locks.holdIdentifier(kRow));  // rows of the locked table can still be read and held
  locks.releaseIdentifier(kRow);
  locks.releaseHeaderLock();

  locker.send('u');
  ASSERT_EQ(locker.receive(), 'U');
  EXPECT_EQ(locks.lockTable(kTable, 1), zdb::kOk);
  EXPECT_EQ(locks.lockTable(kTable, std::nullopt), zdb::kFileIsAlreadyLocked);  // never waits on itself
  locker.send('x');
  EXPECT_EQ(locker.exitCode(), 0);
  close(fd);
}

TEST(FileLocks, UnlimitedTableLockWaitsUntilTheOtherProgramUnlocks) {
  TempFile file;
  int fd = file.open();
  FileLocks locks(fd, kReadWriteDenyNone);
  ASSERT_EQ(locks.lockTable(kTable, std::nullopt), zdb::kOk);

  OtherProgram waiter([&](OtherProgram& self) {
    FileLocks own(file.open(), kReadWriteDenyNone);
    self.send('S');
    int result = own.lockTable(kTable, std::nullopt);
    self.send('G');
    // The result goes out as the exit code, so the test can check that the wait ended in a lock
    // and not in an error.
    return result;
  });
  ASSERT_EQ(waiter.receive(), 'S');
  EXPECT_FALSE(waiter.hasSentWithin(300));
  locks.releaseIdentifier(kTable);
  EXPECT_EQ(waiter.receive(), 'G');
  EXPECT_EQ(waiter.exitCode(), zdb::kOk);
  close(fd);
}

}  // namespace
