/*
 * Checks how the bytes of a record descriptor become field descriptors, and how those fields
 * decide which bytes of a row are cleared or converted between character sets. Descriptors are
 * built with RecordDescriptorBuilder, some are then damaged by hand, and parseRecordDescriptor
 * reads them against a given record length. The row tests turn the parsed fields into runs with
 * emptyRunsOf or textRunsOf and apply those to a raw buffer. One 38-byte sample record serves all
 * the tests but the last, which lays out its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "zdb/error_codes.h"
#include "zdb/record_descriptor.h"
#include "zdb/row_fields.h"

namespace {

using namespace zdb;

// TST:NAME STRING(10) @0, TST:COUNT LONG @10, TST:PARTS GROUP @14 { TST:CODE
// PSTRING(6) @14, TST:AMOUNTS DECIMAL(5,2) DIM(2,3) @20 }, TST:LOW SHORT @38
// over the first bytes of TST:COUNT.
Bytes sampleDescriptor() {
  // Offsets are given by hand and must agree with the sizes: the group at 14 holds six bytes of
  // text and six decimals of three bytes each, 6 + 18 = 24, which ends the record at 38. The tests
  // below rely on these numbers.
  return RecordDescriptorBuilder("TST:RECORD")
      .text(kString, 0, "TST:NAME", 10)
      .field(kLong, 10, "TST:COUNT")
      .beginGroup(14, "TST:PARTS")
      .text(kPString, 14, "TST:CODE", 6, {}, "@s5")
      .decimal(kDecimal, 20, "TST:AMOUNTS", 5, 2, {2, 3})
      .endGroup()
      .field(kShort, 10, "TST:LOW")
      .finish();
}

TEST(RecordDescriptor, ParsesFieldsInDeclarationOrder) {
  std::vector<FieldDescriptor> fields;
  ASSERT_EQ(parseRecordDescriptor(sampleDescriptor(), 38, fields), kOk);
  ASSERT_EQ(fields.size(), 6u);
  struct Expect {
    std::uint8_t type;
    std::uint16_t offset, size, count;
    bool overlay;
    const char* name;
  };
  // The size covers a whole array and the count is the product of its dimensions: 2 x 3 amounts of
  // three bytes give 18 and 6. TST:LOW is an overlay because bytes 10 and 11 already belong to
  // TST:COUNT.
  const Expect expected[] = {{kString, 0, 10, 1, false, "TST:NAME"},  {kLong, 10, 4, 1, false, "TST:COUNT"},
                             {kGroup, 14, 24, 1, false, "TST:PARTS"}, {kPString, 14, 6, 1, false, "TST:CODE"},
                             {kDecimal, 20, 18, 6, false, "TST:AMOUNTS"}, {kShort, 10, 2, 1, true, "TST:LOW"}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].number, i);
    EXPECT_EQ(fields[i].type, expected[i].type);
    EXPECT_EQ(fields[i].offset, expected[i].offset);
    EXPECT_EQ(fields[i].size, expected[i].size);
    EXPECT_EQ(fields[i].elementCount, expected[i].count);
    EXPECT_EQ(fields[i].overlay, expected[i].overlay);
    EXPECT_EQ(fields[i].name, expected[i].name);
  }
  EXPECT_EQ(fields[3].declaredLength, 6);
  EXPECT_EQ(fields[3].picture, "@s5");
  EXPECT_EQ(fields[4].decimalDigits, 5);
  EXPECT_EQ(fields[4].decimalPlaces, 2);
  EXPECT_EQ(fields[4].dimensions, (std::vector<std::uint16_t>{2, 3}));
}

TEST(RecordDescriptor, DeclarationErrors) {
  auto one = [](auto add) {
    RecordDescriptorBuilder b;
    add(b);
    return b.finish();
  };
  struct Case {
    const char* what;
    Bytes descriptor;
    int error;
  };
  Bytes truncated = sampleDescriptor();
  truncated.resize(truncated.size() - 3);
  Bytes trailing = sampleDescriptor();
  trailing.push_back(0);
  Bytes notAGroup = sampleDescriptor();
  notAGroup[0] = kString;
  Bytes strayCode = one([](auto& b) { b.field(kLong, 0, "X"); });
  strayCode[strayCode.size() - 1] = 0x41;  // in place of the end of the record

  // The record is 40 bytes long for each case. A LONG at 38 would end at 42, and eleven of them
  // from 0 at 44, so both are refused. The 38-byte sample fits, which leaves its edited bytes as
  // the cause of the errors.
  const Case cases[] = {
      {"five dimensions", one([](auto& b) { b.field(kByte, 0, "X", {1, 1, 1, 1, 1}); }), kInvalidRecordDeclaration},
      {"four dimensions", one([](auto& b) { b.field(kByte, 0, "X", {1, 2, 1, 2}); }), kOk},
      {"terminated text over 64000", one([](auto& b) { b.text(kCString, 0, "X", 64001); }), kInvalidRecordDeclaration},
      {"field beyond the record", one([](auto& b) { b.field(kLong, 38, "X"); }), kInvalidRecordDeclaration},
      {"array beyond the record", one([](auto& b) { b.field(kLong, 0, "X", {11}); }), kInvalidRecordDeclaration},
      {"date outside overlaid storage", one([](auto& b) { b.field(kDate, 0, "X"); }), kUnsupportedDataTypeInFile},
      {"date over a long", one([](auto& b) { b.field(kLong, 0, "X").field(kDate, 0, "Y"); }), kOk},
      {"bfloat8 outside overlaid storage", one([](auto& b) { b.field(kBFloat8, 0, "X"); }), kUnsupportedDataTypeInFile},
      {"unknown code 12", one([](auto& b) { b.field(FieldType(12), 0, "X"); }), kUnsupportedDataTypeInFile},
      {"not a field descriptor", strayCode, kInvalidFieldTypeDescriptor},
      {"cut short", truncated, kInvalidFieldTypeDescriptor},
      {"bytes after the record", trailing, kInvalidFieldTypeDescriptor},
      {"does not start with a group", notAGroup, kInvalidFieldTypeDescriptor},
      {"empty", Bytes{}, kInvalidFieldTypeDescriptor},
  };
  for (const Case& c : cases) {
    std::vector<FieldDescriptor> fields;
    EXPECT_EQ(parseRecordDescriptor(c.descriptor, 40, fields), c.error) << c.what;
    // An error may turn up after good fields were read, as with the byte added after the end, and
    // even then no partial list may come back.
    if (c.error != kOk) {
      EXPECT_TRUE(fields.empty()) << c.what;
    }
  }
}

TEST(RecordDescriptor, DamagedDescriptorsNeverGiveFieldsOutsideTheRecord) {
  const Bytes good = sampleDescriptor();
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x06, 0x16, 0x40, 0xFF}) {
      Bytes damaged = good;
      damaged[at] = value;
      std::vector<FieldDescriptor> fields;
      // Damage may go unnoticed, in a name for instance, so a successful parse is acceptable here
      // as long as the fields it gives end within the 38 bytes.
      if (parseRecordDescriptor(damaged, 38, fields) != kOk) continue;
      for (const FieldDescriptor& f : fields) EXPECT_LE(f.offset + f.size, 38) << at;
    }
  }
}

TEST(RowFields, ClearingSetsTextToSpacesAndNumbersToZero) {
  std::vector<FieldDescriptor> fields;
  ASSERT_EQ(parseRecordDescriptor(sampleDescriptor(), 38, fields), kOk);
  Bytes row(38, 0xAA);
  clearRecord(emptyRunsOf(fields), row);
  EXPECT_EQ(std::string(row.begin(), row.begin() + 10), std::string(10, ' '));
  // TST:CODE lies in this range too: counted text is emptied to zero bytes, length byte included,
  // not to spaces like the plain string.
  EXPECT_TRUE(std::all_of(row.begin() + 10, row.end(), [](std::uint8_t b) { return b == 0; }));
  // A row shorter than the record is cleared as far as it goes.
  Bytes shorter(12, 0xAA);
  // Twelve bytes end in the middle of TST:COUNT, so its run has to be cut at the end of the row.
  clearRecord(emptyRunsOf(fields), shorter);
  EXPECT_EQ(shorter, Bytes(row.begin(), row.begin() + 12));
}

TEST(RowFields, OemConversionTouchesTextOnly) {
  std::vector<FieldDescriptor> fields;
  ASSERT_EQ(parseRecordDescriptor(sampleDescriptor(), 38, fields), kOk);
  Bytes row(38, 0);
  const std::string name = "Ren\xE9 \x93Q\x94  ";  // René “Q”
  std::copy(name.begin(), name.end(), row.begin());
  row[10] = 0xE9;          // a LONG byte that happens to look like é
  row[14] = 0x82;          // the count of the PSTRING: never converted
  row[15] = 0xE9;
  Bytes stored = row;
  convertRowToOem(textRunsOf(fields), stored);
  // The curly quotes become straight ones in OEM, so the way back below restores the é but not the
  // quotes.
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 10), "Ren\x82 \"Q\"  ");
  EXPECT_EQ(stored[10], 0xE9);
  EXPECT_EQ(stored[14], 0x82);
  EXPECT_EQ(stored[15], 0x82);
  convertRowToAnsi(textRunsOf(fields), stored);
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 10), "Ren\xE9 \"Q\"  ");
  // 0x82 is the OEM code of é, so a count converted by mistake would have become 0xE9 here.
  EXPECT_EQ(stored[14], 0x82);
  EXPECT_EQ(stored[15], 0xE9);
}

// A row converts as runs of text: neighbouring text fields join, while a
// number, a counted text's length byte and overlaid storage stay out.
TEST(RowFields, TextRunsJoinNeighbouringTextOnly) {
  const Bytes descriptor = RecordDescriptorBuilder("TST:RECORD")
                               .text(kString, 0, "TST:A", 4)
                               .text(kString, 4, "TST:B", 3)
                               .field(kLong, 7, "TST:N")
                               .text(kCString, 11, "TST:C", 5)
                               .text(kPString, 16, "TST:P", 4, {2})
                               .text(kString, 24, "TST:D", 2)
                               .text(kString, 2, "TST:OVER", 3)
                               .finish();
  std::vector<FieldDescriptor> fields;
  ASSERT_EQ(parseRecordDescriptor(descriptor, 26, fields), kOk);
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (const TextRun& run : textRunsOf(fields)) runs.emplace_back(run.offset, run.length);
  // A and B join into bytes 0 to 6. The two elements of TST:P have their length bytes at 16 and
  // 20; the second one's text, 21 to 23, runs on into TST:D and gives {21, 5}. TST:OVER adds no
  // run, as its bytes 2 to 4 are already covered and would otherwise be converted twice.
  const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 7}, {11, 5}, {17, 3}, {21, 5}};
  EXPECT_EQ(runs, expected);
}

}  // namespace
