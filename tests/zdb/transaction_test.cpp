// The program's transaction: Logout, Commit over one and over several files
// through the transaction control file, Rollback, a two-file commit whose
// first phase fails in one file, the lock wait of a transaction that begins,
// a two-file commit interrupted at every write, control files planted,
// locked or unreadable, and stream mode's threshold for the automatic release.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>

#include "tests/zdb/engine_operations.h"
#include "tests/zdb/other_program.h"
#include "zdb/clock.h"
#include "zdb/byte_range_lock.h"
#include "zdb/automatic_release.h"
#include "zdb/error_codes.h"
#include "zdb/file_faults.h"
#include "zdb/lock_region.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction.h"
#include "zdb/transaction_control.h"

namespace zdb::testing {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Rows of the two files without the empty record and the transaction mark.
Model rowsOf(const std::string& path) {
  auto file = openOrDie(path, readOnlyMode());
  Model rows = readContents(*file);
  rows.erase("");
  rows.erase("\xFF");
  return rows;
}

std::size_t numbersIn(const std::string& tcfPath) {
  if (!std::filesystem::exists(tcfPath)) return 0;
  auto tcf = openOrDie(tcfPath, readOnlyMode());
  std::size_t numbers = 0;
  for (const auto& entry : readContents(*tcf)) {
    const std::string& key = entry.first;
    if (key.size() == 4) ++numbers;
  }
  return numbers;
}

bool writerLockFree(const std::string& path) {
  auto other = openOrDie(path, readOnlyMode());
  return !lockedByOthers(other->dos.descriptor(), kLockRegionStart, kWriterLockLength);
}

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useDefaultTransactionControlFile();  // zdb.tcf beside the data files
    for (const std::string& path : {a, b}) {
      auto file = openOrDie(path);
      ASSERT_EQ(asWriter(*file, [&] { insertRecord(*file, rec("old", path)); }), 0);
    }
  }
  void TearDown() override { useDefaultTransactionControlFile(); }

  // Joins both files and changes them; the changes stay in memory.
  void changeBothInTransaction(ZdbFile& fa, ZdbFile& fb) {
    ASSERT_EQ(logout(fa), 0);
    ASSERT_EQ(logout(fb), 0);
    ASSERT_EQ(logout(fa), 0);  // joins once
    insertRecord(fa, rec("new", "in a"));
    insertRecord(fb, rec("new", "in b"));
    removeRecord(fb, keyOf("old"));
    EXPECT_FALSE(automaticReleaseDue(fa, false));
  }

  TempDir dir;
  std::string a = dir.file("a.zdb"), b = dir.file("b.zdb"), tcf = dir.file("zdb.tcf");
};

TEST_F(TransactionTest, CommitOverTwoFilesWritesBothThroughTheControlFile) {
  namespace fs = std::filesystem;
  fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  const std::string bytesBefore = readWhole(a);
  {
    auto fa = openOrDie(a), fb = openOrDie(b);
    changeBothInTransaction(*fa, *fb);
    EXPECT_EQ(readWhole(a), bytesBefore);  // nothing written before the commit
    ASSERT_EQ(commit(), 0);
    EXPECT_FALSE(inTransaction(*fa));
    EXPECT_TRUE(automaticReleaseDue(*fa, false));
    EXPECT_TRUE(writerLockFree(a));
    EXPECT_TRUE(writerLockFree(b));
  }
  EXPECT_EQ(rowsOf(a).size(), 2u);
  EXPECT_EQ(rowsOf(b).size(), 1u);
  EXPECT_EQ(numbersIn(tcf), 0u);
  // The control file beside the data files takes their permissions (the
  // umask applied), never writable by all.
  EXPECT_EQ(fs::status(tcf).permissions(),
            fs::status(a).permissions() & ~fs::perms::others_write & ~static_cast<fs::perms>(umaskNow));
  auto fa = openOrDie(a, readOnlyMode());
  std::optional<TransactionMark> mark;
  ASSERT_EQ(asReader(*fa, [&] { mark = readTransactionMark(*findRecord(*fa, keyOf("\xFF"))); }), 0);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->controlFile, tcf);
  EXPECT_TRUE(checkFileStructure(a).empty());
}

