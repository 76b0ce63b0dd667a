// The kinds of record a ZDB file holds in its one B-tree, and the bytes of
// their keys and data. A table's records begin with its 4-byte table number,
// then a kind byte, so they lie together ordered by kind: key entries (kind =
// key number), data records, statistics, definition blocks, memo chunks. The
// table-name records follow all tables; the transaction mark comes last.
//
// Identifiers (table and record numbers) are 4 bytes, most significant first,
// so they sort in numeric order; little-endian values are noted as such.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zdb/record.h"

namespace zdb {

inline constexpr std::uint8_t kDataKind = 0xF3;
inline constexpr std::uint8_t kStatisticsKind = 0xF6;
inline constexpr std::uint8_t kDefinitionKind = 0xFA;
inline constexpr std::uint8_t kMemoKind = 0xFC;
inline constexpr std::uint8_t kTableNameMark = 0xFE;
inline constexpr std::uint8_t kTransactionMark = 0xFF;

inline constexpr std::size_t kIdLength = 4;
inline constexpr std::size_t kDefinitionBlockSize = 512;
inline constexpr std::size_t kMemoChunkSize = 256;

using ZdbId = std::array<std::uint8_t, kIdLength>;

ZdbId idBytes(std::uint32_t number);
std::uint32_t idNumber(ByteView fourBytes);  // the first 4 bytes, big-endian
// The identifier after `last` (the file's lastId counter plus 1); one whose
// first byte would reach 0xFE is internal error 1158.
ZdbId nextId(const ZdbId& last);

// The kind of a record by its key.
enum class RecordKind { kEmpty, kTableName, kTransactionMark, kKeyEntry, kData, kStatistics, kDefinition, kMemo, kDamaged };
RecordKind kindOf(ByteView key);

// Empty record: the first record of every tree.
ZdbRecord emptyRecord();

// Table name: 0xFE + name -> table number. A table's name is the part of the
// declared file name after "\!", or "UNNAMED" when there is none.
std::string_view tableNameOf(std::string_view declaredFileName);
Bytes tableNameKey(std::string_view name);
ZdbRecord tableNameRecord(std::string_view name, std::uint32_t table);
std::optional<std::uint32_t> tableNumberOf(const ZdbRecord& tableName);

// Transaction mark: 0xFF -> u32 LE transaction number, control file name, NUL.
struct TransactionMark {
  std::uint32_t transaction = 0;
  std::string controlFile;
};
ZdbRecord transactionMarkRecord(const TransactionMark& mark);
std::optional<TransactionMark> readTransactionMark(const ZdbRecord& record);

// Key entry (made from a row by makeEntry, key_value.h): its record number is
// always the record's last 4 bytes.
std::optional<std::uint32_t> entryRecordNumber(const ZdbRecord& entry);

// Data record: table, 0xF3, record number -> the row. The key is built
// without allocating: every row read makes one.
using DataKey = std::array<std::uint8_t, 9>;
DataKey dataKey(std::uint32_t table, std::uint32_t recordNumber);
ZdbRecord dataRecord(std::uint32_t table, std::uint32_t recordNumber, ByteView row);
// The same into `record`, keeping its buffer (an add makes one per row).
void fillDataRecord(ZdbRecord& record, std::uint32_t table, std::uint32_t recordNumber, ByteView row);

// Statistics: table, 0xF6, key number or 0xF3 -> u32 LE count, u32 LE rebuild mark.
struct Statistics {
  std::uint32_t count = 0;
  std::uint32_t rebuildMark = 0;
};
// The rebuild mark after a row whose entries may now be missing or stale: the
// lower record number, where a mark of 0 (nothing to rebuild) never counts.
std::uint32_t lowerRebuildMark(std::uint32_t mark, std::uint32_t recordNumber);
// A key of its own length, not on the heap: counts change with every row.
using StatisticsKey = std::array<std::uint8_t, 6>;
StatisticsKey statisticsKey(std::uint32_t table, std::uint8_t keyNumberOrData);
ZdbRecord statisticsRecord(std::uint32_t table, std::uint8_t keyNumberOrData, const Statistics& statistics);
std::optional<Statistics> readStatistics(const ZdbRecord& record);
// The same from a statistics record's data; rewriting stores them there.
std::optional<Statistics> statisticsOfData(ByteView data);
void rewriteStatistics(std::span<std::uint8_t> data, const Statistics& statistics);

// Definition block: table, 0xFA, u16 LE block number -> up to 512 bytes. The
// little-endian number does not sort past block 255: order blocks by number.
Bytes definitionBlockKey(std::uint32_t table, std::uint16_t block);
ZdbRecord definitionBlockRecord(std::uint32_t table, std::uint16_t block, ByteView piece);
std::optional<std::uint16_t> definitionBlockNumber(const ZdbRecord& record);

// Memo chunk: table, 0xFC, record number, memo number, u16 LE offset -> up to 256 bytes.
struct MemoChunkKey {
  std::uint32_t table = 0;
  std::uint32_t recordNumber = 0;
  std::uint8_t memo = 0;
  std::uint16_t offset = 0;
};
Bytes memoChunkKey(const MemoChunkKey& key);
ZdbRecord memoChunkRecord(const MemoChunkKey& key, ByteView piece);
void fillMemoChunkRecord(ZdbRecord& record, const MemoChunkKey& key, ByteView piece);
std::optional<MemoChunkKey> readMemoChunkKey(const ZdbRecord& record);

}  // namespace zdb
