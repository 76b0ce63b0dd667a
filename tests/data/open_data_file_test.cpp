// Opening the data files on demand: a first run creates the files silently in
// the order the procedure lists them; a second user of an open file does not
// open it again and the last one out closes it; files that cannot be used end
// the program with the right warning; damaged keys are rebuilt on request.
#include "data/open_data_file.h"

#include <QFile>

#include <gtest/gtest.h>

#include "data/file_use.h"
#include "data/file_list.h"
#include "tests/data/data_gui_support.h"
#include "tests/data/directory_watch.h"
#include "tests/zdb/other_program.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using namespace data;
using namespace data_test;
using Box = QMessageBox;

// Asks for the record count only for the error code the call leaves behind: 0 means the file is
// open. The answer overwrites the last error, so a test that wants the code of an earlier
// operation must read it before calling this.
bool isOpen(DataFile& file) {
  statements::Records(file);
  return zdb::lastErrorCode() == 0;
}

// Members are destroyed in reverse order, so the halt hook is removed first, then the old working
// directory is restored and the scratch one deleted. The data files are globals shared by all the
// tests, so each test has to let go of its uses before it ends.
class OpeningFiles : public ::testing::Test {
 protected:
  ScratchDirectory directory;
  HaltWatch halts;
};

TEST_F(OpeningFiles, AFirstRunCreatesTheFilesInTheOrderTheyAreListedWithoutAMessage) {
  // The watch has to be in place before the files are entered, because inotify reports only what
  // happens after it was added.
  DirectoryWatch watch(directory.path(".").toStdString());
  ASSERT_TRUE(watch.ok());
  FileUse names;
  bool shown = false;
  ProgramThread run;
  run.start([&]() -> QCoro::Task<void> { co_await names.enter(ASSOC, RELATIONS, zorb); });
  ASSERT_TRUE(testing_gui::pumpUntil([&] {
    // Looks for a box on every check while the thread runs and remembers it, so a box that closes
    // again before the thread ends still counts.
    shown = shown || visibleBox() != nullptr;
    return run.done;
  }));
  EXPECT_FALSE(shown);
  // The whole list is compared, so a wrong order, a missing file or an extra file in the directory
  // each fail here.
  EXPECT_EQ(watch.created(), (std::vector<std::string>{"assoc.dat", "REL.DAT", "zorb.dat"}));
  for (DataFile* file : {&ASSOC, &RELATIONS, &zorb}) {
    EXPECT_EQ(file->useCount, 1) << file->label;
    EXPECT_TRUE(isOpen(*file)) << file->label;
    EXPECT_EQ(statements::Records(*file), 0) << file->label;
  }
  // Released by hand rather than by the destructor, so that the counts and the closed state can be
  // checked within the test.
  names.release();
  for (DataFile* file : {&ASSOC, &RELATIONS, &zorb}) {
    EXPECT_EQ(file->useCount, 0);
    EXPECT_FALSE(isOpen(*file));
  }
  EXPECT_FALSE(directory.exists("wzorb60.bug"));
  EXPECT_FALSE(halts.halted());
}

TEST_F(OpeningFiles, ASecondUserDoesNotOpenAgainAndTheLastOneOutCloses) {
  // Held by pointer so that each use can be ended on its own with reset(); destroying a use is
  // what gives its file back.
  auto first = std::make_unique<FileUse>();
  ASSERT_TRUE(enterFiles(*first, {&bug_report}));

  // Opening it again would leave "File Already Open" behind.
  zdb::clearErrorState();
  auto second = std::make_unique<FileUse>();
  ASSERT_TRUE(enterFiles(*second, {&bug_report}));
  EXPECT_EQ(bug_report.useCount, 2);
  // Read before the isOpen calls below, which replace the last error with their own result.
  EXPECT_EQ(zdb::lastErrorCode(), 0);

  first.reset();
  EXPECT_EQ(bug_report.useCount, 1);
  EXPECT_TRUE(isOpen(bug_report));
  second.reset();
  EXPECT_EQ(bug_report.useCount, 0);
  EXPECT_FALSE(isOpen(bug_report));
}

