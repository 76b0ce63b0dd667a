// Writers that die while flushing, going through the header lock, writer and
// release protocol: stopped at each write and disk commit of a flush in turn,
// and killed outright at random moments; each time the machine loses power
// too, so the disk keeps none, or a random part, of what the writer wrote
// since its last disk commit. The next program must see exactly the old or
// the new state, and a reader that finds the interrupted flush must leave
// the file as it is. The stopped and the killed writer run again with a
// memory budget so small that most changed pages of every flush wait in the
// spill store.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "tests/zdb/engine_operations.h"
#include "zdb/file_faults.h"

namespace zdb::testing {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string keyText(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "k%04d", i);
  return key;
}

// Round r's changes: replacements from a few bytes to most of a page (frames
// of many size classes), inserts and removals. Applied to a file or a model.
struct Change {
  std::string key;
  std::optional<ZdbRecord> record;  // none: remove
};

std::vector<Change> roundChanges(int round) {
  std::mt19937 rng(static_cast<unsigned>(round));
  std::vector<Change> changes;
  for (int n = 0; n < 12; ++n) {
    const std::string key = keyText(static_cast<int>(rng() % 160));
    if (rng() % 4 == 0) {
      changes.push_back({key, std::nullopt});
    } else {
      const std::size_t size = rng() % 3 == 0 ? 1500 + rng() % 11000 : rng() % 300;
      changes.push_back({key, rec(key, std::string(size, static_cast<char>('a' + round % 26)))});
    }
  }
  return changes;
}

// Applied as the driver applies operations: between them the changed pages
// are kept within the file's memory budget.
void applyToFile(ZdbFile& file, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.record) insertRecord(file, *c.record);
    else if (findRecord(file, keyOf(c.key))) removeRecord(file, keyOf(c.key));
    keepChangesWithinBudget(file);
  }
}

// A budget of a few pages for the test's life (forked writers inherit it).
class SmallChangeBudget {
 public:
  SmallChangeBudget() : before_(setChangedPageBudget(16u << 10)) {}
  ~SmallChangeBudget() { setChangedPageBudget(before_); }

 private:
  std::size_t before_;
};

// Whether round `last` of `rounds`, applied after the earlier ones, leaves
// changed pages in the spill store before its flush.
bool lastRoundSpills(const std::function<std::vector<Change>(int round)>& rounds, int last) {
  TempDir dir;
  auto file = openOrDie(dir.file("probe.zdb"));
  for (int r = 0; r < last; ++r) EXPECT_EQ(asWriter(*file, [&] { applyToFile(*file, rounds(r)); }), 0);
  bool spilled = false;
  EXPECT_EQ(asWriter(*file, [&] {
    applyToFile(*file, rounds(last));
    spilled = file->spilled.size() > 0;
  }), 0);
  return spilled;
}

void applyToModel(Model& model, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.record) model[c.key] = c.record->bytes;
    else model.erase(c.key);
  }
}

Model baseline(const std::string& path) {
  auto file = openOrDie(path);
  EXPECT_EQ(asWriter(*file, [&] {
    for (int r = 1000; r < 1012; ++r) applyToFile(*file, roundChanges(r));
  }), 0);
  return readContents(*file);
}

// The state the next program finds: a reader first (which must not change
// the file), then a writer that settles it. Both must agree.
Model settledState(const std::string& path, const std::string& context) {
  const std::string crashed = readWhole(path);
  Model seenByReader;
  {
    auto reader = openOrDie(path, readOnlyMode());
    seenByReader = readContents(*reader);
  }
  EXPECT_EQ(readWhole(path), crashed) << context << ": the reader changed the file";
  auto writer = openOrDie(path);
  Model seenByWriter;
  EXPECT_EQ(asWriter(*writer, [&] { seenByWriter = contentsOf(*writer); }), 0);
  EXPECT_EQ(seenByWriter, seenByReader) << context;
  EXPECT_FALSE(writer->header.hasPendingArea()) << context;
  const auto findings = checkFileStructure(*writer);
  EXPECT_TRUE(findings.empty()) << context << ": " << findings.front();
  return seenByWriter;
}

// What the disk keeps of the writes since the last disk commits: none, then
// random parts of them.
constexpr int kDiskOrders = 8;
std::optional<std::uint32_t> diskOrder(int variant) {
  if (variant == 0) return std::nullopt;
  return static_cast<std::uint32_t>(variant);
}

