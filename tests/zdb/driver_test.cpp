// The entry point's main paths and the edge cases of the table operations.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/zdb/driver_fixture.h"
#include "zdb/driver.h"
#include "zdb/error_codes.h"
#include "zdb/transaction_control.h"

namespace zdbtest {
namespace {

// Walks the key forward from its start. Any nonzero error ends the loop, so the check after it
// tells the normal end of the rows from a real failure. The walk overwrites the row buffer, so a
// caller has to set its fields again before the next keyed operation.
std::vector<std::int32_t> numbersInKeyOrder(People& p, const zdb::KeyDeclaration& key) {
  std::vector<std::int32_t> numbers;
  SetKey(p, key);
  for (Next(p); error() == 0; Next(p)) numbers.push_back(p.number());
  EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  return numbers;
}

TEST(Driver, AddGetAndWalkInBothOrders) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(3, "Carol", "Boston", 30, "third");
  Add(p);
  ASSERT_EQ(error(), 0);
  // The notes go in as 700 characters and are expected back as 600 further down: the trailing
  // blanks are not kept.
  p.set(1, "alice", "Austin", 10, std::string(600, 'a') + std::string(100, ' '));
  Add(p);
  p.set(2, "Bob", "Austin", 20);
  Add(p);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(Records(p), 3);
  EXPECT_EQ(KeyRecords(p, p.byName()), 3);

  // Rows were added as 3, 1, 2 so that key order and record order differ; rows already added in
  // number order would hide a walk that ignores its key.
  EXPECT_EQ(numbersInKeyOrder(p, p.byNumber()), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(numbersInKeyOrder(p, p.byName()), (std::vector<std::int32_t>{1, 2, 3}));  // case-insensitive
  EXPECT_EQ(numbersInKeyOrder(p, p.byScore()), (std::vector<std::int32_t>{3, 2, 1}));  // descending
  // Duplicates come in record-number order: Alice was added before Bob.
  EXPECT_EQ(numbersInKeyOrder(p, p.byCity()), (std::vector<std::int32_t>{1, 2, 3}));

  SetFile(p);
  std::vector<std::int32_t> recordOrder;
  for (Next(p); error() == 0; Next(p)) recordOrder.push_back(p.number());
  EXPECT_EQ(recordOrder, (std::vector<std::int32_t>{3, 1, 2}));

  // Blanks the other fields first, so that the name and notes checked next can have come from the
  // file and not from what an earlier walk left in the buffer.
  p.set(1, "", "", 0);
  GetByKey(p, p.byNumber());
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(p.name(), "alice");
  EXPECT_EQ(p.notes(), std::string(600, 'a'));
  p.setText(kCityAt, kCityLength, "Austin");
  GetByKey(p, p.byCity());
  EXPECT_EQ(p.number(), 1);  // the first of the duplicates

  // The first table of a new file is number 1; its first row is record 2.
  SetKey(p, p.byNumber());
  Next(p);
  // Number 1 was the second row added, so it is record 3, although it comes first in the key.
  EXPECT_EQ(Position(p), 3);
  // The position is four bytes, highest byte first. The explicit length is needed because a string
  // made from the literal alone would stop at its first zero byte.
  EXPECT_EQ(PositionString(p), std::string("\0\0\0\3", 4));
  Close(p);
  EXPECT_EQ(error(), 0);
}

TEST(Driver, PreviousAndAtStartAtEnd) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  SetFile(p);
  EXPECT_TRUE(AtEnd(p));  // no rows
  EXPECT_TRUE(AtStart(p));
  addNumberedPeople(p, 5);
  SetKey(p, p.byNumber());
  EXPECT_FALSE(AtEnd(p));
  EXPECT_FALSE(AtStart(p));  // a Previous from a fresh start finds the last
  std::vector<std::int32_t> backwards;
  for (Previous(p); error() == 0; Previous(p)) backwards.push_back(p.number());
  EXPECT_EQ(backwards, (std::vector<std::int32_t>{5, 4, 3, 2, 1}));

