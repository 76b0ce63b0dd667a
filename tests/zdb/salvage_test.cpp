// Salvage over a people file damaged in several ways: the copy is a sound
// file that the driver opens, every row it holds is the original row with
// its memo, every key leads to every copied row, and the rows it lacks are
// the ones reported lost.
#include "zdb/salvage.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "tests/zdb/driver_fixture.h"
#include "zdb/internal_error.h"
#include "zdb/page_placement.h"
#include "zdb/table_check.h"
#include "zdb/zdb_file.h"

namespace {

using namespace zdbtest;

// Rows are numbered 1 to 600, and the copied and lost counts of a salvage have to add up to this.
constexpr int kRows = 600;

struct Original {
  std::string name, city, notes;
  std::int32_t score = 0;
};

// Opening with both in and out keeps the rest of the file, where out alone would truncate it. The
// fixed seed gives the same noise on each run, so a failure can be repeated.
void overwrite(const std::string& path, std::uint64_t at, std::size_t count) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::mt19937 noise(11);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(noise());
  file.seekp(static_cast<std::streamoff>(at));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Turns the root's page number into a byte position: pages count in units of 256 bytes after the
// first 512, so page 10 starts at 3072. The file is closed again before the caller damages it.
std::uint64_t rootOffset(const std::string& path) {
  int error = 0;
  auto file = zdb::openZdbFile(path, zdb::OpenMode{zdb::FileAccess::read, zdb::FileSharing::denyNone, false}, error);
  const std::uint64_t offset = static_cast<std::uint64_t>(zdb::fileHeader(*file).rootPage) * 256 + 512;
  zdb::closeZdbFile(std::move(file));
  return offset;
}

// One way to damage the closed file. losesRows decides whether the test demands lost rows or
// demands that none are lost.
struct Damage {
  const char* name;
  std::function<void(const std::string& path)> apply;
  bool losesRows;
};

// GoogleTest finds this by argument lookup and shows the name in place of the struct's raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class Salvage : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    zdb::setRuntimeErrorHandler([](const std::string&, const std::string&) {});
    People people;
    createAndOpen(people);
    Stream(people);  // one flush at the close, not one a row
    for (int i = 1; i <= kRows; ++i) {
      // Row 27, for example, gets city6, score 1 and a memo of 240 times 'b'. Memos run from 0 to
      // 480 characters, so some are empty and some span two pieces of 256. Cities and scores
      // repeat, which gives their keys duplicates.
      Original row{"name" + std::to_string(i), "city" + std::to_string(i % 7),
                   std::string(static_cast<std::size_t>(i % 5) * 120, static_cast<char>('a' + i % 26)), i % 13};
      people.set(i, row.name, row.city, row.score, row.notes);
      Add(people);
      ASSERT_EQ(error(), 0);
      originals[i] = row;
    }
    // The damage has to come after this close, which flushes the streamed rows.
    Close(people);
  }
  void TearDown() override { zdb::setRuntimeErrorHandler(nullptr); }

  WorkingDirectory directory;
  std::map<std::int32_t, Original> originals;
};

TEST_P(Salvage, CopiesEveryReadableRowWithItsMemoAndRebuildsTheKeys) {
  GetParam().apply(directory.file("people.dat"));
  const zdb::SalvageResult result = zdb::salvageZdbFile(directory.file("people.dat"), directory.file("copy.dat"));
  ASSERT_TRUE(result.written) << result.failure;
  EXPECT_TRUE(zdb::checkZdbFile(directory.file("copy.dat")).empty());
  ASSERT_EQ(result.tables.size(), 1u);
  const zdb::SalvagedTable& table = result.tables.front();
  EXPECT_EQ(table.name, "UNNAMED");
  ASSERT_FALSE(table.definitionLost);
  // Holds for each kind of damage: a row that is neither copied nor reported lost fails here.
  EXPECT_EQ(table.rowsCopied + table.rowsLost(), static_cast<std::uint32_t>(kRows));
  if (GetParam().losesRows) {
    EXPECT_GT(table.rowsLost(), 0u);
    EXPECT_GT(result.pagesUnreadable, 0u);
  } else {
    EXPECT_EQ(table.rowsLost(), 0u);
  }

  People copy("copy.dat");
  // Mode 0x42 is read and write access, denying nothing; the Add at the end needs the write
  // access.
  Open(copy, 0x42);
  ASSERT_EQ(error(), 0);
  // Walks the whole copy once in each key's order, so a key that misses rows shows up as a wrong
  // count.
  for (const auto* key : {&copy.byNumber(), &copy.byCity(), &copy.byName(), &copy.byScore()}) {
    SetKey(copy, *key);
    std::uint32_t rows = 0, memosShort = 0;
    for (Next(copy); error() == 0; Next(copy)) {
      ++rows;
      // at() throws for a number that was never added, so an invented row fails the test.
      const Original& original = originals.at(copy.number());
      EXPECT_EQ(copy.name(), original.name);
      EXPECT_EQ(copy.city(), original.city);
      EXPECT_EQ(copy.score(), original.score);
      // Each piece of a memo is kept whole or lost, and a lost one reads as spaces.
      const std::string notes = copy.notes();
      bool piecesWholeOrBlank = notes.size() <= original.notes.size();
      // A 360 character memo is compared as pieces of 256 and 104. Comparing over the piece's own
      // length lets a memo that ends early pass here; it still counts as short below.
      for (std::size_t at = 0; piecesWholeOrBlank && at < notes.size(); at += 256) {
        const std::string piece = notes.substr(at, 256);
        piecesWholeOrBlank = piece == original.notes.substr(at, piece.size()) ||
                             piece.find_first_not_of(' ') == std::string::npos;
      }
      EXPECT_TRUE(piecesWholeOrBlank) << "row " << copy.number();
      if (notes != original.notes) ++memosShort;
    }
    EXPECT_EQ(rows, table.rowsCopied) << key->name;
    // A lower bound: at least as many memos must differ as the salvage reported with gaps.
    EXPECT_GE(memosShort, table.memosWithGaps);
    if (!GetParam().losesRows) {
      EXPECT_EQ(memosShort, 0u);
    }
  }
  // The copy takes new rows after the old numbers.
  copy.set(kRows + 1, "new", "c", 1);
  // Number 601 was not in the original, so it cannot clash with a copied row, whatever was lost.
  Add(copy);
  EXPECT_EQ(error(), 0);
  Close(copy);
  EXPECT_TRUE(zdb::checkZdbFile(directory.file("copy.dat")).empty());
}

