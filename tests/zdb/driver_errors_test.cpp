// The entry point's precondition errors, each error code the table operations
// give, another program's change detected by a watch, and damaged files
// (an error, never a crash).
#include <fstream>

#include "tests/zdb/driver_fixture.h"
#include "tests/zdb/other_program.h"
#include "zdb/btree.h"
#include "zdb/driver.h"
#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/header_access.h"
#include "zdb/internal_error.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"
#include "zdb/zdb_file.h"

namespace zdbtest {
namespace {

// The state a table is brought into before the call under test. The open modes behind these names
// are 0x40 for read only, 0x42 for read/write deny none, and 0x12 for read/write deny all.
enum class Setup { closed, readOnly, shared, exclusive, inTransaction };

// The first two setups return early because the Add below needs a table that is open for writing.
// The others leave one row in the file and no current row. In the transaction setup the Add comes
// after Logout, so that row is part of the open transaction.
void prepare(People& p, Setup setup) {
  Create(p);
  p.set(1, "a", "x", 1);
  switch (setup) {
    case Setup::closed: return;
    case Setup::readOnly: Open(p, 0x40); return;
    case Setup::shared: Open(p, 0x42); break;
    case Setup::exclusive: Open(p, 0x12); break;
    case Setup::inTransaction:
      Open(p, 0x42);
      Logout(1, p);
      break;
  }
  Add(p);
  ASSERT_EQ(error(), 0);
  // Add leaves its row current, so without this call the cases for Put, Delete and Position would
  // find a row to work on.
  SetFile(p);  // a sequence started; no row current
}

struct PreconditionCase {
  const char* what;
  Setup setup;
  int code;
  int expected;
};

TEST(DriverPreconditions, TableOfCases) {
  // Each case breaks one rule, apart from Empty in a transaction, which breaks two and shows which
  // is reported first, and Name, which succeeds even on a closed table.
  const PreconditionCase cases[] = {
      {"Add needs an open table", Setup::closed, zdb::kAdd, zdb::kFileNotOpen},
      {"Close needs an open table", Setup::closed, zdb::kClose, zdb::kFileNotOpen},
      {"Records needs an open table", Setup::closed, zdb::kRecords, zdb::kFileNotOpen},
      {"Next needs an open table", Setup::closed, zdb::kNext, zdb::kFileNotOpen},
      {"Put needs a current row", Setup::shared, zdb::kPut, zdb::kRecordNotAvailable},
      {"Delete needs a current row", Setup::shared, zdb::kDelete, zdb::kRecordNotAvailable},
      {"Position needs a current row", Setup::shared, zdb::kPosition, zdb::kRecordNotAvailable},
      {"Add needs write access", Setup::readOnly, zdb::kAdd, zdb::kAccessDenied},
      {"Empty needs exclusive access", Setup::shared, zdb::kEmpty, zdb::kExclusiveAccessRequired},
      {"Pack needs exclusive access", Setup::shared, zdb::kPack, zdb::kExclusiveAccessRequired},
      {"BuildKey needs exclusive access", Setup::shared, zdb::kBuildKey, zdb::kExclusiveAccessRequired},
      {"Open of an open table", Setup::shared, zdb::kOpenCode, zdb::kFileAlreadyOpen},
      {"Create of an open table", Setup::shared, zdb::kCreate, zdb::kFileAlreadyOpen},
      {"CopyTo of an open table", Setup::shared, zdb::kCopyTo, zdb::kFileAlreadyOpen},
      {"Remove of an open table", Setup::shared, zdb::kRemove, zdb::kFileAlreadyOpen},
      {"Logout twice", Setup::inTransaction, zdb::kLogout, zdb::kLogoutAlreadyActive},
      {"Close in a transaction", Setup::inTransaction, zdb::kClose, zdb::kLogoutAlreadyActive},
      {"BuildDynamic in a transaction", Setup::inTransaction, zdb::kBuildDynamic, zdb::kLogoutAlreadyActive},
      {"a missing bit is checked before a forbidden one", Setup::inTransaction, zdb::kEmpty,
       zdb::kExclusiveAccessRequired},
      {"Unsupported code", Setup::shared, 39, zdb::kUnsupportedFileDriverFunction},
      {"Name of a closed table", Setup::closed, zdb::kName, zdb::kOk},
  };
  for (const PreconditionCase& c : cases) {
    // Each case gets its own directory. It is declared before the table, so the table object is
    // destroyed first and the directory removed after it.
    WorkingDirectory dir;
    People p;
    prepare(p, c.setup);
    // Calls the entry point directly by its code, which also allows a code such as 39 that is not
    // supported. The same arguments, with the number key, serve all the cases.
    zdb::dispatch(c.code, p, {&p.byNumber(), 0, {}});
    EXPECT_EQ(error(), c.expected) << c.what;
    // The error's file is compared only after a failure, because a success leaves the file of the
    // last error in place.
    if (c.expected != 0) {
      EXPECT_EQ(zdb::lastErrorFile(), &p) << c.what;
    }
    // The rollback has to come before the Close, which is refused with kLogoutAlreadyActive while
    // a transaction is open.
    if (c.setup == Setup::inTransaction) Rollback();
    if (p.table) Close(p);
  }
}

TEST(DriverErrors, ReadsAndPaths) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  GetByRecord(p, 999);
  EXPECT_EQ(error(), zdb::kRecordNotFound);
  // The key value is taken from the record buffer, so setting number 42 there is what makes
  // GetByKey look for it.
  p.set(42, "", "", 0);
  GetByKey(p, p.byNumber());
  EXPECT_EQ(error(), zdb::kRecordNotFound);
  Close(p);