  // SetKeyAt takes its start from the key field in the row buffer, so the number is set first. The
  // start lies before the match: the Next that follows returns 3 itself, not 4.
  p.setLong(kNumberAt, 3);
  SetKeyAt(p, p.byNumber());
  Next(p);
  EXPECT_EQ(p.number(), 3);
  Next(p);
  EXPECT_EQ(p.number(), 4);
  Previous(p);
  EXPECT_EQ(p.number(), 3);
  // Skipping one row from 3 passes over 4, so the Next returns 5. AtEnd is true as soon as that
  // last row has been read, before a Next has failed.
  Skip(p, 1);
  EXPECT_EQ(error(), 0);
  Next(p);
  EXPECT_EQ(p.number(), 5);
  EXPECT_TRUE(AtEnd(p));
  Next(p);
  EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  Close(p);
}

TEST(Driver, SequenceStarts) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  // Records 2..7 hold numbers 60, 50, ... 10; cities alternate.
  for (int i = 0; i < 6; ++i) {
    // Gives, from record 2 on: 60 a, 50 b, 40 a, 30 b, 20 a, 10 b. Numbers fall as record numbers
    // rise, so record order and number order cannot be confused.
    p.set(60 - 10 * i, "n" + std::to_string(i), i % 2 ? "b" : "a", i);
    Add(p);
  }
  // Despite its name this steps once from wherever the sequence stands. The -1 for an error cannot
  // be mistaken for a row, as the numbers run from 10 to 60.
  const auto first = [&] {
    Next(p);
    return error() == 0 ? p.number() : -1;
  };
  SetFileAt(p, 4);
  EXPECT_EQ(first(), 40);
  EXPECT_EQ(first(), 30);
  SetFileAt(p, 0);
  EXPECT_EQ(first(), 60);
  SetFileAt(p, 99);  // beyond the last record: the last one
  Previous(p);
  EXPECT_EQ(p.number(), 10);

  p.setLong(kNumberAt, 35);
  SetKeyAt(p, p.byNumber());  // no exact match: the next value
  EXPECT_EQ(first(), 40);
  p.setLong(kNumberAt, 20);
  // The key only finds the starting row here. Going on by key from 20 would give 40; record order
  // gives 10 and then the end.
  SetFileByKey(p, p.byNumber());  // found by key, then record order
  EXPECT_EQ(first(), 20);
  EXPECT_EQ(first(), 10);
  EXPECT_EQ(first(), -1);

  SetKeyAtRecord(p, p.byCity(), 5);  // the entry of record 5 (city b, number 30)
  EXPECT_EQ(first(), 30);
  EXPECT_EQ(first(), 10);
  p.setText(kCityAt, kCityLength, "a");
  // The city comes from the buffer and the record number from the argument. City a has records 2,
  // 4 and 6, so a start at 4 leaves out 60 and gives 40, then 20.
  SetKeyAtValueRecord(p, p.byCity(), 4);
  EXPECT_EQ(first(), 40);
  EXPECT_EQ(first(), 20);
  SetKeyAtRecord(p, p.byCity(), 0);  // as SetKey
  EXPECT_EQ(first(), 60);
  // The row just read is record 2, the first of city a. Skipping two passes 40 and 20, so the next
  // row is 50, the first of city b.
  Skip(p, 2);
  EXPECT_EQ(first(), 50);
  Close(p);
}

TEST(Driver, KeyNotMaintainedWaitsForItsBuild) {
  WorkingDirectory dir;
  People p;
  // The flag is set before the file is created, so that the stored definition and the declaration
  // used to open it agree.
  p.keys[3].flags |= zdb::kKeyNotMaintained;
  createAndOpen(p);
  addNumberedPeople(p, 5);
  EXPECT_EQ(KeyRecords(p, p.byScore()), 0);
  Close(p);
  Open(p, 0x12);
  BuildAll(p);  // leaves the key alone
  EXPECT_EQ(KeyRecords(p, p.byScore()), 0);
  // The key has to be named to be filled: its count is 0 after the adds, still 0 after BuildAll,
  // and 5 only after this call.
  BuildKey(p, p.byScore());
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(KeyRecords(p, p.byScore()), 5);
  SetKey(p, p.byScore());
  Next(p);
  EXPECT_EQ(p.number(), 5);
  Close(p);
}

