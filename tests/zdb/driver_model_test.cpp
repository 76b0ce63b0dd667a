// Tens of thousands of adds, changes and deletes through the statements on a
// table with a unique, a duplicate, an optional case-insensitive and a
// descending key, checked against an in-memory model after every batch, and
// the file checked clean at the end and again after a close and reopen.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <random>

#include "tests/zdb/driver_fixture.h"
#include "zdb/error_codes.h"
#include "zdb/table_check.h"

namespace zdbtest {
namespace {

struct Row {
  std::int32_t number;
  std::string name;  // blank: no entry in the optional key
  std::string city;
  std::int32_t score;
  std::string notes;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The expected table contents, kept apart from the engine. Each order is computed from scratch by
// sorting all the rows, so no mistake in maintaining a key can be repeated here.
class Model {
 public:
  std::map<std::uint32_t, Row> rows;  // by record number
  std::uint32_t nextRecord = 2;       // table 1 is the first identifier of the file

  // Tells whether a row would break a unique key. A changed row is not compared with itself; an
  // add passes 0, which no row has because record numbers start at 2. City and score allow
  // duplicates and are not looked at, and blank names have no entry to clash with.
  bool clashes(const Row& row, std::uint32_t self) const {
    for (const auto& [n, other] : rows) {
      if (n == self) continue;
      if (other.number == row.number) return true;
      if (!row.name.empty() && upper(other.name) == upper(row.name)) return true;
    }
    return false;
  }

  // Record numbers in the order of each key.
  std::vector<std::uint32_t> byNumber() const {
    return sorted([](const Row& a, std::uint32_t, const Row& b, std::uint32_t) { return a.number < b.number; });
  }
  std::vector<std::uint32_t> byCity() const {
    return sorted([](const Row& a, std::uint32_t ra, const Row& b, std::uint32_t rb) {
      // Equal cities follow in record number order: with "A" in records 5 and 9, record 5 comes
      // first.
      return a.city != b.city ? a.city < b.city : ra < rb;
    });
  }
  std::vector<std::uint32_t> byName() const {
    std::vector<std::uint32_t> order = sorted(
        [](const Row& a, std::uint32_t, const Row& b, std::uint32_t) { return upper(a.name) < upper(b.name); });
    std::erase_if(order, [&](std::uint32_t n) { return rows.at(n).name.empty(); });
    return order;
  }
  std::vector<std::uint32_t> byScore() const {
    return sorted([](const Row& a, std::uint32_t ra, const Row& b, std::uint32_t rb) {
      // The scores descend, but rows with the same score still go by ascending record number.
      return a.score != b.score ? a.score > b.score : ra < rb;
    });
  }

 private:
  // The map yields record numbers in ascending order and the sort is stable, so rows that compare
  // equal keep that order.
  template <typename Less>
  std::vector<std::uint32_t> sorted(Less less) const {
    std::vector<std::uint32_t> order;
    for (const auto& [n, row] : rows) order.push_back(n);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return less(rows.at(a), a, rows.at(b), b); });
    return order;
  }
};

// Applies each random change to the table and to the model, and expects the engine to accept or
// refuse it just as the model does.
class Workload {
 public:
  explicit Workload(People& p) : p_(p) {}

  Row randomRow() {
    Row row;
    // The range is narrow enough that numbers repeat once the table has grown, which exercises the
    // refusal of duplicates.
    row.number = pick(0, 3000);
    // One name in ten is blank. The others are all lower or all upper case, so "ab" and "AB" can
    // meet and have to clash.
    row.name = pick(0, 9) == 0 ? "" : word(pick(1, 6), pick(0, 1) == 0);
    row.city = word(1, false) + (pick(0, 1) ? word(1, false) : "");
    row.score = pick(-50, 50);
    const int notes = pick(0, 4);
    row.notes = notes == 0 ? "" : std::string(static_cast<std::size_t>(pick(1, kMemoSize)), static_cast<char>('a' + notes));
    return row;
  }

  void put(const Row& row) { p_.set(row.number, row.name, row.city, row.score, row.notes); }

  void add() {
    const Row row = randomRow();
    put(row);
    Add(p_);
    // Counted before the outcome is known, because a refused Add uses up a record number too.
    const std::uint32_t number = model.nextRecord++;
    if (model.clashes(row, 0)) {
      ASSERT_EQ(error(), zdb::kCreatesDuplicateKey);
      return;
    }
    ASSERT_EQ(error(), 0);
    ASSERT_EQ(static_cast<std::uint32_t>(Position(p_)), number);  // failed adds used their numbers up
    model.rows[number] = row;
  }

  void change() {
    const std::uint32_t number = anyRecord();
    GetByRecord(p_, static_cast<std::int32_t>(number));
    ASSERT_EQ(error(), 0);
    // A copy, stored in the model only after the Put has succeeded. A refused Put leaves the model
    // alone, and verify then shows whether the file was left alone too.
    Row row = model.rows[number];
    switch (pick(0, 4)) {
      case 0: row.number = pick(0, 3000); break;
      case 1: row.name = word(pick(1, 6), pick(0, 1) == 0); break;
      case 2: row.city = word(2, false); break;
      case 3: row.score = pick(-50, 50); break;
      case 4: row.notes = std::string(static_cast<std::size_t>(pick(0, 400)), 'z'); break;
    }
    put(row);
    Put(p_);
    if (model.clashes(row, number)) {
      ASSERT_EQ(error(), zdb::kCreatesDuplicateKey);
      return;
    }
    ASSERT_EQ(error(), 0);
    model.rows[number] = row;
  }

