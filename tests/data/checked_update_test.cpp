// Checked updates and deletes between two programs on the same files: the
// other program is a forked child working on the same contact through the
// engine, so the save of this one must notice what it did.
#include "data/checked_update.h"

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "data/file_use.h"
#include "data/file_list.h"
#include "tests/data/data_gui_support.h"
#include "tests/zdb/other_program.h"
#include "zdb/engine_error.h"
#include "zdb/statements.h"

namespace {

using namespace data;
using namespace data_test;
using Box = QMessageBox;

// The result of a checked routine and the boxes it showed, all answered OK.
struct Outcome {
  // Neither 0 (written or deleted) nor 1 (failed), so a routine that never reached its end shows
  // up in the result.
  int result = -1;
  std::vector<SeenBox> boxes;
};

// Runs the routine on a program thread while this side answers its boxes in turn. The caller
// states how many boxes it expects: each is waited for and recorded, and afterwards no further box
// may be visible. The result is read only after finish(), when the routine has ended.
Outcome runChecked(std::function<QCoro::Task<int>()> routine, int expectedBoxes) {
  Outcome outcome;
  ProgramThread run;
  run.start([&]() -> QCoro::Task<void> { outcome.result = co_await routine(); });
  for (int i = 0; i < expectedBoxes; ++i) outcome.boxes.push_back(answerBox(Box::Ok));
  EXPECT_TRUE(run.finish());
  testing_gui::pump();
  EXPECT_EQ(visibleBox(), nullptr);
  return outcome;
}

void addContact(const char* lastName, const char* telephone, const char* comments) {
  // The record and memo buffers are shared by all code using the file, so they are cleared first;
  // otherwise fields not set here would be stored with values left from an earlier contact.
  clearRecord(zorb);
  clearMemos(zorb);
  ZOR_LAST_NAME.set(lastName);
  ZOR_TELEPHONE.set(telephone);
  ZOR_COMMENTS.set(comments);
  statements::Add(zorb);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
}

// Looks the contact up by last name and leaves it in the shared buffers, replacing any edit there.
// Returns false when the name is not in the file, which the tests also use to prove that a record
// is gone.
bool readContact(const char* lastName) {
  clearRecord(zorb);
  ZOR_LAST_NAME.set(lastName);
  statements::GetByKey(zorb, ZOR_KEY_LAST_NAME);
  return zdb::lastErrorCode() == 0;
}

// The other program: opens the contacts, waits for its cue, does its part on
// Smith and reports back.
using OtherPart = std::function<void()>;
// Runs in the child and keeps step with the parent by single characters: it sends 'r' when Smith
// is read, waits for a character, does its part and sends 'd'. Smith is already in the child's own
// buffers at the cue, so a part need only set one field and call Put, or call Delete. The return
// value becomes the exit code: 10 if opening or reading failed, otherwise the error code of the
// part.
int otherProgram(zdbtest::OtherProgram& self, const OtherPart& part) {
  statements::Open(zorb, 0x42);
  if (zdb::lastErrorCode() != 0 || !readContact("Smith")) return 10;
  self.send('r');
  self.receive();
  part();
  // Kept before Close, which may set the last error code itself.
  const int error = zdb::lastErrorCode();
  statements::Close(zorb);
  self.send('d');
  return error;
}

// Gives each test a file with Smith and Jones, this program's use of it and the entry image of
// Smith. Three telephone numbers tell the versions apart: 555-0000 is stored at first, 555-1111
// comes from the other program and 555-2222 is this user's edit.
class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    // A separate use for the setup; the member `use` is entered only in readAndEdit(), after the
    // other program has been started.
    FileUse setup;
    ASSERT_TRUE(enterFiles(setup, {&zorb}));
    addContact("Smith", "555-0000", "Met at work");
    addContact("Jones", "555-9999", "Neighbour");
  }

  // This program reads Smith, takes its entry image and lets the user edit.
  void readAndEdit() {
    ASSERT_TRUE(enterFiles(use, {&zorb}));
    ASSERT_TRUE(readContact("Smith"));
    // The image must be taken between the read and the edit. It then holds Smith as stored, with
    // 555-0000, while the buffer goes on to 555-2222.
    entry = takeEntryImage(zorb);
    ZOR_TELEPHONE.set("555-2222");
  }

  // Runs the other program's part while this one has Smith on screen.
  void otherProgramDoes(const OtherPart& part) {
    // The order makes the entry image out of date: the child reports ready, this program reads
    // Smith, and only then does the cue let the child change the file. Waiting for 'd' ensures the
    // change is complete before the test saves or deletes.
    zdbtest::OtherProgram other([&](zdbtest::OtherProgram& self) { return otherProgram(self, part); });
    ASSERT_EQ(other.receive(), 'r');
    readAndEdit();
    other.send('g');
    ASSERT_EQ(other.receive(), 'd');
    // A part that failed would leave nothing to notice, so its error code must be 0 before the
    // test goes on.
    ASSERT_EQ(other.exitCode(), 0);
  }

  // Declared before `use` and therefore destroyed after it, so the directory outlasts this
  // program's use of the files in it.
  ScratchDirectory directory;
  FileUse use;
  EntryImage entry;
};