TEST(Driver, OptionalKeyMakesNoEntryForBlankRow) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(1, "", "x", 1);
  Add(p);
  p.set(2, "Zed", "x", 2);
  Add(p);
  // Two rows but one name entry: the row with the blank name is left out of this key, and a walk
  // by name does not meet it.
  EXPECT_EQ(KeyRecords(p, p.byName()), 1);
  EXPECT_EQ(numbersInKeyOrder(p, p.byName()), (std::vector<std::int32_t>{2}));
  p.setLong(kNumberAt, 1);
  GetByKey(p, p.byNumber());
  Delete(p);
  ASSERT_EQ(error(), 0);
  // The deleted row had no name entry, so the count stays at 1 while the row count drops from 2 to
  // 1. The entry of the other row must not be touched.
  EXPECT_EQ(KeyRecords(p, p.byName()), 1);
  EXPECT_EQ(Records(p), 1);
  Close(p);
}

TEST(Driver, DuplicateAddFailsAndUsesUpItsNumber) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(1, "A", "x", 1);
  Add(p);
  const std::int32_t first = Position(p);
  p.set(1, "B", "y", 2);
  Add(p);
  EXPECT_EQ(error(), zdb::kCreatesDuplicateKey);
  EXPECT_EQ(Records(p), 1);
  // The keys before the failing one were restored.
  EXPECT_EQ(KeyRecords(p, p.byCity()), 1);
  EXPECT_EQ(KeyRecords(p, p.byName()), 1);
  p.set(2, "B", "y", 2);
  Add(p);
  // The failed add is not given back its record number: if the first row is record 2, the failed
  // one used 3 and this one gets 4.
  EXPECT_EQ(Position(p), first + 2);
  // The buffer still holds the row just added, and a row does not count as a duplicate of itself.
  // With number 1 in the buffer, the first row is the clash.
  EXPECT_TRUE(HasDuplicate(p) == false);
  p.set(1, "C", "z", 3);
  EXPECT_TRUE(HasDuplicate(p));
  EXPECT_TRUE(KeyHasDuplicate(p, p.byNumber()));
  // No stored row has city z, and this key accepts duplicates in any case.
  EXPECT_FALSE(KeyHasDuplicate(p, p.byCity()));
  Close(p);
}

TEST(Driver, PutChangesKeysAndReplacesMemosEvenWithoutRowChange) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(1, "A", "x", 1, "first notes");
  Add(p);
  p.set(2, "B", "y", 2);
  Add(p);
  p.setLong(kNumberAt, 1);
  GetByKey(p, p.byNumber());
  // Only the memo changes and the row's own bytes stay equal, so a Put that skipped unchanged rows
  // would lose the new notes.
  p.setNotes("second notes");
  Put(p);
  ASSERT_EQ(error(), 0);
  // Clears the buffer's notes, so the text checked below must have been read from the file.
  p.setNotes("");
  p.setLong(kNumberAt, 1);
  GetByKey(p, p.byNumber());
  EXPECT_EQ(p.notes(), "second notes");

  p.setLong(kNumberAt, 2);  // now a duplicate of row 2
  Put(p);
  EXPECT_EQ(error(), zdb::kCreatesDuplicateKey);
  // The refused Put leaves the row current, so the next Put needs no new fetch. It changes two
  // keys at once, and the walks below would show an old entry left behind as an extra number.
  p.setLong(kNumberAt, 7);
  p.setText(kCityAt, kCityLength, "a");
  Put(p);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(numbersInKeyOrder(p, p.byNumber()), (std::vector<std::int32_t>{2, 7}));
  EXPECT_EQ(numbersInKeyOrder(p, p.byCity()), (std::vector<std::int32_t>{7, 2}));
  Close(p);
}

TEST(Driver, BytesAfterOpenAndWithCurrentRow) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  addNumberedPeople(p, 4);
  Close(p);
  Open(p, 0x42);
  // With no current row the answer covers the whole table, four rows of kPeopleLength bytes; once
  // a row has been fetched it is the length of that row.
  EXPECT_EQ(Bytes(p), 4 * kPeopleLength);
  GetByRecord(p, 2);
  EXPECT_EQ(Bytes(p), kPeopleLength);
  Close(p);
}