  std::string deep;
  // Thirty parts of 201 characters make 6030, beyond the 4096 that Linux allows for a path, while
  // each name stays under the limit of 255. The excess is therefore in the whole path, and it is
  // reported like a missing directory.
  for (int i = 0; i < 30; ++i) deep += std::string(200, 'd') + "/";
  People tooDeep(deep + "x.dat");
  Open(tooDeep, 0x42);
  EXPECT_EQ(error(), zdb::kPathNotFound);
  People noDirectory("missing/x.dat");
  Open(noDirectory, 0x42);
  EXPECT_EQ(error(), zdb::kPathNotFound);
}

TEST(DriverErrors, DeclarationErrors) {
  WorkingDirectory dir;
  zdb::FileDeclaration badType("t.dat", zdb::kMayCreate, 4,
                               zdb::RecordDescriptorBuilder().field(zdb::kDate, 0, "T:DATE").finish());
  Create(badType);
  EXPECT_EQ(error(), zdb::kUnsupportedDataTypeInFile);
  EXPECT_EQ(badType.table, nullptr);  // a failed build leaves no table object
  // The descriptor is handed over as raw bytes instead of coming from RecordDescriptorBuilder, so
  // the error arises when Create reads it.
  zdb::FileDeclaration badDescriptor("t.dat", zdb::kMayCreate, 4, zdb::Bytes{0x16, 0, 0, 0, 0, 0x77, 0x77});
  Create(badDescriptor);
  EXPECT_EQ(error(), zdb::kInvalidFieldTypeDescriptor);
}

TEST(DriverErrors, RowsHeldAndTablesLockedByAnotherProgram) {
  WorkingDirectory dir;
  {
    People p;
    createAndOpen(p);
    p.set(1, "a", "x", 1);
    Add(p);
    Close(p);
  }
  // The two programs take turns by single letters: 'h' when row and table are taken, 'r' to ask
  // for their release, 'f' when they are free, 'e' to finish. The numbers returned become the exit
  // code, which tells which step failed.
  OtherProgram other([](OtherProgram& self) {
    People q;
    Open(q, 0x42);
    Hold(q);
    // The first row added to a new file has record number 2, since the table itself takes 1.
    GetByRecord(q, 2);
    if (error() != 0) return 1;
    Lock(q);
    if (error() != 0) return 2;
    self.send('h');
    if (self.receive() != 'r') return 3;
    Release(q);
    Unlock(q);
    self.send('f');
    // Waits with the table still open, so the writes that now succeed in the test do so because of
    // Release and Unlock and not because of a Close.
    self.receive();
    Close(q);
    return 0;
  });
  ASSERT_EQ(other.receive(), 'h');
  People p;
  Open(p, 0x42);
  // Zero seconds means no waiting, so the read that follows reports the held row at once.
  HoldFor(p, 0);
  GetByRecord(p, 2);
  EXPECT_EQ(error(), zdb::kRecordIsAlreadyHeld);
  Records(p);  // reads go on while the other program holds the row and the table
  EXPECT_EQ(error(), 0);
  LockFor(p, 0);
  EXPECT_EQ(error(), zdb::kFileIsAlreadyLocked);
  Close(p);

  People q;
  Open(q, 0x42);
  GetByRecord(q, 2);
  ASSERT_EQ(error(), 0);
  // While the other program has the row and the table, Put and Delete are refused with different
  // codes. Neither refusal loses the current row: the later Put succeeds without reading it again.
  Put(q);
  EXPECT_EQ(error(), zdb::kAccessDenied);
  Delete(q);
  EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  other.send('r');
  // Without waiting for this letter, the Put below could run before the other program has let go.
  ASSERT_EQ(other.receive(), 'f');
  Put(q);
  EXPECT_EQ(error(), 0);
  LockFor(q, 0);
  EXPECT_EQ(error(), 0);
  Unlock(q);
  other.send('e');
  EXPECT_EQ(other.exitCode(), 0);
  Close(q);
}

TEST(DriverErrors, WatchedRowChangedByAnotherProgram) {
  WorkingDirectory dir;
  {
    People p;
    createAndOpen(p);
    p.set(1, "a", "x", 1);
    Add(p);
    Close(p);
  }
  // The change has to fall between the watched read and the Put of this program. The other program
  // therefore waits for 'g', and this one goes on only after 'd'.
  OtherProgram other([](OtherProgram& self) {
    if (self.receive() != 'g') return 1;
    People q;
    Open(q, 0x42);
    q.set(1, "", "", 0);
    // Fills the whole buffer from the file, so the blanks set for the lookup are not written back
    // and the Put changes the city alone.
    GetByKey(q, q.byNumber());
    q.setText(kCityAt, kCityLength, "other");
    Put(q);
    // Kept before the Close, because every statement sets the error state anew and the result of
    // the Put would be lost.
    const int result = error();
    Close(q);
    self.send('d');
    return result;
  });
  People p;
  Open(p, 0x42);
  p.set(1, "", "", 0);
  // Watch comes before the read, and the row is compared with what that read saw when it is put.
  Watch(p);
  GetByKey(p, p.byNumber());
  ASSERT_EQ(error(), 0);
  other.send('g');
  ASSERT_EQ(other.receive(), 'd');
  EXPECT_EQ(other.exitCode(), 0);
  p.setText(kCityAt, kCityLength, "mine");
  Put(p);
  EXPECT_EQ(error(), zdb::kRecordChangedByAnotherStation);
  // The buffer still holds "mine", so the row is read again to see what the file contains.
  p.set(1, "", "", 0);
  GetByKey(p, p.byNumber());
  EXPECT_EQ(p.city(), "other");  // the file was left as the other program wrote it
  Close(p);
}

TEST(DriverErrors, DamagedFilesGiveErrorsNotCrashes) {
  WorkingDirectory dir;
  std::vector<std::string> reports;
  // The handler refers to the local reports vector, so it is taken out again at the end of the
  // test, before the vector goes.
  zdb::setRuntimeErrorHandler([&](const std::string&, const std::string& message) { reports.push_back(message); });

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // Open reads it.
  std::ofstream("junk.dat") << std::string(2000, 'j');
  People junk("junk.dat");
  Open(junk, 0x42);
  EXPECT_EQ(error(), zdb::kInvalidDataFile);

  // A table whose definition block was overwritten with garbage.
  People p("def.dat");
  Create(p);
  {
    int openError = 0;
    // Goes below the statements to the file layer, where single records can be replaced. The
    // change has to be flushed and the file closed before the driver opens the table again.
    auto file = zdb::openZdbFile(dir.file("def.dat"), zdb::OpenMode::fromDosMode(0x42), openError);
    ASSERT_NE(file, nullptr);
    // Three bytes are fewer than the ten of a definition's header, so the stream cannot be read.
    zdb::insertRecord(*file, zdb::definitionBlockRecord(1, 0, zdb::Bytes{1, 2, 3}));
    ASSERT_EQ(zdb::flush(*file), 0);
    zdb::closeZdbFile(std::move(file));
  }
  Open(p, 0x42);
  EXPECT_EQ(error(), zdb::kInvalidDataFile);

  // Rows over many pages, then bytes of the middle of the file damaged.
  People big("big.dat");
  createAndOpen(big);
  for (int i = 0; i < 600; ++i) {
    big.set(i, "name" + std::to_string(i), "city", i, std::string(300, 'm'));
    Add(big);
  }
  Close(big);
  const auto size = std::filesystem::file_size(dir.file("big.dat"));
  std::filesystem::copy_file(dir.file("big.dat"), dir.file("cut.dat"));
  std::filesystem::resize_file(dir.file("cut.dat"), size / 2);
  {
    std::fstream f(dir.file("big.dat"), std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites 64 bytes at 1024, 4024, 7024 and so on. The condition keeps each write inside the
    // file so that it does not grow, and the first 1024 bytes stay whole.
    for (std::uint64_t at = 1024; at + 64 < size; at += 3000) {
      f.seekp(static_cast<std::streamoff>(at));
      f << std::string(64, '\xA5');
    }
  }
  People cut("cut.dat");
  Open(cut, 0x42);
  // Open may already refuse the shortened file. If it does not, walking the rows has to end in an
  // error.
  if (error() == 0) {
    SetKey(cut, cut.byNumber());
    // The table had 600 rows, so the limit of 700 leaves room for a full walk and still stops one
    // that goes round in circles.
    for (int i = 0; i < 700 && error() == 0; ++i) Next(cut);
    EXPECT_NE(error(), 0);
    Close(cut);
  }

  Open(big, 0x42);
  int failures = 0;
  if (error() == 0) {
    // Which pages the damage hits is not fixed, so two keys are walked and one kInvalidDataFile
    // from either is enough. An Open that fails with that code counts as well.
    for (const auto* key : {&big.byNumber(), &big.byName()}) {
      SetKey(big, *key);
      for (int i = 0; i < 700; ++i) {
        Next(big);
        if (error() != 0) break;
      }
      failures += error() == zdb::kInvalidDataFile;
    }
    Close(big);
  } else {
    failures = error() == zdb::kInvalidDataFile;
  }
  EXPECT_GT(failures, 0);
  EXPECT_FALSE(reports.empty());
  zdb::setRuntimeErrorHandler(nullptr);
}

TEST(DriverErrors, AddWithoutRowStatisticsTakesItsRowOutAgain) {
  WorkingDirectory dir;
  People p;
  Create(p);
  {
    int openError = 0;
    auto file = zdb::openZdbFile(dir.file("people.dat"), zdb::OpenMode::fromDosMode(0x42), openError);
    ASSERT_NE(file, nullptr);
    // Without this record the table still opens, but an Add cannot complete.
    zdb::removeRecord(*file, zdb::statisticsKey(1, zdb::kDataKind));
    ASSERT_EQ(zdb::flush(*file), 0);
    zdb::closeZdbFile(std::move(file));
  }
  Open(p, 0x42);
  ASSERT_EQ(error(), 0);
  p.set(1, "a", "x", 1, "notes");
  Add(p);
  EXPECT_EQ(error(), zdb::kAccessDenied);
  // Both the key and the file order are checked, since a half-undone Add could leave an entry in
  // one and not in the other.
  EXPECT_EQ(KeyRecords(p, p.byNumber()), 0);
  SetFile(p);
  EXPECT_TRUE(AtEnd(p));
  Close(p);
}

// Rows 2 and 4 lose their data records but keep their key entries: a walk
// skips them, and a walk that finds nothing more leaves its position where it
// was (the Previous after it starts from row 3, not from the skipped row 4).
TEST(DriverErrors, EntriesWhoseRowIsMissingAreSkipped) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  addNumberedPeople(p, 4);
  Close(p);
  {
    int openError = 0;
    auto file = zdb::openZdbFile(dir.file("people.dat"), zdb::OpenMode::fromDosMode(0x42), openError);
    ASSERT_NE(file, nullptr);
    // Record numbers begin at 2, so 3 and 5 belong to the rows numbered 2 and 4.
    for (std::uint32_t recordNumber : {3u, 5u}) zdb::removeRecord(*file, zdb::dataKey(1, recordNumber));
    ASSERT_EQ(zdb::flush(*file), 0);
    zdb::closeZdbFile(std::move(file));
  }
  Open(p, 0x42);
  SetKey(p, p.byNumber());
  Next(p);
  EXPECT_EQ(p.number(), 1);
  EXPECT_FALSE(AtEnd(p));
  Next(p);
  EXPECT_EQ(p.number(), 3);
  // An entry for row 4 still follows, but its data is gone, so AtEnd looks past the entry and
  // finds no row to come.
  EXPECT_TRUE(AtEnd(p));
  Next(p);
  EXPECT_EQ(error(), zdb::kRecordNotAvailable);
  // Going back from row 3 skips the entry of row 2 in the same way and arrives at row 1.
  Previous(p);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(p.number(), 1);
  Close(p);
}

TEST(DriverErrors, ErrorStateFollowsEveryCall) {
  WorkingDirectory dir;
  People p;
  GetByRecord(p, 1);
  EXPECT_EQ(error(), zdb::kFileNotOpen);
  EXPECT_EQ(zdb::lastErrorText(), "File Not Open");
  EXPECT_EQ(zdb::lastErrorFileLabel(), "people.dat");
  // The label is worked out when it is asked for: the same error now reads "PEOPLE" with no new
  // error in between.
  zdb::setFileLabelResolver([](const zdb::FileDeclaration&) { return std::string("PEOPLE"); });
  EXPECT_EQ(zdb::lastErrorFileLabel(), "PEOPLE");
  createAndOpen(p);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(zdb::lastErrorText(), "");
  EXPECT_EQ(zdb::lastErrorFileLabel(), "PEOPLE");  // a success keeps the file of the last error
  // An error posted with a text belongs to no declaration. The text is then the label, and the
  // resolver is not used.
  zdb::postError(zdb::kAccessDenied, "elsewhere");
  EXPECT_EQ(zdb::lastErrorFile(), nullptr);
  EXPECT_EQ(zdb::lastErrorFileLabel(), "elsewhere");
  zdb::setFileLabelResolver(nullptr);
  Close(p);
}

TEST(DriverTransactions, CommitWritesAndRollbackForgets) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  Logout(2, p);
  ASSERT_EQ(error(), 0);
  p.set(1, "a", "x", 1);
  Add(p);
  Commit();
  ASSERT_EQ(error(), 0);
  Logout(2, p);
  p.set(2, "b", "x", 1);
  Add(p);
  // Inside the transaction the program counts its own row, although it is not committed yet.
  EXPECT_EQ(Records(p), 2);
  Rollback();
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(Records(p), 1);
  Close(p);
  // Reopening shows that the count comes from the file and not from state kept by the table
  // object.
  Open(p, 0x42);
  EXPECT_EQ(Records(p), 1);
  // The table is open here; the code reports that there is no transaction to commit.
  Commit();  // no transaction
  EXPECT_EQ(error(), zdb::kFileNotOpen);
  Close(p);
}

