// Programs sharing one file: reader and writer header locks, change
// detection through the change count, table locks, held rows and exclusive
// opens, each other program a forked child with its own opens.
#include "tests/zdb/engine_operations.h"
#include "tests/zdb/other_program.h"
#include "zdb/error_codes.h"
#include "zdb/identifier_locks.h"
#include "zdb/record_kinds.h"

namespace zdb::testing {
namespace {

using zdbtest::OtherProgram;

std::string fileWithRow(const TempDir& dir) {
  const std::string path = dir.file("shared.zdb");
  auto file = openOrDie(path);
  EXPECT_EQ(asWriter(*file, [&] { insertRecord(*file, rec("a", "first")); }), 0);
  return path;
}

// A reader that holds its header lock until told to let go.
OtherProgram::Body readerHolding(const std::string& path) {
  // The path is captured by copy, so the returned function does not depend on the caller's string.
  return [path](OtherProgram& me) {
    auto file = openOrDie(path, readOnlyMode());
    if (acquireHeader(*file) != 0 || !findRecord(*file, keyOf("a"))) return 1;
    me.send('r');
    me.receive();
    return releaseHeader(*file);
  };
}

TEST(MultiProcessTest, ReadersNeverBlockEachOtherAndAWriterWaitsForBoth) {
  TempDir dir;
  const std::string path = fileWithRow(dir);
  // This has to come before the readers start: once they hold their locks, the writer lock cannot
  // be had.
  auto mine = openOrDie(path);  // a read/write open takes the writer lock to read the header
  OtherProgram first(readerHolding(path));
  OtherProgram second(readerHolding(path));
  ASSERT_EQ(first.receive(), 'r');
  ASSERT_EQ(second.receive(), 'r');  // both hold their reader locks at once

  // Becoming a writer succeeds while readers hold the header; it is taking the header lock that
  // they refuse. With a wait of 0 the refusal comes at once.
  ASSERT_EQ(becomeWriter(*mine), 0);
  EXPECT_EQ(acquireHeader(*mine, 0), kFileIsAlreadyLocked);

  // Opening the file needs the writer lock too, so this child may already be waiting there. Either
  // way it sends 'w' only after both readers have let go.
  OtherProgram writer([&](OtherProgram& me) {
    auto file = openOrDie(path);
    if (becomeWriter(*file) != 0 || acquireHeader(*file) != 0) return 1;
    me.send('w');
    insertRecord(*file, rec("b", "by the writer"));
    return releaseHeader(*file);
  });
  // A blocked child can only be seen by its silence, so 200 milliseconds without a byte count as
  // waiting.
  EXPECT_FALSE(writer.hasSentWithin(200));
  first.send('x');
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(writer.hasSentWithin(200));  // the second reader still holds
  second.send('x');
  EXPECT_EQ(writer.receive(), 'w');
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_EQ(second.exitCode(), 0);

  // Taking the lock with no wait shows that the writer released it, and the row it added is
  // visible through an open made before that row existed.
  ASSERT_EQ(acquireHeader(*mine, 0), 0);
  EXPECT_TRUE(findRecord(*mine, keyOf("b")));
  EXPECT_EQ(releaseHeader(*mine), 0);
}

TEST(MultiProcessTest, AnotherProgramsFlushDropsTheCacheOnTheNextOperation) {
  TempDir dir;
  const std::string path = fileWithRow(dir);
  // Each failing step has an exit code of its own, so the number the parent reports tells which
  // one went wrong.
  OtherProgram other([&](OtherProgram& me) {
    auto file = openOrDie(path);
    bool sawFirst = false;
    if (asReader(*file, [&] { sawFirst = findRecord(*file, keyOf("a")).has_value(); }) != 0 || !sawFirst) return 1;
    // With an empty cache the later check for dropped pages would prove nothing.
    if (file->cache.size() == 0) return 2;
    const auto countBefore = file->header.changeCount;
    me.send('r');
    me.receive();
    // Taking the header lock is what notices the other program's change. The cache is checked
    // before any lookup, since a lookup would fill it again.
    if (acquireHeader(*file) != 0) return 3;
    if (file->cache.size() != 0 || file->header.changeCount <= countBefore) return 4;  // dropped, re-read
    const bool sawNew = findRecord(*file, keyOf("b")).has_value();
    return releaseHeader(*file) == 0 && sawNew ? 0 : 5;
  });
  // The child must have cached the old state before the parent writes, or it would have nothing
  // outdated to drop.
  ASSERT_EQ(other.receive(), 'r');
  auto mine = openOrDie(path);
  ASSERT_EQ(asWriter(*mine, [&] { insertRecord(*mine, rec("b", "new row")); }), 0);
  other.send('g');
  EXPECT_EQ(other.exitCode(), 0);
}

TEST(MultiProcessTest, ATableLockedElsewhereRefusesLockForAfterItsWaitWhileReadsWork) {
  TempDir dir;
  const std::string path = fileWithRow(dir);
  constexpr std::uint32_t kTable = 7;
  OtherProgram locker([&](OtherProgram& me) {
    auto file = openOrDie(path);
    if (lockTable(*file, kTable, std::nullopt) != 0) return 1;
    me.send('l');
    me.receive();
    unlockTable(*file, kTable);
    me.send('u');
    // The child stays alive with its file open after unlocking, so the parent's success comes from
    // unlockTable and not from the child's exit.
    me.receive();
    return 0;
  });
  ASSERT_EQ(locker.receive(), 'l');
  auto mine = openOrDie(path);
  EXPECT_EQ(lockTable(*mine, kTable, 1), kFileIsAlreadyLocked);
  EXPECT_EQ(lockTable(*mine, kTable + 1, 0), 0);  // another table is free
  bool read = false;
  // A table lock does not stand in the way of the header lock, so another program can still read
  // while the table is locked.
  EXPECT_EQ(asReader(*mine, [&] { read = findRecord(*mine, keyOf("a")).has_value(); }), 0);
  EXPECT_TRUE(read);

  locker.send('x');
  ASSERT_EQ(locker.receive(), 'u');
  EXPECT_EQ(lockTable(*mine, kTable, 0), 0);
  // Table locks do not nest: a second lock through the same open is refused just like one from
  // another program.
  EXPECT_EQ(lockTable(*mine, kTable, 0), kFileIsAlreadyLocked);  // locked here already
  unlockTable(*mine, kTable);
  locker.send('x');
  EXPECT_EQ(locker.exitCode(), 0);
}

TEST(MultiProcessTest, AHeldRowRefusesAnotherProgramsHoldAndClaim) {
  TempDir dir;
  const std::string path = fileWithRow(dir);
  const ZdbId row = idBytes(0x102), otherRow = idBytes(0x103);
  OtherProgram holder([&](OtherProgram& me) {
    auto file = openOrDie(path);
    if (!holdIdentifier(*file, row)) return 1;
    {
      // A claim ends with its scope, and the inner block makes that happen before the hold is
      // checked again.
      IdentifierClaim ownRow(*file, row);  // held by this program: no refusal
      if (ownRow.refused()) return 2;
    }
    if (!holdsIdentifier(*file, row)) return 3;  // the claim did not end the hold
    me.send('h');
    me.receive();
    releaseIdentifier(*file, row);
    me.send('r');
    // Waiting here keeps the program running after the release, so the parent's later hold
    // succeeds because the row was let go, not because the process ended.
    me.receive();
    return 0;
  });
  ASSERT_EQ(holder.receive(), 'h');
  auto mine = openOrDie(path);
  EXPECT_FALSE(holdIdentifier(*mine, row));
  {
    IdentifierClaim claim(*mine, row);
    EXPECT_TRUE(claim.refused());
    // The refusal concerns one row only: a claim on another succeeds even while the refused claim
    // is still in scope.
    IdentifierClaim free(*mine, otherRow);
    EXPECT_FALSE(free.refused());
  }
  EXPECT_FALSE(holdsIdentifier(*mine, otherRow));  // a claim lasts only its scope

  holder.send('x');
  ASSERT_EQ(holder.receive(), 'r');
  // The same call that was refused earlier now succeeds through the same open, so a refused hold
  // leaves nothing behind that blocks a later one.
  EXPECT_TRUE(holdIdentifier(*mine, row));
  holder.send('x');
  EXPECT_EQ(holder.exitCode(), 0);
}

TEST(MultiProcessTest, AnExclusiveOpenRefusesAnotherProgramsOpen) {
  TempDir dir;
  const std::string path = fileWithRow(dir);
  OtherProgram exclusive([&](OtherProgram& me) {
    int error = 0;
    auto file = openZdbFile(path, OpenMode::fromDosMode(0x12), error);
    if (!file) return 1;
    me.send('o');
    // The open file lives until this function returns, so the exclusive open lasts until the
    // parent sends its byte.
    me.receive();
    return 0;
  });
  ASSERT_EQ(exclusive.receive(), 'o');
  // The refusal must not depend on the mode asked for, so three different ones are tried, each
  // with its own error variable.
  for (unsigned mode : {0x42u, 0x40u, 0x22u}) {
    int error = 0;
    EXPECT_EQ(openZdbFile(path, OpenMode::fromDosMode(mode), error), nullptr) << mode;
    EXPECT_EQ(error, kFileIsAlreadyLocked) << mode;
  }
  exclusive.send('x');
  // Waiting for the child's end guarantees that its open is gone before the file is opened again.
  // Mode 0x42, refused above, then succeeds and leaves the error at 0.
  EXPECT_EQ(exclusive.exitCode(), 0);
  int error = 0;
  EXPECT_NE(openZdbFile(path, OpenMode::fromDosMode(0x42), error), nullptr);
  EXPECT_EQ(error, 0);
}

}  // namespace
}  // namespace zdb::testing
