// Transactions whose changed pages outgrow the file's memory budget: the
// pages wait in the spill store and come back when read, the commit writes
// the same file as a transaction held in memory, a rollback forgets them,
// and nothing reaches the data file before the commit (a writer killed
// mid-transaction leaves the committed state, and no store behind). The
// store's index is checked against a map.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <random>

#include "tests/zdb/engine_operations.h"
#include "tests/zdb/other_program.h"
#include "zdb/transaction.h"

namespace zdb::testing {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SpilledChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    budgetBefore_ = setChangedPageBudget(kSmallBudget);
    auto file = openOrDie(path);
    ASSERT_EQ(asWriter(*file, [&] { change(*file, 0, 60); }), 0);
    committed = readContents(*file);
  }
  void TearDown() override { setChangedPageBudget(budgetBefore_); }

  static constexpr std::size_t kSmallBudget = 24u << 10;

  // Round `round` of changes to keys [0, count): inserts and replacements of
  // a few bytes to several pages' worth (frames of many classes, so that
  // placement moves pages), and removals; kept within the budget between
  // them, as the driver keeps it between operations.
  void change(ZdbFile& file, int round, int count) {
    std::mt19937 rng(static_cast<unsigned>(round));
    for (int i = 0; i < count; ++i) {
      const std::string key = "key" + std::to_string(rng() % 400);
      if (round > 0 && rng() % 5 == 0) {
        if (findRecord(file, keyOf(key))) removeRecord(file, keyOf(key));
        model.erase(key);
      } else {
        const std::size_t size = rng() % 4 == 0 ? 2000 + rng() % 9000 : rng() % 400;
        const ZdbRecord record = rec(key, std::string(size, static_cast<char>('a' + (i + round) % 26)));
        insertRecord(file, record);
        model[key] = record.bytes;
      }
      keepChangesWithinBudget(file);
    }
  }

  // Adds `count` rows of 60 to 140 bytes under keys spread over [0, 4 * count):
  // leaves enough for index pages under the root, whose spilled children
  // move in the flush.
  void addSmallRows(ZdbFile& file, int count) {
    std::mt19937 rng(7);
    for (int i = 0; i < count; ++i) {
      const std::string key = "row" + std::to_string(100000 + rng() % (4 * count));
      const ZdbRecord record = rec(key, std::string(60 + rng() % 80, static_cast<char>('a' + i % 26)));
      insertRecord(file, record);
      model[key] = record.bytes;
      keepChangesWithinBudget(file);
    }
  }

  TempDir dir;
  std::string path = dir.file("spill.zdb");
  Model model, committed;

 private:
  std::size_t budgetBefore_ = 0;
};

TEST_F(SpilledChangesTest, ATransactionBeyondTheBudgetReadsBackEveryChangeAndCommitsThem) {
  auto file = openOrDie(path);
  ASSERT_EQ(logout(*file), 0);
  change(*file, 1, 700);
  EXPECT_GT(file->spilled.size(), 20u);
  EXPECT_LE(file->cache.changedBytes(), kSmallBudget);
  // Every row, found alone and walked in key order, reads as changed.
  for (const auto& [key, bytes] : model) {
    const auto found = findRecord(*file, keyOf(key));
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(found->bytes, bytes) << key;
    keepChangesWithinBudget(*file);
  }
  EXPECT_TRUE(contentsOf(*file) == model);
  ASSERT_EQ(commit(), 0);
  EXPECT_EQ(file->spilled.size(), 0u);
  file.reset();

  auto reopened = openOrDie(path, readOnlyMode());
  EXPECT_TRUE(readContents(*reopened) == model);
  EXPECT_TRUE(checkFileStructure(path).empty());
}

