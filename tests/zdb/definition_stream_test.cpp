/*
 * Pins down the byte form of a table definition from several sides: exact bytes, reading back,
 * refusal of damaged input, comparison with a declaration, and cutting into records. Most tests
 * build a Declared, turn it into a schema with schemaOf, and pass that through definitionOf and
 * writeDefinitionStream. The resulting stream is then read back, altered byte by byte, or compared
 * with a second schema. The block test needs no schema and works on made-up bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/record_kinds.h"

namespace {

using namespace zdb;

struct Declared {
  std::function<void(RecordDescriptorBuilder&)> fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:NAME", 20).field(kLong, 20, "T:DATE").decimal(kDecimal, 24, "T:SUM", 7, 2);
  };
  std::uint8_t keyFlags = kKeyDuplicates | kKeyCaseInsensitive;
  // Fields are counted from 1 here but from 0 in the stream, so 2 | kDescending comes out as the
  // bytes 1 0 1 0 at the end of the stream.
  std::vector<std::uint16_t> components{1, 2 | kDescending};
  std::uint16_t memoSize = 100;
};

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. A declaration
// that fails to build is reported, and the caller goes on with whatever the schema holds.
TableSchema schemaOf(const Declared& declared) {
  RecordDescriptorBuilder b("T:RECORD");
  declared.fields(b);
  FileDeclaration d("t.dat", kMayCreate, 28, b.finish());
  d.addKey("T:BY_NAME", declared.keyFlags, declared.components);
  d.addMemo("T:NOTES", declared.memoSize);
  TableSchema schema;
  EXPECT_EQ(buildTableSchema(d, schema), kOk);
  return schema;
}

TEST(DefinitionStream, WritesTheDocumentedBytes) {
  const Bytes stream = writeDefinitionStream(definitionOf(schemaOf({})));
  // Five 16-bit values, low byte first. 28 0 is the record length given in schemaOf, and 3 0 is
  // the number of fields.
  const Bytes header = {1, 0, 28, 0, 3, 0, 1, 0, 1, 0};
  // std::equal gets no end for its second range, so the stream has to be at least as long as the
  // header before the two are compared.
  ASSERT_GE(stream.size(), header.size());
  EXPECT_TRUE(std::equal(header.begin(), header.end(), stream.begin()));
  // First field: type 18, offset 0, "T:NAME\0", count 1, size 20, overlay 0,
  // number 0, declared length 20, empty picture 00 00.
  const Bytes field = {18, 0, 0, 'T', ':', 'N', 'A', 'M', 'E', 0, 1, 0, 20, 0, 0, 0, 0, 0, 20, 0, 0, 0};
  EXPECT_TRUE(std::equal(field.begin(), field.end(), stream.begin() + 10));
  // The key ends the stream: flags, two components (field 0 ascending, field 1 descending).
  const Bytes keyTail = {0, 1, 5, 2, 0, 0, 0, 0, 0, 1, 0, 1, 0};
  // Comparing backwards from both ends checks the tail without working out where the key starts.
  EXPECT_TRUE(std::equal(keyTail.rbegin(), keyTail.rend(), stream.rbegin()));
}

TEST(DefinitionStream, RoundTripKeepsMissingAndEmptyTextsApart) {
  TableDefinition d = definitionOf(schemaOf({}));
  // One name is missing and the other is present but empty. Both states have to survive the
  // stream, since a reader that merged them would change the definition.
  d.memos[0].externalName = std::nullopt;
  d.keys[0].externalName = std::string();
  const std::optional<TableDefinition> back = readDefinitionStream(writeDefinitionStream(d));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->memos[0].externalName.has_value());
  ASSERT_TRUE(back->keys[0].externalName.has_value());
  EXPECT_EQ(*back->keys[0].externalName, "");
  EXPECT_EQ(back->fields[2].decimalDigits, 7);
  EXPECT_EQ(back->fields[2].decimalPlaces, 2);
  EXPECT_EQ(back->fields[0].name, "T:NAME");
  EXPECT_EQ(writeDefinitionStream(*back), writeDefinitionStream(d));
}

TEST(DefinitionStream, DamagedStreamsAreRejected) {
  const Bytes stream = writeDefinitionStream(definitionOf(schemaOf({})));
  // The cuts leave nothing, part of the ten-byte header, half the stream, and all but the last
  // byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, stream.size() / 2, stream.size() - 1}) {
    EXPECT_FALSE(readDefinitionStream(ByteView(stream).first(cut))) << cut;
    // The declaration is the one the stream was written from, so the cut alone causes the
    // mismatch.
    EXPECT_EQ(compareDefinition(ByteView(stream).first(cut), schemaOf({})), kInvalidRecordDeclaration);
  }
  Bytes longer = stream;
  // A complete definition followed by one more byte is refused too: the reader has to use up the
  // whole stream.
  longer.push_back(0);
  EXPECT_FALSE(readDefinitionStream(longer));
  Bytes badMarker = stream;
  // The header takes bytes 0 to 9 and the first field the next 22, so index 31 is that field's
  // last byte.
  badMarker[31] = 2;  // the first picture's 00 00 becomes 00 02
  EXPECT_FALSE(readDefinitionStream(badMarker));
}

// Whatever a damaged stream holds, reading it either fails or gives back a
// definition that writes the very same bytes.
TEST(DefinitionStream, EveryDamagedByteIsReadSafely) {
  const Bytes stream = writeDefinitionStream(definitionOf(schemaOf({})));
  for (std::size_t at = 0; at < stream.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x12, 0x7F, 0xFF}) {
      Bytes damaged = stream;
      damaged[at] = value;
      // Success is allowed: a changed letter in a name is still a valid stream, and some values
      // equal the byte already there. Writing the result again proves that the reader dropped or
      // normalised nothing.
      if (const auto d = readDefinitionStream(damaged)) {
        EXPECT_EQ(writeDefinitionStream(*d), damaged) << at;
      }
    }
  }
}

TEST(DefinitionStream, ComparisonAcceptsOnlyHarmlessDifferences) {
  const Bytes stored = writeDefinitionStream(definitionOf(schemaOf({})));
  struct Case {
    const char* what;
    Declared declared;
    int result;
  };
  Declared renamed, resizedMemo, changedOffset, changedFlags, changedType, changedDirection, picture, extraField;
  renamed.fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:SURNAME", 20).field(kLong, 20, "T:WHEN").decimal(kDecimal, 24, "T:TOTAL", 7, 2);
  };
  picture.fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:NAME", 20, {}, "@s20").field(kLong, 20, "T:DATE").decimal(kDecimal, 24, "T:SUM", 7, 3);
  };
  resizedMemo.memoSize = 200;
  // The long and the decimal trade places inside the same 28 bytes, so the offsets differ while
  // types and record length stay as they were.
  changedOffset.fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:NAME", 20).field(kLong, 24, "T:DATE").decimal(kDecimal, 20, "T:SUM", 7, 2);
  };
  changedType.fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:NAME", 20).field(kULong, 20, "T:DATE").decimal(kDecimal, 24, "T:SUM", 7, 2);
  };
  // The extra field overlaps the long at offset 20, so the record length stays 28 and the field
  // list is what differs.
  extraField.fields = [](RecordDescriptorBuilder& b) {
    b.text(kString, 0, "T:NAME", 20).field(kLong, 20, "T:DATE").decimal(kDecimal, 24, "T:SUM", 7, 2)
        .field(kShort, 20, "T:LOW");
  };
  changedFlags.keyFlags = kKeyDuplicates;
  changedDirection.components = {1, 2};
  const Case cases[] = {
      {"same", Declared{}, kOk},
      {"fields renamed", renamed, kOk},
      {"picture and decimal places", picture, kOk},
      {"memo size", resizedMemo, kOk},
      {"field offset", changedOffset, kInvalidRecordDeclaration},
      {"field type", changedType, kInvalidRecordDeclaration},
      {"one more field", extraField, kInvalidRecordDeclaration},
      {"key flag", changedFlags, kInvalidRecordDeclaration},
      {"component direction", changedDirection, kInvalidRecordDeclaration},
  };
  for (const Case& c : cases) EXPECT_EQ(compareDefinition(stored, schemaOf(c.declared)), c.result) << c.what;
}

TEST(DefinitionBlocks, CutInto512BytePiecesAndJoinedInAnyOrder) {
  Bytes stream(1300);
  // The values wrap at 256, which the cast to a byte makes explicit.
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<ZdbRecord> blocks = definitionBlocks(4, stream);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].data().size(), 512u);
  EXPECT_EQ(blocks[2].data().size(), 276u);
  // The table number 4 is stored high byte first, while the block number 1 at the end is stored
  // low byte first.
  EXPECT_EQ(Bytes(blocks[1].key().begin(), blocks[1].key().end()), (Bytes{0, 0, 0, 4, 0xFA, 1, 0}));
  // After the reversal the 276-byte piece comes first, so the join has to go by the block numbers
  // in the keys and not by position.
  std::reverse(blocks.begin(), blocks.end());
  EXPECT_EQ(joinDefinitionBlocks(blocks), stream);
  blocks.erase(blocks.begin() + 1);  // block 1 missing
  EXPECT_FALSE(joinDefinitionBlocks(blocks));
}

}  // namespace