// Opens a file through a thread and answers the boxes it shows with `answers`.
std::vector<SeenBox> openAnswering(DataFile& file, std::vector<Box::StandardButton> answers, bool& opened) {
  // Gets one entry for each answer, even when a box fails to appear: answerBox then reports a
  // failure and returns an empty SeenBox, so the positions still match the answers.
  std::vector<SeenBox> seen;
  ProgramThread run;
  // Ends with this function, so a file that was opened successfully is given back before the
  // caller goes on.
  FileUse use;
  opened = false;
  const std::vector<DataFile*> files{&file};
  run.start([&]() -> QCoro::Task<void> { opened = co_await use.enter(files); });
  // The order matters: each answer waits for its own box, and the thread cannot reach the next box
  // until the current one is pressed.
  for (Box::StandardButton answer : answers) seen.push_back(answerBox(answer));
  EXPECT_TRUE(run.finish());
  testing_gui::pump();
  // The streamed text is evaluated only when the check fails, which is when a box exists, so the
  // null pointer of the good case is not followed.
  EXPECT_EQ(visibleBox(), nullptr) << "an unexpected box: " << visibleBox()->text().toStdString();
  return seen;
}

TEST_F(OpeningFiles, AFileThatIsNotAZdbFileEndsTheProgramWithInvalidDataFile) {
  QFile junk(directory.path("zorb.dat"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'j'));
  // Closed first so that the bytes are on disk when the data file is opened.
  junk.close();

  bool opened = true;
  const auto seen = openAnswering(zorb, {Box::Ok, Box::Ok}, opened);
  EXPECT_FALSE(opened);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "File Access Error");
  EXPECT_EQ(seen[0].text, "File (zorb.dat) could not be opened.  Error: Invalid Data File (36).");
  EXPECT_EQ(seen[1].caption, "Halt");
  EXPECT_EQ(seen[1].text, "Disk Error");
  // The watch only records the halt, so the procedure runs on afterwards and enter can still
  // return false.
  EXPECT_EQ(halts.statuses.size(), 1u);
  EXPECT_EQ(zorb.useCount, 0);
}

TEST_F(OpeningFiles, AFileAnotherProgramHoldsExclusivelyEndsTheProgramWithItsError) {
  {
    // Creates the file and closes it again at the end of the block, so that the other program can
    // then open it with all others denied.
    FileUse use;
    ASSERT_TRUE(enterFiles(use, {&Specials_Days}));
  }
  // The holder reports 'h' once it has the file, then blocks in receive() so that the file stays
  // held until 'q' arrives. Its open error becomes its exit code, which is why 0 is expected
  // below.
  zdbtest::OtherProgram holder([](zdbtest::OtherProgram& self) {
    statements::Open(Specials_Days, 0x12);  // read/write, deny all
    const int error = zdb::lastErrorCode();
    self.send(error == 0 ? 'h' : 'x');
    self.receive();
    return error;
  });
  // Waiting for 'h' keeps this program from trying the file before the other one holds it.
  ASSERT_EQ(holder.receive(), 'h');

  bool opened = true;
  const auto seen = openAnswering(Specials_Days, {Box::Ok, Box::Ok}, opened);
  holder.send('q');
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_FALSE(opened);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "File Access Error");
  EXPECT_EQ(seen[0].text, "File (sdays.dat) could not be opened.  Error: File Is Already Locked (32).");
  EXPECT_EQ(seen[1].text, "Disk Error");
  EXPECT_TRUE(halts.halted());
}

TEST_F(OpeningFiles, AWorkingDirectoryThatIsGoneEndsTheProgramWithPathNotFound) {
  const QString gone = directory.path("gone");
  ASSERT_TRUE(QDir().mkdir(gone));
  ASSERT_TRUE(QDir::setCurrent(gone));
  // Linux lets an empty directory be removed while it is the current one; the process is then left
  // in a directory without a path. The fixture still returns to the directory it saved at the
  // start.
  ASSERT_TRUE(QDir().rmdir(gone));

  bool opened = true;
  const auto seen = openAnswering(ASSOC, {Box::Ok, Box::Ok}, opened);
  EXPECT_FALSE(opened);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "File (assoc.dat) could not be opened.  Error: Path Not Found (3).");
  EXPECT_EQ(seen[1].text, "Disk Error");
  // The file must not have ended up in the root because the working directory's path came out
  // empty.
  EXPECT_FALSE(QFile::exists("/assoc.dat"));
}