TEST(Driver, PositionStringsComeBack) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  for (int i = 1; i <= 6; ++i) {
    p.set(i, "n" + std::to_string(i), i % 2 ? "odd" : "even", i);
    Add(p);
  }
  p.setText(kCityAt, kCityLength, "odd");
  SetKeyAt(p, p.byCity());
  Next(p);
  Next(p);
  ASSERT_EQ(p.number(), 3);
  const std::string kps = KeyPositionString(p, p.byCity());
  const std::string ps = PositionString(p);
  // Four bytes, as in a plain position string, plus the value of the key's one field.
  EXPECT_EQ(kps.size(), 4u + kCityLength);
  p.setText(kCityAt, kCityLength, "changed");  // the string is of the row as read
  EXPECT_EQ(KeyPositionString(p, p.byCity()), kps);

  // The reset stands just before the row the string was taken from, so Next returns 3 again and
  // then 5, the next odd row. RegetByKey fetches the row directly, without a Next.
  ResetKey(p, p.byCity(), kps);
  Next(p);
  EXPECT_EQ(p.number(), 3);
  Next(p);
  EXPECT_EQ(p.number(), 5);
  RegetByKey(p, p.byCity(), kps);
  EXPECT_EQ(p.number(), 3);
  Reget(p, ps);
  EXPECT_EQ(p.number(), 3);
  // A plain position continues in record order: 3, then 4, where the city key would have gone to
  // 5.
  ResetFile(p, ps);
  Next(p);
  Next(p);
  EXPECT_EQ(p.number(), 4);

  // Once the row's key value changed, its key position string finds nothing:
  // no current record is left for a delete to act on.
  Reget(p, ps);
  p.setText(kCityAt, kCityLength, "moved");
  Put(p);
  ASSERT_EQ(error(), 0);
  RegetByKey(p, p.byCity(), kps);
  EXPECT_EQ(error(), zdb::kRecordNotFound);
  Delete(p);
  EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  EXPECT_EQ(Records(p), 6);
  Close(p);
}

TEST(Driver, BuildsCompleteKeysAndASecondBuildChangesNothing) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  for (int i = 1; i <= 30; ++i) {
    p.set(i, "n" + std::to_string(i), "c" + std::to_string(i % 4), i);
    // Append writes the row without key entries, which is why 30 rows stand beside a number key
    // with none until the build.
    Append(p);
    ASSERT_EQ(error(), 0);
  }
  EXPECT_EQ(Records(p), 30);
  EXPECT_EQ(KeyRecords(p, p.byNumber()), 0);
  Close(p);
  BuildAll(p);  // opens the file itself
  ASSERT_EQ(error(), 0);
  Open(p, 0x22);
  EXPECT_EQ(KeyRecords(p, p.byNumber()), 30);
  EXPECT_EQ(numbersInKeyOrder(p, p.byScore()).front(), 30);
  BuildKey(p, p.byCity());
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(KeyRecords(p, p.byCity()), 30);
  Close(p);

  // Appended duplicates: the build says 40.
  Open(p, 0x42);
  // Number 5 is already taken. Append leaves the keys alone, so the clash comes to light when the
  // build makes the unique number key.
  p.set(5, "dup", "c", 5);
  Append(p);
  Close(p);
  BuildAll(p);
  EXPECT_EQ(error(), zdb::kCreatesDuplicateKey);
}

TEST(Driver, OpenAsksForARebuildWhileAMaintainedKeyIsIncomplete) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(1, "Ann", "Rome", 10);
  Add(p);
  p.set(2, "Bob", "Oslo", 20);
  Append(p);  // no key entries: the keys' marks go down to row 2
  ASSERT_EQ(error(), 0);
  Close(p);

  Open(p, 0x42);
  EXPECT_EQ(error(), zdb::kKeyFileMustBeRebuilt);
  // Called for the error it posts; its result has no meaning on a closed file.
  Records(p);
  EXPECT_EQ(error(), zdb::kFileNotOpen);  // the failed open leaves the file closed

  BuildAll(p);
  ASSERT_EQ(error(), 0);
  Open(p, 0x42);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(KeyRecords(p, p.byNumber()), 2);
  Close(p);
}