TEST(DriverTransactions, TwoFilesCommitTogetherAndRollBackTogether) {
  WorkingDirectory dir;
  People a("a.dat"), b("b.dat");
  Send(a, "TCF=" + dir.file("test.tcf"));
  createAndOpen(a);
  createAndOpen(b);
  Logout(1, a);
  // A second Logout on a different file joins the running transaction, whereas repeating it on the
  // same file is an error.
  Logout(1, b);
  ASSERT_EQ(error(), 0);
  a.set(1, "a", "x", 1);
  Add(a);
  b.set(1, "b", "x", 1);
  Add(b);
  Commit();
  ASSERT_EQ(error(), 0);
  Logout(1, a);
  Logout(1, b);
  a.set(2, "a2", "x", 1);
  Add(a);
  b.set(2, "b2", "x", 1);
  Add(b);
  Rollback();
  Close(a);
  Close(b);
  // Both files are opened again and read from disk: the committed row is there and the one rolled
  // back is not, in either of them.
  for (People* p : {&a, &b}) {
    Open(*p, 0x40);
    EXPECT_EQ(Records(*p), 1);
    Close(*p);
  }
  Send(a, "TCF=");
}

// Logout takes the writer lock within the seconds it was given: while another
// user reads the file it gives up with 32, and joins once the reader is gone.
TEST(DriverTransactions, LogoutGivesUpAfterItsWaitWhileAnotherUserReads) {
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  int openError = 0;
  auto reader = zdb::openZdbFile(dir.file("people.dat"),
                                 zdb::OpenMode(zdb::FileAccess::read, zdb::FileSharing::denyNone, false), openError);
  ASSERT_TRUE(reader);
  // The reader holds its lock from here until releaseHeader, so the first Logout runs into it for
  // its whole second.
  ASSERT_EQ(zdb::acquireHeader(*reader), 0);
  Logout(1, p);
  EXPECT_EQ(error(), zdb::kFileIsAlreadyLocked);
  ASSERT_EQ(zdb::releaseHeader(*reader), 0);
  // Succeeds only if the Logout that gave up left nothing behind; otherwise it would report
  // kLogoutAlreadyActive.
  Logout(1, p);
  ASSERT_EQ(error(), 0);
  p.set(1, "a", "x", 1);
  Add(p);
  Commit();
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(Records(p), 1);
  Close(p);
}