// The changes of each round of a writer; round 0 makes the file it starts from.
using Rounds = std::function<std::vector<Change>(int round)>;

// A writer that flushes rounds 1 .. last - 1 and is stopped at each write and
// disk commit of the flush of round `last` in turn; at each stop the machine
// loses power in every disk order. The next program sees the old or the new
// state of that flush. With `recoverFirst`, round 1 is left as a first phase
// alone in the file the writer starts from, which its open recovers.
void stopAtEachWriteOfTheLastFlush(const Rounds& rounds, int last, bool recoverFirst = false) {
  TempDir dir;
  const std::string path = dir.file("crash.zdb"), template_ = dir.file("template.zdb");
  const std::string journal = dir.file("journal");
  Model oldState;
  {
    auto file = openOrDie(template_);
    EXPECT_EQ(asWriter(*file, [&] { applyToFile(*file, rounds(0)); }), 0);
    oldState = readContents(*file);
    if (recoverFirst) {
      ASSERT_EQ(becomeWriter(*file), 0);
      ASSERT_EQ(acquireHeader(*file), 0);
      applyToFile(*file, rounds(1));
      ASSERT_EQ(flushPhase1(*file), 0);  // stops before phase 2, as a crash would
    }
  }
  // Earlier flushes of the same program free and move pages before the one
  // that is interrupted: its old state must survive those moves.
  for (int r = 1; r < last; ++r) applyToModel(oldState, rounds(r));
  Model newState = oldState;
  applyToModel(newState, rounds(last));
  ASSERT_NE(oldState, newState);

  int sawOld = 0, sawNew = 0, lostWrites = 0;
  for (int limit = 1;; ++limit) {
    writeWhole(path, readWhole(template_));
    const pid_t child = fork();
    if (child == 0) {
      keepWriteJournal(journal);
      int error = 0;
      auto file = openZdbFile(path, readWrite(), error);
      if (!file) _exit(2);
      for (int r = recoverFirst ? 2 : 1; r <= last; ++r) {
        int writes = 0;
        if (r == last) {
          setWriteObserver([&] {
            if (++writes == limit) _exit(42);
          });
        }
        if (becomeWriter(*file) != 0 || acquireHeader(*file) != 0) _exit(3);
        applyToFile(*file, rounds(r));
        if (releaseHeader(*file) != 0) _exit(4);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << status;
    const bool finished = WEXITSTATUS(status) == 0;

    const std::string crashed = readWhole(path);
    for (int variant = 0; variant < kDiskOrders && !::testing::Test::HasFailure(); ++variant) {
      const std::string context = "write " + std::to_string(limit) + ", disk order " + std::to_string(variant);
      writeWhole(path, crashed);
      const PowerLoss loss = simulatePowerLoss(journal, diskOrder(variant));
      if (loss.kept < loss.uncommitted) ++lostWrites;
      const Model seen = settledState(path, context);
      EXPECT_TRUE(seen == oldState || seen == newState) << context;
      (seen == oldState ? sawOld : sawNew) += 1;
    }
    if (finished || ::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, kDiskOrders);  // recovered from a crash, not only the finished flush
  EXPECT_GT(lostWrites, 0);        // the power losses cost writes
}

std::vector<Change> startAndRoundChanges(int round) {
  if (round > 0) return roundChanges(round);
  std::vector<Change> start;
  for (int r = 1000; r < 1012; ++r) {
    const auto changes = roundChanges(r);
    start.insert(start.end(), changes.begin(), changes.end());
  }
  return start;
}

TEST(CrashTest, AWriterStoppedAtEachWriteOfAFlushLeavesTheOldOrTheNewState) {
  stopAtEachWriteOfTheLastFlush(startAndRoundChanges, 11);
}

// The flush places and writes most pages from the spill store.
TEST(CrashTest, AFlushOfChangesBeyondTheMemoryBudgetStoppedAtEachWriteLeavesTheOldOrTheNewState) {
  const SmallChangeBudget budget;
  ASSERT_TRUE(lastRoundSpills(startAndRoundChanges, 11));
  stopAtEachWriteOfTheLastFlush(startAndRoundChanges, 11);
  // A file of one page gets all the others at once, placed from the store.
  const Rounds growing = [](int round) {
    return round == 0 ? std::vector<Change>{{"k", rec("k", "one")}} : startAndRoundChanges(0);
  };
  ASSERT_TRUE(lastRoundSpills(growing, 1));
  stopAtEachWriteOfTheLastFlush(growing, 1);
}

// Flush after flush rewrites the same pages with frames of the same sizes, so
// each pending area lies where the last one lay, frame for frame: a disk that
// mixes the blocks of the two must not make a state of its own.
TEST(CrashTest, FlushesRewritingTheSamePagesLeaveTheOldOrTheNewState) {
  constexpr int kRecords = 240, kRewritten = 12;
  auto value = [](int i, int round) {
    std::string text(400, ' ');
    for (std::size_t j = 0; j < text.size(); ++j) text[j] = static_cast<char>('a' + (i * 7 + round * 3 + static_cast<int>(j)) % 26);
    return text;
  };
  const Rounds samePages = [&](int round) {
    std::vector<Change> changes;
    for (int i = 0; i < kRecords; i += round == 0 ? 1 : kRecords / kRewritten) {
      changes.push_back({keyText(i), rec(keyText(i), value(i, round))});
    }
    return changes;
  };
  stopAtEachWriteOfTheLastFlush(samePages, 4);
  // The first flush after a recovery writes where the recovered area lay.
  stopAtEachWriteOfTheLastFlush(samePages, 2, true);
}

void killWritersAtRandomMoments() {
  TempDir dir;
  const std::string path = dir.file("killed.zdb"), template_ = dir.file("template.zdb");
  const std::string journal = dir.file("journal");
  constexpr int kRounds = 60, kKills = 25;
  std::vector<Model> states{baseline(template_)};
  for (int r = 1; r <= kRounds; ++r) {
    states.push_back(states.back());
    applyToModel(states.back(), roundChanges(r));
  }

  std::mt19937 rng(11);
  int interruptedMidFlush = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    writeWhole(path, readWhole(template_));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(done[0]);
      keepWriteJournal(journal);
      int error = 0;
      auto file = openZdbFile(path, readWrite(), error);
      if (!file) _exit(2);
      for (char r = 1; r <= kRounds; ++r) {
        if (becomeWriter(*file) != 0 || acquireHeader(*file) != 0) _exit(3);
        applyToFile(*file, roundChanges(r));
        if (releaseHeader(*file) != 0) _exit(4);
        if (write(done[1], &r, 1) != 1) _exit(5);
      }
      _exit(0);
    }
    close(done[1]);
    usleep(static_cast<useconds_t>(rng() % 60000));
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    int lastDone = 0;
    char r = 0;
    while (read(done[0], &r, 1) == 1) lastDone = r;
    close(done[0]);

    // Inside a flush: writes of it were not committed yet, or its pending
    // area is committed but not yet settled.
    const std::string killed = readWhole(path);
    const PowerLoss loss = simulatePowerLoss(journal, static_cast<std::uint32_t>(kill));
    if (loss.uncommitted > 0 ||
        (killed.size() >= kHeaderLength &&
         decodeHeader(reinterpret_cast<const std::uint8_t*>(killed.data())).hasPendingArea())) {
      ++interruptedMidFlush;
    }
    const Model seen = settledState(path, "kill " + std::to_string(kill));
    const bool last = seen == states[static_cast<std::size_t>(lastDone)];
    const bool next = lastDone < kRounds && seen == states[static_cast<std::size_t>(lastDone) + 1];
    EXPECT_TRUE(last || next) << "kill " << kill << " after round " << lastDone;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("killed %d writers, %d of them inside a flush\n", kKills, interruptedMidFlush);
  EXPECT_GT(interruptedMidFlush, 0);
}

TEST(CrashTest, AWriterKilledAtRandomMomentsLeavesTheStateOfALastOrNextFlush) { killWritersAtRandomMoments(); }

TEST(CrashTest, AWriterWithChangesBeyondTheMemoryBudgetKilledAtRandomMomentsLeavesALastOrNextState) {
  const SmallChangeBudget budget;
  ASSERT_TRUE(lastRoundSpills(roundChanges, 1));
  killWritersAtRandomMoments();
}

}  // namespace
}  // namespace zdb::testing
