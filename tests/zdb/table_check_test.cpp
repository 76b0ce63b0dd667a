// The table-level check finds each kind of fault planted into a sound table.
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/zdb/driver_fixture.h"
#include "zdb/btree.h"
#include "zdb/flush.h"
#include "zdb/key_value.h"
#include "zdb/record_kinds.h"
#include "zdb/definition_stream.h"
#include "zdb/table_check.h"
#include "zdb/table_dump.h"
#include "zdb/table_records.h"
#include "zdb/table_schema.h"
#include "zdb/zdb_file.h"

namespace zdbtest {
namespace {

using Plant = std::function<void(zdb::ZdbFile&)>;

// Record numbers of the sound table: table 1, rows 2, 3 and 4.
std::vector<std::string> findingsAfter(const Plant& plant) {
  // The driver builds a sound table in a fresh directory, and the plant then goes in through the
  // engine, below the driver that would have kept entries and counts in step. Rows are numbered
  // one past their place: row "n2" is record 3.
  WorkingDirectory dir;
  People p;
  createAndOpen(p);
  for (int i = 1; i <= 3; ++i) {
    p.set(i, "n" + std::to_string(i), "c", i, "notes");
    Add(p);
  }
  Close(p);
  // The table must pass the check before anything is planted, so that a later finding can only
  // come from the plant.
  EXPECT_EQ(zdb::checkZdbFile(dir.file("people.dat")), std::vector<std::string>{});
  int error = 0;
  auto file = zdb::openZdbFile(dir.file("people.dat"), zdb::OpenMode::fromDosMode(0x42), error);
  EXPECT_NE(file, nullptr);
  // An ASSERT cannot be used in a function that returns a value. The empty list returned here
  // makes the caller's expectation fail as well.
  if (!file) return {};
  plant(*file);
  // The planted records have to reach the file before it is closed, as the check below opens it
  // again by path.
  EXPECT_EQ(zdb::flush(*file), 0);
  zdb::closeZdbFile(std::move(file));
  return zdb::checkZdbFile(dir.file("people.dat"));
}

// Sets the same values as the rows added in findingsAfter, so rowOf(2, "n2") with record number 3
// gives the very entry that the driver stored for that row.
zdb::Bytes rowOf(std::int32_t number, const std::string& name) {
  People p;
  p.set(number, name, "c", number);
  return p.record;
}

TEST(TableCheck, FindsPlantedFaults) {
  // The plants capture this schema by reference to build entries for its keys, so it must be
  // filled before the loop runs them.
  People schemaOwner;
  zdb::TableSchema schema;
  ASSERT_EQ(zdb::buildTableSchema(schemaOwner, schema), 0);
  const struct {
    const char* what;
    Plant plant;
  } cases[] = {
      {"a missing entry",
       [&](zdb::ZdbFile& f) { zdb::removeRecord(f, zdb::makeEntry(schema.keys[0], 1, rowOf(2, "n2"), 3).key()); }},
      {"a stray entry",
       [&](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::makeEntry(schema.keys[2], 1, rowOf(9, "zz"), 3)); }},
      {"a wrong row count", [](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::statisticsRecord(1, zdb::kDataKind, {7, 0})); }},
      {"a row without entries",
       [&](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::dataRecord(1, 40, rowOf(40, "n40"))); }},
      {"a memo chunk of no row",
       [](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::memoChunkRecord({1, 77, 0, 0}, zdb::Bytes{'x'})); }},
      {"an unreadable definition",
       [](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::definitionBlockRecord(1, 0, zdb::Bytes{1})); }},
      {"records of an unnamed table", [](zdb::ZdbFile& f) { zdb::insertRecord(f, zdb::dataRecord(50, 51, zdb::Bytes(4))); }},
  };
  // Each plant gets a new table, so one fault cannot hide behind the findings of another.
  for (const auto& c : cases) EXPECT_FALSE(findingsAfter(c.plant).empty()) << c.what;
}

// The stored definition of table 1 rewritten after `change`.
void replaceDefinition(zdb::ZdbFile& file, const std::function<void(zdb::TableDefinition&)>& change) {
  // The change is made to the decoded definition, which is then encoded again: the numbers in it
  // are wrong, not the encoding around them.
  auto definition = zdb::readDefinitionStream(*zdb::readDefinition(file, 1));
  ASSERT_TRUE(definition);
  change(*definition);
  for (std::uint16_t block = 0; block < 8; ++block) {
    // A block record made without data holds its key alone, which is what the search and the
    // removal take. Block numbers not in use are passed over.
    const zdb::Bytes key = zdb::definitionBlockRecord(1, block, {}).bytes;
    if (zdb::findRecord(file, key)) zdb::removeRecord(file, key);
  }
  // The old blocks are gone by now, so a shorter new stream leaves no tail of the old one behind
  // it.
  for (const zdb::ZdbRecord& block : zdb::definitionBlocks(1, zdb::writeDefinitionStream(*definition))) {
    zdb::insertRecord(file, block);
  }
}

// A definition that names fields it does not have is a finding of the check
// and an error of the dump and of every open, never a read past the fields.
TEST(TableCheck, DefinitionNamingMissingFields) {
  const struct {
    const char* what;
    std::function<void(zdb::TableDefinition&)> change;
  } cases[] = {
      {"a field numbered past the fields", [](zdb::TableDefinition& d) { d.fields[0].number = 200; }},
      {"two fields with one number", [](zdb::TableDefinition& d) { d.fields[1].number = 0; }},
      {"a key component past the fields", [](zdb::TableDefinition& d) { d.keys[0].components[0].field = 77; }},
  };
  for (const auto& c : cases) {
    WorkingDirectory dir;
    People p;
    createAndOpen(p);
    p.set(1, "n1", "c", 1);
    Add(p);
    Close(p);
    int openError = 0;
    auto file = zdb::openZdbFile(dir.file("people.dat"), zdb::OpenMode::fromDosMode(0x42), openError);
    ASSERT_NE(file, nullptr);
    replaceDefinition(*file, c.change);
    ASSERT_EQ(zdb::flush(*file), 0);
    zdb::closeZdbFile(std::move(file));

    EXPECT_FALSE(zdb::checkZdbFile(dir.file("people.dat")).empty()) << c.what;
    std::ostringstream dump;
    // The dump both returns an error and writes the reason to its output, so each is checked.
    EXPECT_NE(zdb::dumpZdbFile(dir.file("people.dat"), dump), 0) << c.what;
    EXPECT_NE(dump.str().find("the definition cannot be read"), std::string::npos) << c.what;
    // A new object opens the table, with nothing kept from the one that created it.
    People again;
    Open(again, 0x42);
    EXPECT_EQ(error(), 47) << c.what;
  }
}

TEST(TableCheck, EmptyFileIsReportedAsSuch) {
  WorkingDirectory dir;
  { std::ofstream touch(dir.file("empty.dat")); }
  // Compared with the whole list: an empty file gives this one finding and no others after it.
  EXPECT_EQ(zdb::checkZdbFile(dir.file("empty.dat")), std::vector<std::string>{"the file is empty (0 bytes)"});
  std::ostringstream dump;
  EXPECT_NE(zdb::dumpZdbFile(dir.file("empty.dat"), dump), 0);
  EXPECT_NE(dump.str().find("the file is empty (0 bytes)"), std::string::npos);
}

}  // namespace
}  // namespace zdbtest
