// Writers that die while flushing, going through the header lock, writer and
// release protocol: stopped at each write of a flush in turn, and killed
// outright at random moments. The next program must see exactly the old or
// the new state, and a reader that finds the interrupted flush must leave
// the file as it is.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <vector>

#include "tests/zdb/engine_operations.h"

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

void applyToFile(ZdbFile& file, const std::vector<Change>& changes) {
  for (const Change& c : changes) {
    if (c.record) insertRecord(file, *c.record);
    else if (findRecord(file, keyOf(c.key))) removeRecord(file, keyOf(c.key));
  }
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

TEST(CrashTest, AWriterStoppedAtEachWriteOfAFlushLeavesTheOldOrTheNewState) {
  TempDir dir;
  const std::string path = dir.file("crash.zdb"), template_ = dir.file("template.zdb");
  // Earlier flushes of the same program free and move pages before the one
  // that is interrupted: its old state must survive those moves.
  constexpr int kEarlierFlushes = 10;
  Model oldState = baseline(template_);
  for (int r = 1; r <= kEarlierFlushes; ++r) applyToModel(oldState, roundChanges(r));
  Model newState = oldState;
  applyToModel(newState, roundChanges(kEarlierFlushes + 1));
  ASSERT_NE(oldState, newState);

  int sawOld = 0, sawNew = 0;
  for (int limit = 1;; ++limit) {
    writeWhole(path, readWhole(template_));
    const pid_t child = fork();
    if (child == 0) {
      int error = 0;
      auto file = openZdbFile(path, readWrite(), error);
      if (!file) _exit(2);
      for (int r = 1; r <= kEarlierFlushes + 1; ++r) {
        int writes = 0;
        if (r == kEarlierFlushes + 1) {
          setWriteObserver([&] {
            if (++writes == limit) _exit(42);
          });
        }
        if (becomeWriter(*file) != 0 || acquireHeader(*file) != 0) _exit(3);
        applyToFile(*file, roundChanges(r));
        if (releaseHeader(*file) != 0) _exit(4);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 42)) << status;
    const bool finished = WEXITSTATUS(status) == 0;

    const Model seen = settledState(path, "write " + std::to_string(limit));
    EXPECT_TRUE(seen == oldState || seen == newState) << "write " << limit;
    (seen == oldState ? sawOld : sawNew) += 1;
    if (finished || HasFailure()) break;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 1);  // recovered from a crash, not only the finished flush
}

TEST(CrashTest, AWriterKilledAtRandomMomentsLeavesTheStateOfALastOrNextFlush) {
  TempDir dir;
  const std::string path = dir.file("killed.zdb"), template_ = dir.file("template.zdb");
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

    if (readWhole(path).size() >= kHeaderLength &&
        decodeHeader(reinterpret_cast<const std::uint8_t*>(readWhole(path).data())).hasPendingArea()) {
      ++interruptedMidFlush;
    }
    const Model seen = settledState(path, "kill " + std::to_string(kill));
    const bool last = seen == states[static_cast<std::size_t>(lastDone)];
    const bool next = lastDone < kRounds && seen == states[static_cast<std::size_t>(lastDone) + 1];
    EXPECT_TRUE(last || next) << "kill " << kill << " after round " << lastDone;
    if (HasFailure()) break;
  }
  std::printf("killed %d writers, %d of them between the two phases of a flush\n", kKills, interruptedMidFlush);
}

}  // namespace
}  // namespace zdb::testing