TEST_F(OpeningFiles, AStoredDefinitionThatDoesNotMatchEndsTheProgramWithInvalidFile) {
  // A zorb.dat that holds the appointments' table.
  zdb::FileDeclaration other("zorb.dat", ASSOC.attributes, ASSOC.recordLength, ASSOC.recordDescriptor);
  for (const zdb::KeyDeclaration& key : ASSOC.keys) other.addKey(key.name, key.flags, key.components);
  for (const zdb::MemoDeclaration& memo : ASSOC.memos) other.addMemo(memo.name, memo.size, memo.flags);
  statements::Create(other);
  ASSERT_EQ(zdb::lastErrorCode(), 0);

  bool opened = true;
  const auto seen = openAnswering(zorb, {Box::Ok, Box::Ok}, opened);
  EXPECT_FALSE(opened);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Invalid File");
  EXPECT_EQ(seen[0].text,
            "Error: (Invalid Record Declaration (47)) accessing zorb.dat.  Press OK to end this application.");
  EXPECT_EQ(seen[1].text, "Invalid File!");
}

// A relations file with three rows, the last appended without key
// maintenance, so that its keys need a rebuild.
void makeDamagedKeys() {
  // Goes out of scope on return, so the caller's next open is a fresh one that meets the stale
  // keys.
  FileUse use;
  ASSERT_TRUE(enterFiles(use, {&RELATIONS}));
  for (const char* name : {"Adams", "Baker", "Clark"}) {
    // Empties the record so that nothing from the previous row is carried into this one.
    clearRecord(RELATIONS);
    REL_LAST_NAME.set(name);
    REL_RELATION.set(std::string("Cousin of ") + name);
    if (std::string(name) == "Clark") {
      statements::Append(RELATIONS);
    } else {
      statements::Add(RELATIONS);
    }
    ASSERT_EQ(zdb::lastErrorCode(), 0) << name;
  }
}

TEST_F(OpeningFiles, DamagedKeysAnsweredYesAreRebuiltAndTheProgramGoesOn) {
  makeDamagedKeys();
  bool opened = false;
  // One answer is enough: after Yes no further box may appear, which openAnswering checks.
  const auto seen = openAnswering(RELATIONS, {Box::Yes}, opened);
  ASSERT_TRUE(opened);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Invalid Key");
  EXPECT_EQ(seen[0].text, "REL.DAT key file is invalid.  Do you want to rebuild the key?");
  EXPECT_EQ(seen[0].defaultButton, Box::Yes);
  EXPECT_FALSE(halts.halted());

  // The appended row is now found through the keys.
  FileUse use;
  // enterFiles answers no boxes, so a second question about the keys would keep the thread from
  // finishing and fail here.
  ASSERT_TRUE(enterFiles(use, {&RELATIONS}));
  // Counts the entries in the key rather than the rows: Adams, Baker and the appended Clark make
  // 3.
  EXPECT_EQ(statements::KeyRecords(RELATIONS, REL_BY_LAST_NAME), 3);
  clearRecord(RELATIONS);
  REL_LAST_NAME.set("Clark");
  statements::GetByKey(RELATIONS, REL_BY_LAST_NAME);
  EXPECT_EQ(zdb::lastErrorCode(), 0);
}

TEST_F(OpeningFiles, DamagedKeysAnsweredNoEndTheProgramAfterInvalidKey) {
  makeDamagedKeys();
  bool opened = true;
  // No brings up a second box, the halt, which needs its own OK.
  const auto seen = openAnswering(RELATIONS, {Box::No, Box::Ok}, opened);
  EXPECT_FALSE(opened);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Invalid Key");
  EXPECT_EQ(seen[1].caption, "Halt");
  EXPECT_EQ(seen[1].text, "Invalid Key!");
  EXPECT_EQ(halts.statuses.size(), 1u);
}

}  // namespace