  void remove() {
    const std::uint32_t number = anyRecord();
    GetByRecord(p_, static_cast<std::int32_t>(number));
    ASSERT_EQ(error(), 0);
    Delete(p_);
    ASSERT_EQ(error(), 0);
    model.rows.erase(number);
  }

  void step() {
    const int what = pick(0, 9);
    // Below 50 rows it only adds, so change and remove have a row to pick. Above that, half the
    // steps add, three in ten change and two in ten delete, which lets the table grow.
    if (model.rows.size() < 50 || what < 5) return add();
    if (what < 8) return change();
    return remove();
  }

  std::vector<std::uint32_t> walk(const zdb::KeyDeclaration& key) {
    std::vector<std::uint32_t> order;
    SetKey(p_, key);
    // The walk ends at the first error, and that error has to be the normal end of the rows; any
    // other code would mean a broken key.
    for (Next(p_); error() == 0; Next(p_)) order.push_back(static_cast<std::uint32_t>(Position(p_)));
    EXPECT_EQ(error(), zdb::kRecordNotAvailable);
    return order;
  }

  void verify() {
    ASSERT_EQ(static_cast<std::size_t>(Records(p_)), model.rows.size());
    EXPECT_EQ(walk(p_.byNumber()), model.byNumber());
    EXPECT_EQ(walk(p_.byCity()), model.byCity());
    EXPECT_EQ(walk(p_.byName()), model.byName());
    EXPECT_EQ(walk(p_.byScore()), model.byScore());
    EXPECT_EQ(static_cast<std::size_t>(KeyRecords(p_, p_.byName())), model.byName().size());
    // Rows, memos and positions of a sample.
    for (int i = 0; i < 20 && !model.rows.empty(); ++i) {
      const std::uint32_t number = anyRecord();
      const Row& row = model.rows[number];
      GetByRecord(p_, static_cast<std::int32_t>(number));
      ASSERT_EQ(error(), 0);
      EXPECT_EQ(p_.number(), row.number);
      EXPECT_EQ(p_.name(), row.name);
      EXPECT_EQ(p_.notes(), row.notes);
      const std::string kps = KeyPositionString(p_, p_.byScore());
      // Moves to another row first, so that the position string has to bring the right one back.
      // Scores repeat, so the string must tell rows with the same score apart.
      GetByRecord(p_, static_cast<std::int32_t>(model.rows.begin()->first));
      RegetByKey(p_, p_.byScore(), kps);
      EXPECT_EQ(static_cast<std::uint32_t>(Position(p_)), number);
    }
  }

  Model model;

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string word(int length, bool lower) {
    std::string w;
    for (int i = 0; i < length; ++i) w += static_cast<char>((lower ? 'a' : 'A') + pick(0, 25));
    return w;
  }
  // Needs at least one row, as an empty model would give pick the range 0 to -1. The callers see
  // to that.
  std::uint32_t anyRecord() {
    auto it = model.rows.begin();
    std::advance(it, pick(0, static_cast<int>(model.rows.size()) - 1));
    return it->first;
  }

  People& p_;
  // A fixed seed, so a failing run can be repeated with the same build.
  std::mt19937 random_{20261222};
};

TEST(DriverModel, RandomChangesMatchTheModel) {
  WorkingDirectory dir;
  People p("model.dat");
  createAndOpen(p);
  Workload work(p);
  constexpr int kBatches = 24, kBatchSize = 1000;
  for (int batch = 0; batch < kBatches; ++batch) {
    Stream(p);  // the batch's changes are flushed together
    for (int i = 0; i < kBatchSize; ++i) {
      work.step();
      // An ASSERT inside step leaves only that method, so the test has to look for the failure
      // itself and stop.
      if (HasFatalFailure()) return;
    }
    Flush(p);
    ASSERT_EQ(error(), 0);
    work.verify();
    if (HasFatalFailure()) return;
  }
  // Makes sure that the workload really produced a large table, since the checks would also pass
  // on a small one.
  EXPECT_GT(work.model.rows.size(), 1000u);
  Close(p);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(zdb::checkZdbFile(dir.file("model.dat")), std::vector<std::string>{});

  // Repeats the whole comparison on a newly opened table, so that it rests on what was written to
  // disk.
  Open(p, 0x22);
  ASSERT_EQ(error(), 0);
  work.verify();
  Close(p);
  EXPECT_EQ(zdb::checkZdbFile(dir.file("model.dat")), std::vector<std::string>{});
#ifdef ZDB_LEFTOVER_DIR
  std::filesystem::create_directories(ZDB_LEFTOVER_DIR);
  std::filesystem::copy_file(dir.file("model.dat"), std::string(ZDB_LEFTOVER_DIR) + "/model.dat",
                             std::filesystem::copy_options::overwrite_existing);
#endif
}

}  // namespace
}  // namespace zdbtest