TEST_F(TransactionTest, RollbackDiscardsTheChangesOfEveryListedFile) {
  const Model oldA = rowsOf(a), oldB = rowsOf(b);
  auto fa = openOrDie(a), fb = openOrDie(b);
  changeBothInTransaction(*fa, *fb);
  rollback();
  EXPECT_FALSE(fa->dirty || fb->dirty);
  EXPECT_TRUE(writerLockFree(a));
  EXPECT_TRUE(writerLockFree(b));
  EXPECT_EQ(readContents(*fb).count("old"), 1u);
  EXPECT_EQ(rowsOf(a), oldA);
  EXPECT_EQ(rowsOf(b), oldB);
  EXPECT_EQ(commit(), 0);  // the list is empty
  EXPECT_FALSE(std::filesystem::exists(tcf));
}

TEST_F(TransactionTest, OneChangedFileIsFlushedWithoutTheControlFile) {
  auto fa = openOrDie(a), fb = openOrDie(b);
  ASSERT_EQ(logout(*fa), 0);
  ASSERT_EQ(logout(*fb), 0);
  insertRecord(*fa, rec("new", "only a"));
  ASSERT_EQ(commit(), 0);
  EXPECT_EQ(rowsOf(a).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(tcf));
}

// Writes that reach past `limit` bytes fail (the file-size limit of the
// process) while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = nullptr;
};

TEST_F(TransactionTest, AFailedFirstPhaseLeavesBothFilesAsTheyWereInMemoryAndOnDisk) {
  auto fa = openOrDie(a), fb = openOrDie(b);
  std::string noRuns(5000, ' ');
  for (std::size_t j = 0; j < noRuns.size(); ++j) noRuns[j] = static_cast<char>('a' + j % 26);
  ASSERT_EQ(asWriter(*fb, [&] {
    for (int i = 0; i < 30; ++i) insertRecord(*fb, rec("big" + std::to_string(i), noRuns));
  }), 0);
  const Model oldA = rowsOf(a), oldB = rowsOf(b);
  const auto sizeOfB = std::filesystem::file_size(b);
  ASSERT_EQ(logout(*fa), 0);
  ASSERT_EQ(logout(*fb), 0);
  // a grows by a new page written straight home in its first phase; b's
  // pending area lies past the limit, so b's first phase fails.
  insertRecord(*fa, rec("new", noRuns.substr(0, 3000)));
  insertRecord(*fb, rec("new", "in b"));
  const std::string journal = dir.file("journal");
  keepWriteJournal(journal);
  {
    const FileSizeLimit limit(sizeOfB / 2);
    ASSERT_GT(sizeOfB / 2, std::filesystem::file_size(a) + 8 * 4096);
    EXPECT_EQ(commit(), kDiskFull);
  }
  stopWriteJournal();
  EXPECT_FALSE(fa->dirty || fb->dirty);
  Model rowsA = readContents(*fa), rowsB = readContents(*fb);
  rowsA.erase(""), rowsA.erase("\xFF"), rowsB.erase(""), rowsB.erase("\xFF");
  EXPECT_EQ(rowsA, oldA);
  EXPECT_EQ(rowsB, oldB);
  EXPECT_EQ(rowsOf(a), oldA);
  EXPECT_EQ(rowsOf(b), oldB);
  for (const std::string& path : {a, b}) EXPECT_TRUE(checkFileStructure(path).empty()) << path;
  // The abandoned first phase of a is on disk before the number leaves the
  // control file: after a power loss a does not roll forward alone.
  fa.reset();
  fb.reset();
  simulatePowerLoss(journal);
  EXPECT_EQ(rowsOf(a), oldA);
  EXPECT_EQ(rowsOf(b), oldB);
}