TEST(Driver, DynamicKeyIsBuiltFromItsComponentText) {
  WorkingDirectory dir;
  People p;
  // Declared without components, as these arrive later as text. It follows the four keys of the
  // fixture and is therefore keys[4].
  p.addKey("PEO:DYNAMIC", zdb::kKeyDynamic | zdb::kKeyDuplicates, {});
  createAndOpen(p);
  const int scores[] = {5, 1, 3};
  for (int i = 0; i < 3; ++i) {
    p.set(i + 1, "n" + std::to_string(i), "same", scores[i]);
    Add(p);
  }
  // Field names are matched without regard to case, and blanks around the parts are allowed. The
  // cities are equal, so the score decides: 1, 3, 5 belong to numbers 2, 3, 1.
  BuildDynamic(p, p.keys[4], " -peo:city , +PEO:SCORE");
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(numbersInKeyOrder(p, p.keys[4]), (std::vector<std::int32_t>{2, 3, 1}));
  BuildDynamic(p, p.keys[4], "PEO:NOPE");
  EXPECT_EQ(error(), zdb::kInvalidIndexString);
  Close(p);
}

TEST(Driver, EmptyRemovesEveryRow) {
  WorkingDirectory dir;
  People p;
  Create(p);
  Open(p, 0x12);
  for (int i = 1; i <= 3; ++i) {
    p.set(i, "n" + std::to_string(i), "c", i, "memo");
    Add(p);
  }
  Empty(p);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(Records(p), 0);
  SetKey(p, p.byNumber());
  EXPECT_TRUE(AtEnd(p));
  // Number 1 was in use before Empty, so adding it again succeeds only if the key entries went
  // with the rows.
  p.set(1, "n", "c", 1);
  Add(p);
  EXPECT_EQ(error(), 0);
  Pack(p);
  EXPECT_EQ(error(), 0);
  Close(p);
}

TEST(Driver, OpenErrors) {
  WorkingDirectory dir;
  People missing("nothere.dat");
  Open(missing, 0x42);
  EXPECT_EQ(error(), zdb::kFileNotFound);
  // The failing declaration is remembered by address, so a caller with several files can tell
  // which one the error belongs to.
  EXPECT_EQ(zdb::lastErrorFile(), &missing);
  EXPECT_EQ(zdb::lastErrorText(), "File Not Found");

  People p;
  Create(p);
  People other("people.dat\\!OTHER");
  Open(other, 0x42);  // the file exists, the table does not
  EXPECT_EQ(error(), zdb::kFileNotFound);

  People empty("");
  Open(empty, 0x42);
  EXPECT_EQ(error(), zdb::kInvalidFilename);
  People longName(std::string(300, 'x'));
  Open(longName, 0x42);
  EXPECT_EQ(error(), zdb::kInvalidFilename);

  People noCreate("nc.dat", 0);
  Create(noCreate);
  EXPECT_EQ(error(), zdb::kNoCreateAttribute);

  // A declaration that no longer fits the stored definition.
  zdb::FileDeclaration changed("people.dat", zdb::kMayCreate, kPeopleLength, peopleDescriptor());
  // Same file and row length, but the number key now accepts duplicates, and the other keys are
  // not declared.
  changed.addKey("PEO:KEY_NUMBER", zdb::kKeyDuplicates, {1});
  Open(changed, 0x42);
  EXPECT_EQ(error(), zdb::kInvalidRecordDeclaration);

  // Without an extension the file gets ".ZDB"; Name gives the full path.
  People plain("plain");
  Create(plain);
  Open(plain, 0x42);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(Name(plain), dir.file("plain.ZDB"));
  Open(plain, 0x42);
  EXPECT_EQ(error(), zdb::kFileAlreadyOpen);
  Close(plain);
}

TEST(Driver, ARelativeNameInARemovedWorkingDirectoryIsNotFound) {
  WorkingDirectory dir;
  const std::string gone = dir.file("gone");
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  // The process still stands in the directory when it is removed, so a relative name has no folder
  // left to be completed with.
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  People p("lost.dat");
  Create(p);
  EXPECT_EQ(error(), zdb::kPathNotFound);
  Open(p, 0x42);
  EXPECT_EQ(error(), zdb::kPathNotFound);
  // A full path built on an empty folder name would be this one, and the file would land in the
  // root directory.
  EXPECT_FALSE(std::filesystem::exists("/lost.dat"));
}

TEST(Driver, TwoTablesInOneFileKeepApart) {
  WorkingDirectory dir;
  People a("shared.dat\\!A"), b("shared.dat\\!B");
  createAndOpen(a);
  createAndOpen(b);
  a.set(1, "a", "x", 1);
  Add(a);
  // Number 1 already exists in the other table. Keys belong to one table, so this is no duplicate.
  b.set(1, "b", "x", 1);
  Add(b);
  b.set(2, "b2", "x", 1);
  Add(b);
  EXPECT_EQ(Records(a), 1);
  EXPECT_EQ(Records(b), 2);
  EXPECT_EQ(Send(a, "PNM=B"), "B");
  EXPECT_EQ(Send(a, "PNM="), "A");
  Close(a);
  Close(b);
}