TEST_F(TwoPrograms, ASaveOverAChangeOfTheOtherProgramIsRefusedAndShowsItsVersion) {
  otherProgramDoes([] {
    ZOR_TELEPHONE.set("555-1111");
    statements::Put(zorb);
  });
  const Outcome outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].caption, "Update Operation Error");
  EXPECT_EQ(outcome.boxes[0].text, "This record was changed by another station.");
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-1111       ");  // the buffer holds the stored version

  // Read again from the file, because the buffer alone would not show whether the refused save had
  // written 555-2222.
  ASSERT_TRUE(readContact("Smith"));
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-1111       ");
}

// The other program leaves every field of the record as it was, so comparing the record bytes
// alone would miss the change; the memos must be compared too.
TEST_F(TwoPrograms, AChangeToAMemoAloneIsNoticed) {
  otherProgramDoes([] {
    ZOR_COMMENTS.set("Moved to Boston");
    statements::Put(zorb);
  });
  const Outcome outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].text, "This record was changed by another station.");
  EXPECT_EQ(ZOR_COMMENTS.get().substr(0, 15), "Moved to Boston");
  // The refused save reloads the whole stored version, so the user's 555-2222 gives way to the
  // stored 555-0000.
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-0000       ");
}

TEST_F(TwoPrograms, ASaveOfARecordTheOtherProgramDeletedShowsTheLongMessageAndWritesNothing) {
  otherProgramDoes([] { statements::Delete(zorb); });
  const Outcome outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].caption, "Update Operation Error");
  EXPECT_EQ(outcome.boxes[0].text,
            "An error (Record Not Found (35)) was experienced when attempting to update a record from the file.  "
            "Probable Cause: Record Changed/Deleted by Another Station.");
  EXPECT_FALSE(readContact("Smith"));
  // Only Jones is left: the save did not add Smith again.
  EXPECT_EQ(statements::Records(zorb), 1);
}

// While a failed save or delete waits for the user to answer its warning,
// the other program can still change the file: the transaction ended before
// the box opened. The box quotes the error all the same.
struct WaitingWarning {
  const char* name;
  OtherPart otherPart;
  // Chooses DeleteChecked when true and UpdateChecked when false.
  bool deletes;
  const char* text;
};

// GoogleTest finds this overload when it prints the parameter, so messages show the name of the
// case.
void PrintTo(const WaitingWarning& warning, std::ostream* out) { *out << warning.name; }

class AWarningWaitingForTheUser : public TwoPrograms, public ::testing::WithParamInterface<WaitingWarning> {};

// Leaves the warning open and meanwhile starts a second child that must be able to lock the file.
// The child sends 'w' once it has its own open and transaction. Only then is the box answered and
// the routine allowed to end.
TEST_P(AWarningWaitingForTheUser, HoldsNoLockOnTheFile) {
  otherProgramDoes(GetParam().otherPart);
  // Stays -1 while the box is open; the routine sets it after the answer.
  int result = -1;
  ProgramThread run;
  run.start([&]() -> QCoro::Task<void> {
    if (GetParam().deletes) {
      result = co_await DeleteChecked(zorb, RecordPosition(zorb));
    } else {
      result = co_await UpdateChecked(zorb, entry);
    }
  });
  ASSERT_TRUE(testing_gui::pumpUntil([] { return visibleBox() != nullptr; }));

  zdbtest::OtherProgram writer([](zdbtest::OtherProgram& self) {
    statements::Close(zorb);  // this program's open, inherited; the other program opens its own
    statements::Open(zorb, 0x42);
    // Tried only if the open succeeded, so the 'f' sent below stands for a failure of either step.
    if (zdb::lastErrorCode() == 0) statements::Logout(1, zorb);
    self.send(zdb::lastErrorCode() == 0 ? 'w' : 'f');
    // The transaction was needed only to prove that the lock could be had, so nothing is written.
    statements::Rollback();
    statements::Close(zorb);
    return 0;
  });
  // Held, the lock would keep the other program's open waiting without end.
  ASSERT_TRUE(writer.hasSentWithin(5000));
  EXPECT_EQ(writer.receive(), 'w');

  EXPECT_EQ(answerBox(Box::Ok).text.toStdString(), GetParam().text);
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(result, 1);
}