// A control file named after a data file the program has open would be
// written over by the commit: the commit is refused with 48, nothing written.
TEST(DriverTransactions, AControlFileThatIsAnOpenDataFileIsRefused) {
  WorkingDirectory dir;
  People a("a.dat"), b("b.dat"), c("c.dat");
  createAndOpen(a);
  createAndOpen(b);
  createAndOpen(c);
  // Table c takes no part in the transaction. Being open in this program is enough for its file to
  // be refused.
  Send(a, "TCF=" + dir.file("c.dat"));
  Logout(1, a);
  Logout(1, b);
  a.set(1, "a", "x", 1);
  Add(a);
  b.set(1, "b", "x", 1);
  Add(b);
  Commit();
  EXPECT_EQ(error(), zdb::kUnableToLogTransaction);
  EXPECT_EQ(zdb::errorText(error()), "Unable To Log Transaction");
  // No Rollback is called: after the refused commit the rows of a and b no longer count, and c can
  // still be read.
  for (People* p : {&a, &b, &c}) EXPECT_EQ(Records(*p), 0);
  Send(a, "TCF=");
  for (People* p : {&a, &b, &c}) Close(*p);
}

TEST(DriverLifetime, ProgramEndsWithTablesStillOpen) {
  WorkingDirectory dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Declarations are globals: their table objects go during static
    // destruction, after the engine's own state.
    static People open("open.dat"), joined("joined.dat");
    // One table is left open with a row held and the other in the middle of a transaction, so both
    // kinds of state are still there when the program ends.
    Create(open);
    Open(open, 0x42);
    open.set(1, "a", "x", 1);
    Add(open);
    Hold(open);
    GetByRecord(open, 2);
    Create(joined);
    Open(joined, 0x42);
    Logout(1, joined);
    // std::exit runs the destructors of the statics, which is what is tested, but not those of
    // locals, so the child does not remove the directory the parent still uses. A crash during
    // destruction shows up as WIFEXITED being false.
    std::exit(error() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zdbtest