// The flush places the pages in the order they changed, wherever they wait:
// the file is the one a transaction held in memory writes. Large rows of
// many classes make placement move pages; many small rows make a tree with
// index pages under the root.
TEST_F(SpilledChangesTest, ASpilledTransactionWritesTheSameFileAsOneHeldInMemory) {
  struct Shape {
    const char* name;
    std::function<void(ZdbFile&)> change;
    std::uint8_t rootLevel;  // at least
  };
  const Shape shapes[] = {
      {"rows of many sizes", [this](ZdbFile& f) { change(f, 2, 900); }, 1},
      {"many small rows", [this](ZdbFile& f) { addSmallRows(f, 12000); }, 2},
  };
  const std::string start = readWhole(path);
  const Model startModel = model;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string inMemory = dir.file("memory.zdb");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << start;
    std::ofstream(inMemory, std::ios::binary | std::ios::trunc) << start;
    for (const std::string& target : {path, inMemory}) {
      const std::size_t budget = setChangedPageBudget(target == path ? kSmallBudget : std::size_t{1} << 30);
      model = startModel;
      auto file = openOrDie(target);
      ASSERT_EQ(logout(*file), 0);
      shape.change(*file);
      EXPECT_EQ(file->spilled.size() > 0, target == path);
      ASSERT_EQ(commit(), 0);
      EXPECT_GE(getPage(*file, file->header.rootPage)->level, shape.rootLevel);
      setChangedPageBudget(budget);
    }
    EXPECT_EQ(readWhole(path), readWhole(inMemory));
    EXPECT_TRUE(checkFileStructure(path).empty());
    auto reopened = openOrDie(path, readOnlyMode());
    EXPECT_TRUE(readContents(*reopened) == model);
  }
}

TEST_F(SpilledChangesTest, ARollbackForgetsTheSpilledChanges) {
  const std::string before = readWhole(path);
  auto file = openOrDie(path);
  ASSERT_EQ(logout(*file), 0);
  change(*file, 3, 500);
  ASSERT_GT(file->spilled.size(), 0u);
  rollback();
  EXPECT_EQ(file->spilled.size(), 0u);
  EXPECT_EQ(file->changedPageCount(), 0u);
  EXPECT_TRUE(readContents(*file) == committed);
  file.reset();
  EXPECT_EQ(readWhole(path), before);
}

// Until the commit the data file holds the committed state alone, byte for
// byte, and the spill store is no file anyone else can find; a writer killed
// then leaves that state to the next program.
TEST_F(SpilledChangesTest, AWriterKilledInASpilledTransactionLeavesTheCommittedState) {
  const std::string before = readWhole(path);
  {
    zdbtest::OtherProgram writer([&](zdbtest::OtherProgram& self) {
      auto file = openOrDie(path);
      if (logout(*file) != 0) return 2;
      change(*file, 4, 800);
      if (file->spilled.size() == 0) return 3;
      self.send('s');
      self.receive();  // killed meanwhile
      return 0;
    });
    ASSERT_EQ(writer.receive(), 's');
    EXPECT_EQ(readWhole(path), before);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
      EXPECT_EQ(entry.path().filename(), "spill.zdb");
      ++entries;
    }
    EXPECT_EQ(entries, 1u);
  }  // the writer is killed

  auto file = openOrDie(path);
  EXPECT_TRUE(readContents(*file) == committed);
  EXPECT_TRUE(checkFileStructure(path).empty());
}

// Where no spill store can be made (the data file's folder is gone, and so
// is $TMPDIR), the pages stay in memory: the transaction reads and commits
// as one within the budget does.
TEST_F(SpilledChangesTest, WithoutRoomForTheStoreChangedPagesStayInMemory) {
  TempDir elsewhere;
  const std::string folder = elsewhere.file("gone");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(path, folder + "/spill.zdb");
  auto file = openOrDie(folder + "/spill.zdb");
  std::filesystem::remove_all(folder);
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string savedTmpdir = tmpdir ? tmpdir : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
  ASSERT_EQ(logout(*file), 0);
  change(*file, 5, 500);
  if (tmpdir) ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(file->spilled.size(), 0u);
  EXPECT_GT(file->cache.changedBytes(), kSmallBudget);
  ASSERT_EQ(commit(), 0);
  EXPECT_TRUE(readContents(*file) == model);
  EXPECT_TRUE(checkFileStructure(*file).empty());
}