// The three cases cover both causes of a refused save and the failed delete, each with its own
// text. The last argument turns the case name into the test name, which is why the names have
// letters only.
INSTANTIATE_TEST_SUITE_P(
    SaveAndDelete, AWarningWaitingForTheUser,
    ::testing::Values(
        WaitingWarning{"SaveOfADeletedRecord", [] { statements::Delete(zorb); }, false,
                       "An error (Record Not Found (35)) was experienced when attempting to update a record from the "
                       "file.  Probable Cause: Record Changed/Deleted by Another Station."},
        WaitingWarning{"SaveOfAChangedRecord",
                       [] {
                         ZOR_TELEPHONE.set("555-1111");
                         statements::Put(zorb);
                       },
                       false, "This record was changed by another station."},
        WaitingWarning{"DeleteOfADeletedRecord", [] { statements::Delete(zorb); }, true,
                       "An error (Record Not Available (33)) was experienced when attempting to delete a record from "
                       "the file zorb."}),
    [](const ::testing::TestParamInfo<WaitingWarning>& info) { return std::string(info.param.name); });

TEST_F(TwoPrograms, ADeleteOfARecordTheOtherProgramDeletedFails) {
  otherProgramDoes([] { statements::Delete(zorb); });
  const Outcome outcome = runChecked([&] { return DeleteChecked(zorb, RecordPosition(zorb)); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].caption, "Delete Operation Error");
  // A delete reports the missing record with error 33, whereas a save reports it with 35.
  const std::string error = "Record Not Available (33)";
  EXPECT_EQ(outcome.boxes[0].text, QString::fromStdString("An error (" + error +
                                                          ") was experienced when attempting to delete a record "
                                                          "from the file zorb."));
  EXPECT_EQ(statements::Records(zorb), 1);
  EXPECT_TRUE(readContact("Jones"));
}

// The other program renames Smith: the key value this program kept no longer
// names a stored record, so neither the renamed record is deleted nor is the
// rename taken for a plain change.
void renameSmith() {
  ZOR_LAST_NAME.set("Smithson");
  statements::Put(zorb);
}

TEST_F(TwoPrograms, ADeleteOfARecordTheOtherProgramRenamedFailsAndDeletesNothing) {
  otherProgramDoes(renameSmith);
  const Outcome outcome = runChecked([&] { return DeleteChecked(zorb, RecordPosition(zorb)); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].caption, "Delete Operation Error");
  EXPECT_EQ(outcome.boxes[0].text,
            "An error (Record Not Available (33)) was experienced when attempting to delete a record from the file "
            "zorb.");
  // Still two records, Smithson and Jones: the failed delete removed neither.
  EXPECT_EQ(statements::Records(zorb), 2);
  EXPECT_TRUE(readContact("Smithson"));
}

TEST_F(TwoPrograms, ASaveOfARecordTheOtherProgramRenamedShowsTheLongMessageAndWritesNothing) {
  otherProgramDoes(renameSmith);
  const Outcome outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].text,
            "An error (Record Not Found (35)) was experienced when attempting to update a record from the file.  "
            "Probable Cause: Record Changed/Deleted by Another Station.");
  ASSERT_TRUE(readContact("Smithson"));
  // The telephone number is the one stored at first, so the user's 555-2222 did not reach the
  // renamed record.
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-0000       ");
}

