// The program's five data files created, filled, walked and reopened through
// the statements, the names file's OEM storage of text, and a watched change
// of its fields outside the key after another program changed the row.
#include <cstring>
#include <filesystem>

#include "data/file_list.h"
#include "tests/zdb/driver_fixture.h"
#include "tests/zdb/other_program.h"
#include "zdb/btree.h"
#include "zdb/error_codes.h"
#include "zdb/record_kinds.h"
#include "zdb/table_check.h"
#include "zdb/zdb_file.h"

namespace zdbtest {
namespace {

// Rows added to each data file; the reopening pass expects the same count from Records.
constexpr int kRows = 120;

// Row n depends on n alone, so a test can build it again later and compare whole records. Fields
// of types other than the two handled here keep what clearRecord left in them.
void fillRow(data::DataFile& file, int n) {
  data::clearRecord(file);
  for (const zdb::FieldDescriptor& field : file.fields) {
    std::uint8_t* at = file.record.data() + field.offset;
    if (field.type == zdb::kLong) {
      // Numbers repeat every 17 rows, so the 120 rows share 17 values: 70000 comes from rows 0, 17
      // and so on to 119, eight times, and each other value seven times.
      const std::int32_t value = 70000 + n % 17;
      std::memcpy(at, &value, 4);
    } else if (field.type == zdb::kString) {
      // Row 0 gives R0y and row 119 gives R119x. A field shorter than the text takes its
      // beginning, so a two-byte field holds R1 for row 1 and for row 10 alike. No terminating
      // zero is copied.
      const std::string text = "R" + std::to_string(n) + (n % 3 ? "x" : "y");
      std::memcpy(at, text.data(), std::min<std::size_t>(field.size, text.size()));
    }
  }
  for (zdb::MemoDeclaration& memo : file.memos) {
    // The buffer is shared by successive rows: without the blanks, row 0 written after row 119
    // would read "memo of row 019".
    std::memset(memo.buffer.data(), ' ', memo.buffer.size());
    const std::string text = "memo of row " + std::to_string(n);
    std::memcpy(memo.buffer.data(), text.data(), std::min(text.size(), memo.buffer.size()));
  }
}

TEST(DataFiles, CreatedFilledAndReopened) {
  WorkingDirectory dir;
  for (data::DataFile* file : data::kDataFiles) {
    SCOPED_TRACE(file->label);
    Create(*file);
    ASSERT_EQ(error(), 0);
    Open(*file, 0x42);
    ASSERT_EQ(error(), 0);
    for (int n = 0; n < kRows; ++n) {
      fillRow(*file, n);
      Add(*file);
      ASSERT_EQ(error(), 0) << n;
    }
    for (const zdb::KeyDeclaration& key : file->keys) {
      int walked = 0;
      SetKey(*file, key);
      // Any error ends this loop, not only the end of the key, so a walk cut short shows up as a
      // count below KeyRecords.
      for (Next(*file); error() == 0; Next(*file)) ++walked;
      EXPECT_EQ(walked, KeyRecords(*file, key)) << key.name;
    }
    Close(*file);
    ASSERT_EQ(error(), 0);
  }
  for (data::DataFile* file : data::kDataFiles) {
    SCOPED_TRACE(file->label);
    Open(*file, 0x22);
    ASSERT_EQ(error(), 0);
    EXPECT_EQ(Records(*file), kRows);
    SetFile(*file);
    Next(*file);
    ASSERT_EQ(error(), 0);
    // Kept aside because fillRow builds the expected row 0 in the same record buffer.
    const zdb::Bytes first = file->record;
    fillRow(*file, 0);
    EXPECT_EQ(file->record, first);
    for (const zdb::MemoDeclaration& memo : file->memos) {
      const std::string text(memo.buffer.begin(), memo.buffer.end());
      EXPECT_EQ(text.substr(0, 13), std::string("memo of row 0").substr(0, std::min<std::size_t>(13, text.size())));
    }
    Close(*file);
    const std::string path = dir.file(file->fileName);
    EXPECT_EQ(zdb::checkZdbFile(path), std::vector<std::string>{});
#ifdef ZDB_LEFTOVER_DIR
    std::filesystem::create_directories(ZDB_LEFTOVER_DIR);
    // Without overwrite_existing a second run would throw on the copies left by the first.
    std::filesystem::copy_file(path, std::string(ZDB_LEFTOVER_DIR) + "/" + file->fileName,
                               std::filesystem::copy_options::overwrite_existing);
#endif
  }
}

TEST(DataFiles, NamesFileStoresTextInOem) {
  WorkingDirectory dir;
  Create(data::zorb);
  Open(data::zorb, 0x42);
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set("Ren\xE9");  // é in the Windows set
  data::ZOR_COMMENTS.set("caf\xE9");
  Add(data::zorb);
  ASSERT_EQ(error(), 0);
  // Taken while the added row is current; the row's data key is built from it below.
  const std::int32_t row = Position(data::zorb);
  data::ZOR_FIRST_NAME.set("Andr\xE9");  // and a change stores its text in OEM too
  Put(data::zorb);
  ASSERT_EQ(error(), 0);
  Close(data::zorb);
  {
    int openError = 0;
    // Reading the record beneath the driver statements shows the bytes as stored, before any
    // conversion back to the Windows set.
    auto file = zdb::openZdbFile(dir.file("zorb.dat"), zdb::OpenMode::fromDosMode(0x40), openError);
    ASSERT_NE(file, nullptr);
    const auto stored = zdb::findRecord(*file, zdb::dataKey(1, static_cast<std::uint32_t>(row)));
    ASSERT_TRUE(stored.has_value());
    // The accented letter is the fourth character of the last name, which starts the record; in
    // the first name it is the fifth, hence the offset plus 4.
    EXPECT_EQ(stored->data()[3], 0x82);  // é in the OEM set
    EXPECT_EQ(stored->data()[data::ZOR_FIRST_NAME.offset + 4], 0x82);
    zdb::closeZdbFile(std::move(file));
  }
  Open(data::zorb, 0x40);
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set("REN\xC9");  // the case-insensitive key finds it by upper case
  GetByKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  ASSERT_EQ(error(), 0);
  EXPECT_EQ(data::ZOR_LAST_NAME.get().substr(0, 4), "Ren\xE9");
  EXPECT_EQ(data::ZOR_FIRST_NAME.get().substr(0, 5), "Andr\xE9");
  EXPECT_EQ(data::ZOR_COMMENTS.get().substr(0, 4), "caf\xE9");
  Close(data::zorb);
}

// A change that leaves the key as it is still compares the row with the one
// read: the other program's change stays, the watched change is refused.
TEST(DataFiles, AWatchedChangeOutsideTheKeySeesAnotherProgramsChange) {
  WorkingDirectory dir;
  Create(data::zorb);
  Open(data::zorb, 0x42);
  data::clearRecord(data::zorb);
  data::ZOR_LAST_NAME.set("Smith");
  data::ZOR_CITY.set("Here");
  Add(data::zorb);
  ASSERT_EQ(error(), 0);
  Close(data::zorb);
  OtherProgram other([](OtherProgram& self) {
    if (self.receive() != 'g') return 1;
    Open(data::zorb, 0x42);
    data::ZOR_LAST_NAME.set("Smith");
    GetByKey(data::zorb, data::ZOR_KEY_LAST_NAME);
    data::ZOR_CITY.set("There");
    Put(data::zorb);
    // Saved before Close, which sets error() itself; the parent checks it as the exit code.
    const int result = error();
    Close(data::zorb);
    self.send('d');
    return result;
  });
  Open(data::zorb, 0x42);
  data::ZOR_LAST_NAME.set("Smith");
  // Must come before the read whose row the later Put compares.
  Watch(data::zorb);
  GetByKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  ASSERT_EQ(error(), 0);
  // Sent only once the watched row has been read, so the other change falls between this read and
  // the Put.
  other.send('g');
  ASSERT_EQ(other.receive(), 'd');
  EXPECT_EQ(other.exitCode(), 0);
  data::ZOR_TELEPHONE.set("555-0100");
  Put(data::zorb);
  EXPECT_EQ(error(), zdb::kRecordChangedByAnotherStation);
  data::ZOR_LAST_NAME.set("Smith");
  // The fresh read replaces the refused telephone number still in the buffer, so the blanks below
  // come from the file.
  GetByKey(data::zorb, data::ZOR_KEY_LAST_NAME);
  EXPECT_EQ(data::ZOR_CITY.get().substr(0, 5), "There");
  EXPECT_EQ(data::ZOR_TELEPHONE.get().substr(0, 3), "   ");
  Close(data::zorb);
}

}  // namespace
}  // namespace zdbtest
