/*
 * Checks the keys and data of record kinds whose keys sort together: what the builders write, what
 * the parsers read back or refuse, and how kindOf tells a kind from the key alone. Keys that
 * belong to a table open with its four-byte number, most significant byte first, then a byte for
 * the kind or the key number. Plain byte comparison therefore keeps a table's records together, in
 * order of kind. Table names and the transaction mark open with 0xFE and 0xFF and so sort after
 * the tables.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "zdb/internal_error.h"
#include "zdb/key_value.h"
#include "zdb/record_kinds.h"

namespace {

using namespace zdb;

Bytes keyOf(const ZdbRecord& r) { return Bytes(r.key().begin(), r.key().end()); }

TEST(Identifiers, AreFourBytesMostSignificantFirst) {
  EXPECT_EQ(idBytes(1), (ZdbId{0, 0, 0, 1}));
  EXPECT_EQ(idBytes(0x01020304), (ZdbId{1, 2, 3, 4}));
  const ZdbId id = idBytes(0xFDFFFFFF);
  EXPECT_EQ(idNumber(id), 0xFDFFFFFFu);
}

TEST(Identifiers, NextCarriesTowardsTheFirstByteAndStopsBelow0xFE) {
  EXPECT_EQ(nextId(ZdbId{0, 0, 0, 0}), (ZdbId{0, 0, 0, 1}));
  EXPECT_EQ(nextId(ZdbId{0, 0, 1, 0xFF}), (ZdbId{0, 0, 2, 0}));
  EXPECT_EQ(nextId(ZdbId{0, 0xFF, 0xFF, 0xFF}), (ZdbId{1, 0, 0, 0}));
  EXPECT_EQ(nextId(ZdbId{0xFD, 0xFF, 0xFF, 0xFE}), (ZdbId{0xFD, 0xFF, 0xFF, 0xFF}));
  try {
    // The largest id has no successor, because 0xFE as a first byte opens the keys of table names.
    nextId(ZdbId{0xFD, 0xFF, 0xFF, 0xFF});
    ADD_FAILURE() << "no internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(e.check(), 1158);
  }
}

TEST(RecordKinds, KeysHaveTheirLayouts) {
  EXPECT_EQ(keyOf(dataRecord(1, 2, Bytes{9, 9})), (Bytes{0, 0, 0, 1, 0xF3, 0, 0, 0, 2}));
  EXPECT_EQ(dataRecord(1, 2, Bytes{9, 9}).data().size(), 2u);
  EXPECT_EQ(keyOf(statisticsRecord(1, kDataKind, {3, 0})), (Bytes{0, 0, 0, 1, 0xF6, 0xF3}));
  EXPECT_EQ(keyOf(definitionBlockRecord(1, 2, {})), (Bytes{0, 0, 0, 1, 0xFA, 2, 0}));
  // Ids keep their high byte first, so record 0x0203 is written 0, 0, 2, 3; the memo number 1
  // follows, and the offset 256 ends the key as 0, 1.
  EXPECT_EQ(keyOf(memoChunkRecord({1, 0x0203, 1, 256}, {})), (Bytes{0, 0, 0, 1, 0xFC, 0, 0, 2, 3, 1, 0, 1}));
  // The table number is not part of this key; tableNumberOf gets it from the record's data.
  EXPECT_EQ(keyOf(tableNameRecord("UNNAMED", 1)), (Bytes{0xFE, 'U', 'N', 'N', 'A', 'M', 'E', 'D'}));
  EXPECT_EQ(keyOf(transactionMarkRecord({7, "c:\\zdb.tcf"})), Bytes{0xFF});
  EXPECT_EQ(emptyRecord().totalLength(), 0u);
}

TEST(RecordKinds, TableNamesComeFromTheDeclaredFileName) {
  EXPECT_EQ(tableNameOf("zorb.dat"), "UNNAMED");
  EXPECT_EQ(tableNameOf("all.zdb\\!Names"), "Names");
  // Nothing after the separator gives an empty name; the default is for file names without a
  // separator.
  EXPECT_EQ(tableNameOf("all.zdb\\!"), "");
}

TEST(RecordKinds, ParsersReadBackWhatBuildersWrote) {
  EXPECT_EQ(tableNumberOf(tableNameRecord("Names", 0x01020304)), 0x01020304u);
  const auto stats = readStatistics(statisticsRecord(3, 0, {0x01020304, 77}));
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->count, 0x01020304u);
  EXPECT_EQ(stats->rebuildMark, 77u);
  EXPECT_EQ(statisticsRecord(3, 0, {1, 2}).data()[0], 1);  // little-endian
  const auto mark = readTransactionMark(transactionMarkRecord({0x0A0B0C0D, "c:\\zdb.tcf"}));
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->transaction, 0x0A0B0C0Du);
  EXPECT_EQ(mark->controlFile, "c:\\zdb.tcf");
  const auto chunk = readMemoChunkKey(memoChunkRecord({9, 12, 1, 512}, Bytes(10, 'x')));
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->table, 9u);
  EXPECT_EQ(chunk->recordNumber, 12u);
  EXPECT_EQ(chunk->memo, 1);
  EXPECT_EQ(chunk->offset, 512);
  // 300 does not fit in one byte, so both bytes of the block number must be read.
  EXPECT_EQ(definitionBlockNumber(definitionBlockRecord(9, 300, Bytes(5))), 300);
  // Records of the wrong kind or with damaged data are not taken for others.
  EXPECT_FALSE(tableNumberOf(dataRecord(1, 2, Bytes(4))));
  EXPECT_FALSE(readStatistics(dataRecord(1, 2, Bytes(8))));
  EXPECT_FALSE(readTransactionMark(ZdbRecord{Bytes{0xFF, 1, 2}, 1}));
  // This key and the next are well formed; the records are refused for their data, 513 and 257
  // bytes long.
  EXPECT_FALSE(definitionBlockNumber(definitionBlockRecord(1, 0, Bytes(513))));
  EXPECT_FALSE(readMemoChunkKey(memoChunkRecord({1, 1, 0, 0}, Bytes(257))));
}

TEST(RecordKinds, RebuildMarksOnlyGoDown) {
  EXPECT_EQ(lowerRebuildMark(0, 9), 9u);  // 0 means complete, never the lower one
  EXPECT_EQ(lowerRebuildMark(5, 9), 5u);
  EXPECT_EQ(lowerRebuildMark(9, 5), 5u);
  // Compared byte by byte with the low byte first, 00 01 would come before FF 00 and the higher
  // mark would win.
  EXPECT_EQ(lowerRebuildMark(0x00000100, 0x000000FF), 0xFFu);  // plain numbers
}

TEST(RecordKinds, KindsAreRecognisedFromKeys) {
  EXPECT_EQ(kindOf(emptyRecord().key()), RecordKind::kEmpty);
  EXPECT_EQ(kindOf(tableNameKey("X")), RecordKind::kTableName);
  EXPECT_EQ(kindOf(Bytes{0xFF}), RecordKind::kTransactionMark);
  EXPECT_EQ(kindOf(dataKey(1, 2)), RecordKind::kData);
  EXPECT_EQ(kindOf(statisticsKey(1, 0)), RecordKind::kStatistics);
  EXPECT_EQ(kindOf(definitionBlockKey(1, 0)), RecordKind::kDefinition);
  EXPECT_EQ(kindOf(memoChunkKey({1, 2, 0, 0})), RecordKind::kMemo);
  EXPECT_EQ(kindOf(Bytes{0, 0, 0, 1, 0, 0x80, 0, 0, 0, 2}), RecordKind::kKeyEntry);
  EXPECT_EQ(kindOf(Bytes{0, 0, 0, 1, 3, 0x80}), RecordKind::kKeyEntry);  // unique: record number in the data
  // A data key needs four bytes of record number; this one has two.
  EXPECT_EQ(kindOf(Bytes{0, 0, 0, 1, 0xF3, 0, 2}), RecordKind::kDamaged);
  EXPECT_EQ(kindOf(Bytes{0, 0, 1}), RecordKind::kDamaged);
  EXPECT_EQ(kindOf(Bytes{0, 0, 0, 1, 0xF9}), RecordKind::kDamaged);
}

TEST(RecordKinds, SortOrderKeepsTablesTogetherOrderedByKind) {
  KeyDescriptor key0, key1;
  key1.number = 1;
  key0.flags = key1.flags = kKeyDuplicates;
  key0.components = key1.components = {KeyComponent{0, kLong, 0, 4, false}};
  // Its entry in key 0 has a large value and a large record number, yet must sort before the entry
  // of key 1 with value 0, because the key number is compared first.
  const Bytes row = {0xFF, 0xFF, 0xFF, 0x7F};  // the largest LONG
  const auto keyBytes = [](const auto& key) { return Bytes(key.begin(), key.end()); };
  // Expected order, ascending; record numbers deliberately large in table 5.
  const std::vector<Bytes> ordered = {
      keyOf(emptyRecord()),
      keyOf(makeEntry(key0, 5, row, 0xFD000000)),
      keyOf(makeEntry(key1, 5, Bytes(4, 0), 2)),
      keyBytes(dataKey(5, 3)),
      keyBytes(dataKey(5, 0xFD000000)),
      keyBytes(statisticsKey(5, 0)),
      keyBytes(statisticsKey(5, kDataKind)),
      definitionBlockKey(5, 0),
      definitionBlockKey(5, 1),
      memoChunkKey({5, 3, 1, 512}),
      memoChunkKey({5, 4, 0, 0}),
      memoChunkKey({5, 4, 0, 256}),
      memoChunkKey({5, 4, 1, 0}),
      memoChunkKey({5, 0xFD000000, 0, 0}),
      keyOf(makeEntry(key0, 9, Bytes(4, 0), 1)),
      keyBytes(dataKey(9, 1)),
      memoChunkKey({9, 1, 0, 0}),
      tableNameKey("A"),
      tableNameKey("UNNAMED"),
      Bytes{kTransactionMark},
  };
  // Comparing neighbours is enough, as the order is transitive; the strict comparison also rules
  // out equal keys.
  for (std::size_t i = 1; i < ordered.size(); ++i) EXPECT_LT(ordered[i - 1], ordered[i]) << i;
}

}  // namespace