TEST_F(TwoPrograms, WithoutAChangeElsewhereTheUsersVersionIsWrittenEvenWithANewKey) {
  otherProgramDoes([] { readContact("Jones"); });  // reads, changes nothing
  // The buffer now has a new key value, while the entry image was taken earlier and still holds
  // Smith. The save has to replace that record, not look for a stored Smythe.
  ZOR_LAST_NAME.set("Smythe");
  ZOR_COMMENTS.set("Now at home");
  const Outcome outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 0);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(ZOR_LAST_NAME.get(), "Smythe         ");

  EXPECT_FALSE(readContact("Smith"));
  ASSERT_TRUE(readContact("Smythe"));
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-2222       ");
  EXPECT_EQ(ZOR_COMMENTS.get().substr(0, 11), "Now at home");
  // Two records, so Smythe took the place of Smith and was not added beside it.
  EXPECT_EQ(statements::Records(zorb), 2);
}

// The buffer still holds the unsaved 555-2222 here. That does not stop the delete, which is given
// the record's position and no entry image.
TEST_F(TwoPrograms, ADeleteWithoutAChangeElsewhereRemovesTheRecordRead) {
  otherProgramDoes([] { readContact("Jones"); });
  const Outcome outcome = runChecked([&] { return DeleteChecked(zorb, RecordPosition(zorb)); }, 0);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_FALSE(readContact("Smith"));
  EXPECT_TRUE(readContact("Jones"));
}

// While it lives, the files of this process cannot grow: the disk is full.
class FullDisk {
 public:
  explicit FullDisk(rlim_t size) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, which the engine can report. It is ignored
    // before the limit is lowered, and the destructor restores the two in the opposite order.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. An ordinary process may raise it again up to the hard limit,
    // but could not raise a lowered hard limit, and the destructor needs to restore it.
    limit.rlim_cur = size;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(TwoPrograms, AChangeTheDiskRefusesIsReportedAsFailedNotAsWritten) {
  readAndEdit();
  // 200 characters fill the comments memo completely, so the save has far more text to store than
  // "Met at work".
  ZOR_COMMENTS.set(std::string(200, 'c'));
  Outcome outcome;
  {
    // The limit is the present size of zorb.dat, so it cannot grow by a single byte. The block
    // ends the limit before the file is read and opened again below.
    FullDisk full(QFileInfo(directory.path("zorb.dat")).size());
    outcome = runChecked([&] { return UpdateChecked(zorb, entry); }, 1);
  }
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].text,
            "An error (Disk Full (39)) was experienced when attempting to update a record from the file.  "
            "Probable Cause: zorb.");
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-2222       ");  // the user's version is kept for another try

  ASSERT_TRUE(readContact("Smith"));
  // The file that is still open already shows the old number, so the failed save left no
  // half-written record behind for later reads.
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-0000       ");
  // Opened afresh, the file holds its last committed state.
  use.release();
  ASSERT_TRUE(enterFiles(use, {&zorb}));
  ASSERT_TRUE(readContact("Smith"));
  EXPECT_EQ(ZOR_TELEPHONE.get(), "555-0000       ");
  EXPECT_EQ(ZOR_COMMENTS.get().substr(0, 11), "Met at work");
  EXPECT_EQ(statements::Records(zorb), 2);
}

// The authorization number is the one key of bug_report that allows no duplicates. Changing A-200
// to A-100 therefore collides with the first report, while both may share the last name Tester.
TEST(CheckedUpdate, AnAuthorizationNumberAnotherReportHasFailsWithDuplicateKeyAndWritesNothing) {
  ScratchDirectory directory;
  FileUse use;
  ASSERT_TRUE(enterFiles(use, {&bug_report}));
  for (const char* number : {"A-100", "A-200"}) {
    clearRecord(bug_report);
    clearMemos(bug_report);
    BUG_LAST_NAME.set("Tester");
    BUG_AUTHORAZATION_NO.set(number);
    statements::Add(bug_report);
    ASSERT_EQ(zdb::lastErrorCode(), 0);
  }
  clearRecord(bug_report);
  BUG_AUTHORAZATION_NO.set("A-200");
  statements::GetByKey(bug_report, BUG_KEY_AUTHORAZATION_NO);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
  // The image holds A-200 as stored; the edits that follow go only into the buffers.
  const EntryImage entry = takeEntryImage(bug_report);
  BUG_AUTHORAZATION_NO.set("A-100");
  BUG_DESC.set("Crashes on print");

  const Outcome outcome = runChecked([&] { return UpdateChecked(bug_report, entry); }, 1);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(outcome.boxes.size(), 1u);
  EXPECT_EQ(outcome.boxes[0].text,
            "An error (Creates Duplicate Key (40)) was experienced when attempting to update a record from the "
            "file.  Probable Cause: bug_report.");
  // The buffers keep the user's version; the file keeps both reports as they were.
  EXPECT_EQ(BUG_AUTHORAZATION_NO.get().substr(0, 5), "A-100");
  EXPECT_EQ(BUG_DESC.get().substr(0, 16), "Crashes on print");
  EXPECT_EQ(statements::KeyRecords(bug_report, BUG_KEY_AUTHORAZATION_NO), 2);
  clearRecord(bug_report);
  BUG_AUTHORAZATION_NO.set("A-200");
  statements::GetByKey(bug_report, BUG_KEY_AUTHORAZATION_NO);
  EXPECT_EQ(zdb::lastErrorCode(), 0);
  // Reading A-200 again replaces the user's text in the buffer with the stored memo of 100 spaces,
  // so the description was not written either.
  EXPECT_EQ(BUG_DESC.get(), std::string(100, ' '));
}