// The store's index against a map: frames of placed and temporary pages
// written (again), moved, given parents, read back in runs and forgotten at
// random, enough of them for its table to grow several times.
TEST(SpillStoreTest, FindsEveryPageThroughWritesMovesAndRemovals) {
  TempDir dir;
  ChangeOrder order;  // as the page cache keeps it: ticket -> number
  SpillStore store(order);
  struct Held {
    Bytes frame;
    std::uint32_t ticket;
    std::int32_t parent = SpillStore::kNoParent;
  };
  std::map<std::int32_t, Held> model;
  std::mt19937 rng(9);
  auto newTicket = [&](std::int32_t number) {
    order.push_back(number);
    return static_cast<std::uint32_t>(order.size() - 1);
  };
  auto randomNumber = [&] { return static_cast<std::int32_t>(rng() % 15000) - 9000; };
  auto randomHeld = [&] { return std::next(model.begin(), static_cast<long>(rng() % model.size())); };
  for (int step = 0; step < 4000; ++step) {
    const int action = static_cast<int>(rng() % 12);
    if (action < 6) {
      std::vector<Bytes> frames;
      std::vector<SpillStore::Frame> batch;
      for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) {
        const std::int32_t number = randomNumber();
        if (std::any_of(batch.begin(), batch.end(), [&](const SpillStore::Frame& f) { return f.number == number; })) continue;
        frames.emplace_back(kPageUnit * (1 + rng() % 4), static_cast<std::uint8_t>(rng()));
        // A page spilled again keeps its ticket as the engine's pages do, or takes another.
        const auto held = model.find(number);
        const std::uint32_t ticket = held != model.end() && rng() % 2 ? held->second.ticket : newTicket(number);
        batch.push_back({number, ticket, frames.back()});
        model[number] = {frames.back(), ticket};
      }
      ASSERT_TRUE(store.write(batch, dir.file("data.zdb")));
    } else if (action < 8 && !model.empty()) {
      auto it = randomHeld();
      std::int32_t to = randomNumber();
      while (model.count(to)) to = randomNumber();
      order[it->second.ticket] = to;
      store.rekey(it->first, to);
      model[to] = it->second;
      model.erase(it);
    } else if (action < 9 && !model.empty()) {
      auto it = randomHeld();
      it->second.parent = randomNumber();
      store.noteParent(it->first, it->second.parent);
    } else if (action < 11 && !model.empty()) {
      auto it = randomHeld();
      const std::optional<SpillStore::Entry> forgotten = store.forget(it->first);
      ASSERT_TRUE(forgotten.has_value());
      EXPECT_EQ(forgotten->ticket, it->second.ticket);
      model.erase(it);
    } else if (rng() % 4 == 0) {
      std::vector<std::int32_t> numbers;
      for (const auto& [number, held] : model) numbers.push_back(number);
      const SpillStore::Frames frames = store.readAll(numbers);
      ASSERT_EQ(frames.size(), numbers.size());
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_TRUE(std::ranges::equal(frames[i], model[numbers[i]].frame)) << numbers[i];
      }
    }
    ASSERT_EQ(store.size(), model.size());
  }
  ASSERT_GT(model.size(), 1000u);
  auto checkEveryNumber = [&] {
    for (std::int32_t number = -9000; number < 26000; ++number) {
      const auto it = model.find(number);
      ASSERT_EQ(store.holds(number), it != model.end()) << number;
      ASSERT_EQ(store.find(number).has_value(), it != model.end()) << number;
      if (it == model.end()) continue;
      const SpillStore::Entry entry = store.entry(number);
      EXPECT_EQ(entry.ticket, it->second.ticket);
      EXPECT_EQ(entry.parent, it->second.parent);
      Bytes frame(entry.length);
      store.read(entry, frame);
      EXPECT_EQ(frame, it->second.frame) << number;
    }
  };
  checkEveryNumber();
  // As the flush places a new file's pages: every temporary page takes a
  // placed number, and pages come under some temporary numbers again.
  for (auto it = model.begin(); it != model.end() && it->first < 0;) {
    order[it->second.ticket] = it->first + 20000;
    store.rekey(it->first, it->first + 20000);
    model[it->first + 20000] = it->second;
    it = model.erase(it);
  }
  const Bytes again(kPageUnit, 7);
  const std::vector<SpillStore::Frame> batch{{-1, newTicket(-1), again}, {-5000, newTicket(-5000), again}};
  ASSERT_TRUE(store.write(batch, dir.file("data.zdb")));
  model[-1] = {again, batch[0].ticket};
  model[-5000] = {again, batch[1].ticket};
  checkEveryNumber();
  ASSERT_EQ(store.size(), model.size());
  EXPECT_FALSE(store.forget(model.empty() ? 0 : model.begin()->first - 6000).has_value());
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.holds(model.empty() ? 0 : model.begin()->first));
}

}  // namespace
}  // namespace zdb::testing
