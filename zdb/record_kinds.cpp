/*
 * Builds and decodes the records of the file's B-tree, whose kind is told from the key's bytes
 * alone. Most keys start with the table number and a kind byte, so a table's records lie together;
 * table names and the transaction mark have a first byte of their own, which nextId keeps new
 * numbers out of. The readers test the record's kind through kindOf before they decode its fields
 * and return nullopt for a mismatch, except the two that take bare data or a key entry. Table and
 * record numbers are stored high byte first, other numbers low byte first.
 */
#include "zdb/record_kinds.h"

#include <algorithm>

#include "zdb/internal_error.h"

namespace zdb {

namespace {

void putId(Bytes& out, std::uint32_t number) {
  const ZdbId id = idBytes(number);
  out.insert(out.end(), id.begin(), id.end());
}

void putU16Le(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32Le(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint16_t u16Le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32Le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The first bytes of a table record's key, with room for the whole record
// (keys are built for every statement: one allocation each).
Bytes tableKey(std::uint32_t table, std::uint8_t kind, std::size_t recordLength) {
  Bytes key;
  key.reserve(recordLength);
  putId(key, table);
  key.push_back(kind);
  return key;
}

// Into the buffer the record has: a record made for every add reuses one.
void fillRecord(ZdbRecord& record, ByteView key, ByteView data) {
  // The old contents are overwritten first, so key and data must not point into record.bytes.
  record.bytes.assign(key.begin(), key.end());
  record.bytes.insert(record.bytes.end(), data.begin(), data.end());
  record.keyLength = static_cast<std::uint16_t>(key.size());
}

ZdbRecord makeRecord(Bytes key, ByteView data) {
  ZdbRecord record;
  // Taken while key holds only the key: the move below empties it, and the data then joins the
  // same buffer.
  record.keyLength = static_cast<std::uint16_t>(key.size());
  // Does nothing when the key was built with room for the whole record, which saves a second
  // allocation.
  key.reserve(key.size() + data.size());
  record.bytes = std::move(key);
  record.bytes.insert(record.bytes.end(), data.begin(), data.end());
  return record;
}

}  // namespace

// High byte first makes byte order the same as number order: 255 is 00 00 00 FF and sorts before
// 256, 00 00 01 00.
ZdbId idBytes(std::uint32_t number) {
  return ZdbId{static_cast<std::uint8_t>(number >> 24), static_cast<std::uint8_t>(number >> 16),
               static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)};
}

// Reads the first four bytes and ignores the rest, so a whole key may be passed for its table
// number. The caller makes sure that four are there.
std::uint32_t idNumber(ByteView b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

ZdbId nextId(const ZdbId& last) {
  ZdbId next = last;
  for (std::size_t i = kIdLength; i-- > 0;) {
    // A byte that wraps to 0 carries into the one before it: 00 00 00 FF becomes 00 00 01 00. The
    // first byte that does not wrap ends the carry.
    if (++next[i] != 0) break;
  }
  // Keys from 0xFE on belong to the table names and the transaction mark.
  if (next[0] >= kTableNameMark) failCheck(1158);
  return next;
}

// The two marks are tested before the length, because a table name's key may be shorter than a
// table number and kind byte.
RecordKind kindOf(ByteView key) {
  if (key.empty()) return RecordKind::kEmpty;
  if (key[0] == kTableNameMark) return RecordKind::kTableName;
  if (key[0] == kTransactionMark) return key.size() == 1 ? RecordKind::kTransactionMark : RecordKind::kDamaged;
  if (key.size() < kIdLength + 1) return RecordKind::kDamaged;
  const std::uint8_t kind = key[kIdLength];
  if (kind < kDataKind) return RecordKind::kKeyEntry;  // a unique key's record number is in its data
  switch (kind) {
    // The lengths are the sums of the key's parts: 4 + 1 + 4 for data, 4 + 1 + 1 for statistics, 4
    // + 1 + 2 for a definition block, and 4 + 1 + 4 + 1 + 2 for a memo chunk.
    case kDataKind: return key.size() == 9 ? RecordKind::kData : RecordKind::kDamaged;
    case kStatisticsKind: return key.size() == 6 ? RecordKind::kStatistics : RecordKind::kDamaged;
    case kDefinitionKind: return key.size() == 7 ? RecordKind::kDefinition : RecordKind::kDamaged;
    case kMemoKind: return key.size() == 12 ? RecordKind::kMemo : RecordKind::kDamaged;
    default: return RecordKind::kDamaged;
  }
}

ZdbRecord emptyRecord() { return ZdbRecord{}; }

std::string_view tableNameOf(std::string_view declaredFileName) {
  // The first mark counts: "SALES\!ORDERS" gives "ORDERS", and a name that ends in the mark gives
  // an empty one. The result points into the caller's text, which must stay alive while it is
  // used.
  const std::size_t mark = declaredFileName.find("\\!");
  if (mark == std::string_view::npos) return "UNNAMED";
  return declaredFileName.substr(mark + 2);
}

Bytes tableNameKey(std::string_view name) {
  // Every byte starts as the mark and the name then overwrites all but the first.
  Bytes key(1 + name.size(), kTableNameMark);
  std::copy(name.begin(), name.end(), key.begin() + 1);
  return key;
}

ZdbRecord tableNameRecord(std::string_view name, std::uint32_t table) {
  const ZdbId id = idBytes(table);
  return makeRecord(tableNameKey(name), id);
}

std::optional<std::uint32_t> tableNumberOf(const ZdbRecord& record) {
  if (kindOf(record.key()) != RecordKind::kTableName || record.data().size() != kIdLength) return std::nullopt;
  return idNumber(record.data());
}

ZdbRecord transactionMarkRecord(const TransactionMark& mark) {
  Bytes data;
  putU32Le(data, mark.transaction);
  data.insert(data.end(), mark.controlFile.begin(), mark.controlFile.end());
  // The closing zero is part of the format: readTransactionMark refuses data without it.
  data.push_back(0);
  return makeRecord(Bytes{kTransactionMark}, data);
}

std::optional<TransactionMark> readTransactionMark(const ZdbRecord& record) {
  const ByteView data = record.data();
  // Five bytes are the least possible, the transaction number and the closing zero around an empty
  // name.
  if (kindOf(record.key()) != RecordKind::kTransactionMark || data.size() < 5 || data.back() != 0) return std::nullopt;
  TransactionMark mark;
  mark.transaction = u32Le(data.data());
  // Leaves out the four number bytes and the closing zero, so 12 bytes of data hold a name of 7.
  const auto name = data.subspan(4, data.size() - 5);
  // A zero inside the name would end it early for a reader that stops there, so such a mark is
  // refused.
  if (std::find(name.begin(), name.end(), 0) != name.end()) return std::nullopt;
  mark.controlFile.assign(name.begin(), name.end());
  return mark;
}

std::optional<std::uint32_t> entryRecordNumber(const ZdbRecord& entry) {
  // Key and data lie one after the other in bytes, so the last four are the record number whether
  // it ends the key or, for a unique key, forms the data. The least length is table number, key
  // number and record number. The record's kind is not tested here.
  if (entry.bytes.size() < kIdLength + 1 + kIdLength) return std::nullopt;
  return idNumber(ByteView(entry.bytes).last(kIdLength));
}

namespace {

Bytes statisticsKeyWithRoom(std::uint32_t table, std::uint8_t keyNumberOrData, std::size_t recordLength) {
  Bytes key = tableKey(table, kStatisticsKind, recordLength);
  key.push_back(keyNumberOrData);
  return key;
}

Bytes definitionBlockKeyWithRoom(std::uint32_t table, std::uint16_t block, std::size_t recordLength) {
  Bytes key = tableKey(table, kDefinitionKind, recordLength);
  // Low byte first, so key order is not block order: block 256 (00 01) sorts before block 1 (01
  // 00).
  putU16Le(key, block);
  return key;
}

Bytes memoChunkKeyWithRoom(const MemoChunkKey& chunk, std::size_t recordLength) {
  Bytes key = tableKey(chunk.table, kMemoKind, recordLength);
  putId(key, chunk.recordNumber);
  key.push_back(chunk.memo);
  putU16Le(key, chunk.offset);
  return key;
}

// kindOf tests these lengths as plain numbers, so a changed key layout has to be changed there as
// well.
constexpr std::size_t kStatisticsKeyLength = std::tuple_size_v<StatisticsKey>,
                      kDefinitionKeyLength = 7, kMemoKeyLength = 12;

}  // namespace

DataKey dataKey(std::uint32_t table, std::uint32_t recordNumber) {
  const ZdbId t = idBytes(table), r = idBytes(recordNumber);
  return DataKey{t[0], t[1], t[2], t[3], kDataKind, r[0], r[1], r[2], r[3]};
}

ZdbRecord dataRecord(std::uint32_t table, std::uint32_t recordNumber, ByteView row) {
  ZdbRecord record;
  fillDataRecord(record, table, recordNumber, row);
  return record;
}

void fillDataRecord(ZdbRecord& record, std::uint32_t table, std::uint32_t recordNumber, ByteView row) {
  fillRecord(record, dataKey(table, recordNumber), row);
}

std::uint32_t lowerRebuildMark(std::uint32_t mark, std::uint32_t recordNumber) {
  // 0 means that no mark is set yet. From 0, records 7, 9 and 3 in turn give 7, 7 and 3.
  return mark == 0 || recordNumber < mark ? recordNumber : mark;
}

StatisticsKey statisticsKey(std::uint32_t table, std::uint8_t keyNumberOrData) {
  const ZdbId id = idBytes(table);
  return StatisticsKey{id[0], id[1], id[2], id[3], kStatisticsKind, keyNumberOrData};
}

ZdbRecord statisticsRecord(std::uint32_t table, std::uint8_t keyNumberOrData, const Statistics& statistics) {
  Bytes record = statisticsKeyWithRoom(table, keyNumberOrData, kStatisticsKeyLength + 8);
  putU32Le(record, statistics.count);
  putU32Le(record, statistics.rebuildMark);
  // The buffer holds key and data by now, so the key length comes from the constant and not from
  // its size.
  return ZdbRecord{std::move(record), kStatisticsKeyLength};
}

std::optional<Statistics> readStatistics(const ZdbRecord& record) {
  if (kindOf(record.key()) != RecordKind::kStatistics) return std::nullopt;
  return statisticsOfData(record.data());
}

std::optional<Statistics> statisticsOfData(ByteView data) {
  // Exactly two 32-bit numbers, the count and then the rebuild mark; shorter or longer data is
  // refused.
  if (data.size() != 8) return std::nullopt;
  return Statistics{u32Le(data.data()), u32Le(data.data() + 4)};
}

// Overwrites the numbers where they lie, in the layout statisticsRecord writes, so the record
// keeps its length. The span must hold at least 8 bytes.
void rewriteStatistics(std::span<std::uint8_t> data, const Statistics& statistics) {
  for (int i = 0; i < 4; ++i) {
    data[i] = static_cast<std::uint8_t>(statistics.count >> (8 * i));
    data[4 + i] = static_cast<std::uint8_t>(statistics.rebuildMark >> (8 * i));
  }
}

Bytes definitionBlockKey(std::uint32_t table, std::uint16_t block) {
  return definitionBlockKeyWithRoom(table, block, kDefinitionKeyLength);
}

ZdbRecord definitionBlockRecord(std::uint32_t table, std::uint16_t block, ByteView piece) {
  return makeRecord(definitionBlockKeyWithRoom(table, block, kDefinitionKeyLength + piece.size()), piece);
}

std::optional<std::uint16_t> definitionBlockNumber(const ZdbRecord& record) {
  if (kindOf(record.key()) != RecordKind::kDefinition || record.data().size() > kDefinitionBlockSize) {
    return std::nullopt;
  }
  // The block number follows the four table bytes and the kind byte; kindOf has made sure that the
  // key is 7 bytes long.
  return u16Le(record.key().data() + 5);
}

Bytes memoChunkKey(const MemoChunkKey& chunk) { return memoChunkKeyWithRoom(chunk, kMemoKeyLength); }

ZdbRecord memoChunkRecord(const MemoChunkKey& key, ByteView piece) {
  ZdbRecord record;
  fillMemoChunkRecord(record, key, piece);
  return record;
}

void fillMemoChunkRecord(ZdbRecord& record, const MemoChunkKey& key, ByteView piece) {
  const ZdbId t = idBytes(key.table), r = idBytes(key.recordNumber);
  // The same layout as memoChunkKeyWithRoom, and the two must stay alike. Built in a local array,
  // the key needs no allocation when a record is refilled.
  const std::array<std::uint8_t, kMemoKeyLength> bytes{t[0], t[1], t[2], t[3], kMemoKind, r[0], r[1], r[2], r[3],
                                                        key.memo, static_cast<std::uint8_t>(key.offset),
                                                        static_cast<std::uint8_t>(key.offset >> 8)};
  fillRecord(record, bytes, piece);
}

std::optional<MemoChunkKey> readMemoChunkKey(const ZdbRecord& record) {
  const ByteView key = record.key();
  if (kindOf(key) != RecordKind::kMemo || record.data().size() > kMemoChunkSize) return std::nullopt;
  // kindOf has fixed the key at 12 bytes: table at 0, record number at 5, memo at 9 and offset at
  // 10 and 11.
  return MemoChunkKey{idNumber(key), idNumber(key.subspan(5)), key[9], u16Le(key.data() + 10)};
}

}  // namespace zdb