// Each file's settings find its record again and write and delete it whole.
struct FileCase {
  data::DataFile* file;
  const data::StringField* keyField;  // the first key's field
  // A field outside the first key, so changing it leaves the record findable under the same key
  // value.
  const data::StringField* otherField;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file->label; }

class EveryFile : public ::testing::TestWithParam<FileCase> {};

// Takes one record through adding, reading, changing, reading again and deleting, using only what
// the file declares. Neither checked routine may show a box on the way.
TEST_P(EveryFile, ChangesAndDeletesTheRecordRead) {
  const FileCase& c = GetParam();
  data::DataFile& file = *c.file;
  const zdb::KeyDeclaration& firstKey = file.keys[0];
  ScratchDirectory directory;
  data::FileUse use;
  ASSERT_TRUE(enterFiles(use, {&file}));
  data::clearRecord(file);
  data::clearMemos(file);
  c.keyField->set("Alpha");
  c.otherField->set("before");
  statements::Add(file);
  ASSERT_EQ(zdb::lastErrorCode(), 0);

  // Clearing also matters for a first key of several fields: in RELATIONS it includes two longs,
  // which are zero both in the stored record and in this lookup.
  data::clearRecord(file);
  c.keyField->set("Alpha");
  statements::GetByKey(file, firstKey);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
  const data::EntryImage entry = data::takeEntryImage(file);
  c.otherField->set("after");
  // Fills each memo to its full declared size, so a save that cut it short would be seen.
  // Specials_Days has no memos, and the loop does nothing there.
  for (zdb::MemoDeclaration& memo : file.memos) std::fill(memo.buffer.begin(), memo.buffer.end(), 'm');
  const Outcome updated = runChecked([&] { return data::UpdateChecked(file, entry); }, 0);
  EXPECT_EQ(updated.result, 0);

  data::clearRecord(file);
  // Without this the buffers would still hold the m's written above, and the check below would
  // pass even if nothing had been read from the file.
  data::clearMemos(file);
  c.keyField->set("Alpha");
  statements::GetByKey(file, firstKey);
  ASSERT_EQ(zdb::lastErrorCode(), 0);
  EXPECT_EQ(c.otherField->get().substr(0, 5), "after");
  for (const zdb::MemoDeclaration& memo : file.memos) EXPECT_EQ(memo.buffer, zdb::Bytes(memo.size, 'm'));

  const Outcome deleted = runChecked([&] { return data::DeleteChecked(file, data::RecordPosition(file)); }, 0);
  EXPECT_EQ(deleted.result, 0);
  EXPECT_EQ(statements::Records(file), 0);
}

// The label of the file becomes the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(FiveFiles, EveryFile,
                         ::testing::Values(FileCase{&data::zorb, &data::ZOR_LAST_NAME, &data::ZOR_COUNTRY},
                                           FileCase{&data::ASSOC, &data::ASS_LAST_NAME, &data::ASS_FIRST_NAME},
                                           FileCase{&data::RELATIONS, &data::REL_RELATION, &data::REL_FIRST_NAME},
                                           FileCase{&data::Specials_Days, &data::SPE_S_DAY, &data::SPE_LAST_NAME},
                                           FileCase{&data::bug_report, &data::BUG_LAST_NAME, &data::BUG_DATE}),
                         [](const auto& info) { return std::string(info.param.file->label); });

}  // namespace