// SetUp runs anew for each entry, so each damage meets a freshly written file.
INSTANTIATE_TEST_SUITE_P(
    Damages, Salvage,
    ::testing::Values(
        Damage{"Intact", [](const std::string&) {}, false},
        Damage{"PagesHereAndThereOverwrittenWithNoise",
               [](const std::string& path) {
                 const auto size = std::filesystem::file_size(path);
                 // Hits offsets 4096, 12288, 20480 and so on, leaving the start of the file alone.
                 // The bound keeps each write inside the file, so the damage never lengthens it.
                 for (std::uint64_t at = 4096; at + 512 < size; at += 8192) overwrite(path, at, 512);
               },
               true},
        // The root leads to no leaf any more, but every leaf still reads.
        Damage{"IndexPageOverwritten", [](const std::string& path) { overwrite(path, rootOffset(path), 256); }, false},
        Damage{"FileCut", [](const std::string& path) {
                 // Multiplies before dividing, since 3 / 4 alone would be 0 in integers: 100000
                 // bytes become 75000.
                 std::filesystem::resize_file(path, std::filesystem::file_size(path) * 3 / 4);
               },
               true}));

TEST(SalvageRefuses, AnExistingCopyIsNotOverwrittenAndAFileThatIsNoZdbFileGivesNoCopy) {
  WorkingDirectory directory;
  People people;
  createAndOpen(people);
  Close(people);
  // The temporary stream closes at the end of the statement, so the 7 bytes are on file before the
  // salvage looks.
  std::ofstream(directory.file("copy.dat")) << "keep me";
  zdb::SalvageResult result = zdb::salvageZdbFile(directory.file("people.dat"), directory.file("copy.dat"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.failure.find("exists already"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(directory.file("copy.dat")), 7u);

  std::ofstream(directory.file("junk.dat")) << std::string(2000, 'j');
  result = zdb::salvageZdbFile(directory.file("junk.dat"), directory.file("new.dat"));
  EXPECT_FALSE(result.written);
  EXPECT_NE(result.failure.find("cannot be opened"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(directory.file("new.dat")));
}

// The engine's kept damaged files (headers, regions and pages broken in
// many ways): each gives a sound copy or a reason why there is none, and
// none makes the salvage fault or hang.
TEST(SalvageRefuses, EveryKeptDamagedFileGivesASoundCopyOrAReason) {
  WorkingDirectory directory;
  zdb::setRuntimeErrorHandler([](const std::string&, const std::string&) {});
  // Counted so that the test cannot pass on refusals alone, or on an empty input folder.
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZDB_FUZZ_INPUTS)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::string copy = directory.file(entry.path().filename().string() + ".copy");
    const zdb::SalvageResult result = zdb::salvageZdbFile(entry.path().string(), copy);
    if (!result.written) {
      EXPECT_FALSE(result.failure.empty());
      // A refusal must not leave a partial copy behind.
      EXPECT_FALSE(std::filesystem::exists(copy));
      continue;
    }
    ++copies;
    // Comparing with an empty list, not calling empty(), makes a failure print the problems found.
    EXPECT_EQ(zdb::checkZdbFile(copy), std::vector<std::string>{});
  }
  EXPECT_GT(copies, 0);
  // No fixture here resets the handler, so the test does it itself.
  zdb::setRuntimeErrorHandler(nullptr);
}

}  // namespace