TEST(Driver, SendCommands) {
  WorkingDirectory dir;
  People p;
  // An unknown command is answered with a text and posts no error, so a caller has to look at the
  // returned string.
  EXPECT_EQ(Send(p, "QUICKSCAN=on"), "SEND arg not recognised");
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(Send(p, "QUICKSCAN=off"), "SEND arg not recognised");
  const std::string handle = Send(p, "REGISTER");
  // The handle is the address of the registration object, written as a decimal number.
  EXPECT_EQ(handle, std::to_string(reinterpret_cast<std::uintptr_t>(&zdb::driverRegistration())));
  EXPECT_EQ(p.table, nullptr);  // not open: discarded after REGISTER
  Send(p, "VALIDATEFILE");
  EXPECT_EQ(error(), zdb::kFileNotFound);
  Create(p);
  Send(p, "VALIDATEFILE");
  EXPECT_EQ(error(), 0);
  Open(p, 0x42);
  // Freeing is refused while the file is open; after Close it succeeds and drops the table state
  // held by the declaration.
  Send(p, "FREEFILE");
  EXPECT_EQ(error(), zdb::kFileAlreadyOpen);
  Close(p);
  Send(p, "FREEFILE");
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(p.table, nullptr);

  EXPECT_EQ(Send(p, "TCF=" + dir.file("other.tcf")), "");
  EXPECT_EQ(zdb::transactionControlFileName(), dir.file("other.tcf"));
  // The name is held outside the file declaration, so it is cleared here and does not carry over
  // into later tests.
  Send(p, "TCF=");
  EXPECT_EQ(zdb::transactionControlFileName(), "");

  const auto& r = zdb::driverRegistration();
  EXPECT_EQ(r.name, "ZDB");
  EXPECT_EQ(r.description, "ZDB Driver 1.00");
  EXPECT_EQ(r.supportedCodes.size(), 60u);
  EXPECT_EQ(r.secondCodes.size(), 14u);
}

TEST(Driver, CopyRenameAndRemove) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  p.set(1, "a", "x", 1, "memo text");
  Add(p);
  Close(p);

  CopyTo(p, "copy.dat");
  ASSERT_EQ(error(), 0);
  People copy("copy.dat");
  Open(copy, 0x42);
  EXPECT_EQ(Records(copy), 1);
  Close(copy);

  CopyTo(p, "tables.dat\\!PEOPLE");  // a table into another ZDB file
  ASSERT_EQ(error(), 0);
  People inFile("tables.dat\\!PEOPLE");
  Open(inFile, 0x42);
  ASSERT_EQ(error(), 0);
  // The blank notes in the buffer make sure that the memo text checked below was copied along with
  // the row.
  inFile.set(1, "", "", 0);
  GetByKey(inFile, inFile.byNumber());
  EXPECT_EQ(inFile.notes(), "memo text");
  inFile.set(2, "b", "y", 2);
  Add(inFile);  // a fresh number, not one of the copied rows
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(Records(inFile), 2);
  Close(inFile);

  RenameTo(copy, "renamed.dat");
  ASSERT_EQ(error(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy.dat")));
  People renamed("renamed.dat");
  Remove(renamed);
  EXPECT_EQ(error(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("renamed.dat")));
}

TEST(Driver, CodesOutsideTheCatalog) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  EXPECT_EQ(zdb::dispatch(74, p).value, 0);
  EXPECT_EQ(zdb::dispatch(73, p, {&p.byName(), 0, {}}).value, 3);
  // A code that is given a function later has to leave this list. The code is added to the
  // message, as the loop would otherwise not say which one failed.
  for (int code : {0, 34, 35, 39, 51, 53, 55, 59, 68, 100, 145, 146, 500, -1}) {
    zdb::dispatch(code, p);
    EXPECT_EQ(error(), zdb::kUnsupportedFileDriverFunction) << code;
  }
  Close(p);
}

}  // namespace
}  // namespace zdbtest