TEST_F(TransactionTest, LogoutGivesUpAfterItsWaitWhileAnotherUserHoldsTheFile) {
  auto fa = openOrDie(a);
  auto reader = openOrDie(a, readOnlyMode());
  ASSERT_EQ(acquireHeader(*reader), 0);
  EXPECT_EQ(logout(*fa, 1), kFileIsAlreadyLocked);
  EXPECT_FALSE(inTransaction(*fa));
  EXPECT_EQ(commit(), 0);
  ASSERT_EQ(releaseHeader(*reader), 0);
  EXPECT_EQ(logout(*fa, 1), 0);
  EXPECT_TRUE(inTransaction(*fa));
  rollback();
}

// Commits the two-file change in a child that ends itself at write `limit`.
bool commitInChildStoppingAtWrite(const std::string& a, const std::string& b, int limit,
                                  const std::string& journal = {}) {
  const pid_t child = fork();
  if (child == 0) {
    if (!journal.empty()) keepWriteJournal(journal);
    int writes = 0;
    setWriteObserver([&] {
      if (++writes == limit) _exit(42);
    });
    int error = 0;
    auto fa = openZdbFile(a, readWrite(), error), fb = openZdbFile(b, readWrite(), error);
    if (!fa || !fb || logout(*fa) != 0 || logout(*fb) != 0) _exit(2);
    for (int i = 0; i < 40; ++i) {
      insertRecord(*fa, rec("new" + std::to_string(i), std::string(50 + i * 90, 'a')));
      insertRecord(*fb, rec("new" + std::to_string(i), std::string(4000 - i * 60, 'b')));
    }
    removeRecord(*fb, keyOf("old"));
    _exit(commit() == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << status;
  return WEXITSTATUS(status) == 0;
}

bool hasPendingArea(const std::string& path) {
  const std::string bytes = readWhole(path);
  return bytes.size() >= kHeaderLength &&
         decodeHeader(reinterpret_cast<const std::uint8_t*>(bytes.data())).hasPendingArea();
}

// Also with the power lost at each stop: the disk keeps none, or some blocks,
// of what the three files were written since their last disk commits.
TEST_F(TransactionTest, ACommitInterruptedAtAnyWriteRollsBothFilesBackOrBothForward) {
  const std::string templateA = readWhole(a), templateB = readWhole(b);
  const std::string journal = dir.file("journal");
  const Model oldA = rowsOf(a), oldB = rowsOf(b);
  int rolledBack = 0, rolledForward = 0;
  for (int limit = 1;; ++limit) {
    writeWhole(a, templateA);
    writeWhole(b, templateB);
    std::filesystem::remove(tcf);
    const bool finished = commitInChildStoppingAtWrite(a, b, limit, journal);
    const std::string crashedA = readWhole(a), crashedB = readWhole(b);
    const std::optional<std::string> crashedTcf =
        std::filesystem::exists(tcf) ? std::optional<std::string>(readWhole(tcf)) : std::nullopt;

    for (std::uint32_t order = 0; order < 4 && !::testing::Test::HasFailure(); ++order) {
      const std::string context = "write " + std::to_string(limit) + ", disk order " + std::to_string(order);
      writeWhole(a, crashedA);
      writeWhole(b, crashedB);
      if (crashedTcf) writeWhole(tcf, *crashedTcf);
      simulatePowerLoss(journal, order == 0 ? std::nullopt : std::optional<std::uint32_t>(order));
      const bool numberPending = numbersIn(tcf) != 0;
      const bool interrupted = hasPendingArea(a) || hasPendingArea(b);
      auto fa = openOrDie(a), fb = openOrDie(b);  // writers: recovery settles both
      Model rowsA = readContents(*fa), rowsB = readContents(*fb);
      rowsA.erase(""), rowsA.erase("\xFF"), rowsB.erase(""), rowsB.erase("\xFF");
      const bool oldState = rowsA == oldA && rowsB == oldB;
      const bool newState = rowsA.size() == 41 && rowsB.size() == 40;
      EXPECT_TRUE(oldState || newState) << context;
      if (numberPending) {
        EXPECT_TRUE(oldState) << context;
      }
      if (interrupted) (oldState ? rolledBack : rolledForward) += 1;
      EXPECT_FALSE(fa->header.hasPendingArea() || fb->header.hasPendingArea()) << context;
      for (const std::string& path : {a, b}) {
        const auto findings = checkFileStructure(path);
        EXPECT_TRUE(findings.empty()) << path << ", " << context << ": " << findings.front();
      }
    }
    if (finished || ::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(rolledBack, 0);
  EXPECT_GT(rolledForward, 0);
}

// What another local user could plant at the control file's name: the commit
// refuses it, writes nothing through it and leaves both files as they were.
TEST_F(TransactionTest, APlantedControlFileIsRefused) {
  namespace fs = std::filesystem;
  const std::string victim = dir.file("private.txt");
  writeWhole(victim, "small private notes");
  const struct {
    const char* what;
    std::function<void()> plant;
    int error;
  } cases[] = {
      {"a symbolic link to a small file", [&] { fs::create_symlink(victim, tcf); }, kAccessDenied},
      {"a symbolic link to a data file", [&] { fs::create_symlink(a, tcf); }, kAccessDenied},
      {"a hard link to a data file", [&] { fs::create_hard_link(b, tcf); }, kUnableToLogTransaction},
      {"a directory", [&] { fs::create_directory(tcf); }, kAccessDenied},
  };
  for (const auto& c : cases) {
    fs::remove_all(tcf);
    c.plant();
    const std::string bytesA = readWhole(a), bytesB = readWhole(b);
    {
      auto fa = openOrDie(a), fb = openOrDie(b);
      // Bounded waits: a commit waiting on its own locks ends with 32.
      ASSERT_EQ(logout(*fa, 1), 0);
      ASSERT_EQ(logout(*fb, 1), 0);
      insertRecord(*fa, rec("new", "in a"));
      insertRecord(*fb, rec("new", "in b"));
      EXPECT_EQ(commit(), c.error) << c.what;
    }
    EXPECT_EQ(readWhole(victim), "small private notes") << c.what;
    EXPECT_EQ(readWhole(a), bytesA) << c.what;
    EXPECT_EQ(readWhole(b), bytesB) << c.what;
  }
  fs::remove_all(tcf);
}

// Anyone who may read the control file may lock it: the commit waits for it
// no longer than its Logout asked to wait for the files.
TEST_F(TransactionTest, ALockHeldOnTheControlFileEndsTheCommitAfterTheLogoutWait) {
  { openOrDie(tcf); }
  for (const std::int64_t lockedAt : {kLockRegionStart, std::int64_t{1} << 40}) {  // header, sharing gate
    zdbtest::OtherProgram holder([&](zdbtest::OtherProgram& self) {
      const int fd = ::open(tcf.c_str(), O_RDWR);
      if (fd < 0 || lockWaiting(fd, lockedAt, kWriterLockLength) != LockOutcome::kGranted) return 1;
      self.send('r');
      self.receive();
      return 0;
    });
    ASSERT_EQ(holder.receive(), 'r');
    auto fa = openOrDie(a), fb = openOrDie(b);
    ASSERT_EQ(logout(*fa, 1), 0);
    ASSERT_EQ(logout(*fb, 1), 0);
    insertRecord(*fa, rec("new", "in a"));
    insertRecord(*fb, rec("new", "in b"));
    ElapsedClock waited;
    EXPECT_EQ(commit(), kFileIsAlreadyLocked) << lockedAt;
    EXPECT_LT(waited.hundredths(), 300) << lockedAt;
    holder.send('g');
    EXPECT_EQ(holder.exitCode(), 0);
  }
  EXPECT_EQ(rowsOf(a).size(), 1u);
}

// A commit stopped before its commit point, and then a control file that
// cannot be read: the files do not open rather than guess that it committed.
TEST_F(TransactionTest, AnUnreadableControlFileFailsTheOpenInsteadOfCommitting) {
  const std::string templateA = readWhole(a), templateB = readWhole(b);
  std::string crashedA, crashedB, crashedTcf;
  for (int limit = 1; crashedA.empty(); ++limit) {
    writeWhole(a, templateA);
    writeWhole(b, templateB);
    std::filesystem::remove(tcf);
    ASSERT_FALSE(commitInChildStoppingAtWrite(a, b, limit)) << "no stop before the commit point";
    if (hasPendingArea(a) && numbersIn(tcf) != 0) crashedA = readWhole(a), crashedB = readWhole(b), crashedTcf = readWhole(tcf);
  }
  const struct {
    const char* what;
    std::function<void()> damage;
    int error;  // of the open of a; 0: it opens, rolled forward
  } cases[] = {
      {"noise", [&] { writeWhole(tcf, std::string(600, 'x')); }, kInvalidDataFile},
      {"a symbolic link", [&] { std::filesystem::create_symlink(b, tcf); }, kAccessDenied},
      {"a directory", [&] { std::filesystem::create_directory(tcf); }, kAccessDenied},
      {"kept as it was", [&] { writeWhole(tcf, crashedTcf); }, kOk},
  };
  for (const auto& c : cases) {
    writeWhole(a, crashedA);
    std::filesystem::remove_all(tcf);
    c.damage();
    int error = -1;
    auto fa = openZdbFile(a, readWrite(), error);
    EXPECT_EQ(error, c.error) << c.what;
    fa.reset();
    if (c.error != kOk) {
      EXPECT_EQ(readWhole(a), crashedA) << c.what;  // nothing settled on a guess
    } else {
      EXPECT_EQ(rowsOf(a).size(), 1u) << c.what;  // rolled back
    }
  }
}

TEST(StreamModeTest, ChangedPagesStayInMemoryUntilThereAreForty) {
  TempDir dir;
  const std::string path = dir.file("stream.zdb");
  auto file = openOrDie(path);
  // Many one-page leaves first, so that each later change dirties one more page.
  ASSERT_EQ(asWriter(*file, [&] {
    for (int i = 0; i < 400; ++i) insertRecord(*file, rec("k" + std::to_string(1000 + i), std::string(900, 'x')));
  }), 0);
  const auto flushedCount = file->header.changeCount;
  ASSERT_EQ(becomeWriter(*file), 0);
  ASSERT_EQ(acquireHeader(*file), 0);
  int key = 1000;
  while (file->changedPageCount() < kStreamFlushPages - 1) {
    insertRecord(*file, rec("k" + std::to_string(key), "changed"));
    key += 7;
    EXPECT_FALSE(automaticReleaseDue(*file, true));
  }
  EXPECT_EQ(file->changedPageCount(), kStreamFlushPages - 1);
  EXPECT_TRUE(automaticReleaseDue(*file, false));  // without stream mode every operation releases
  while (file->changedPageCount() < kStreamFlushPages) {
    insertRecord(*file, rec("k" + std::to_string(key), "changed"));
    key += 7;
  }
  EXPECT_EQ(file->changedPageCount(), kStreamFlushPages);
  ASSERT_TRUE(automaticReleaseDue(*file, true));
  ASSERT_EQ(releaseHeader(*file), 0);
  EXPECT_EQ(file->changedPageCount(), 0u);
  auto other = openOrDie(path, readOnlyMode());
  EXPECT_EQ(other->header.changeCount, flushedCount + 1);
}

}  // namespace
}  // namespace zdb::testing
