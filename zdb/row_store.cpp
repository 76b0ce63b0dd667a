#include "zdb/row_store.h"

#include <algorithm>

#include "zdb/btree.h"
#include "zdb/memo_text.h"
#include "zdb/record_kinds.h"
#include "zdb/row_fields.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

Bytes memoPrefix(std::uint32_t table, std::uint32_t recordNumber, std::optional<std::uint8_t> memo) {
  Bytes prefix = kindPrefix(table, kMemoKind);
  const ZdbId id = idBytes(recordNumber);
  prefix.insert(prefix.end(), id.begin(), id.end());
  if (memo) prefix.push_back(*memo);
  return prefix;
}

std::vector<ZdbRecord> storedChunks(ZdbFile& file, ByteView prefix) {
  std::vector<ZdbRecord> chunks;
  forEachWithPrefix(file, prefix, [&](const ZdbRecord& record) {
    chunks.push_back(record);
    return true;
  });
  return chunks;
}

}  // namespace

std::optional<Bytes> readRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber) {
  const auto record = findRecord(file, dataKey(table, recordNumber));
  if (!record) return std::nullopt;
  Bytes row(schema.recordLength, 0);
  const ByteView data = record->data();
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), row.size()), row.begin());
  if (schema.oem) convertRowToAnsi(schema.fields, row);
  return row;
}

Bytes storedFormOf(const TableSchema& schema, ByteView row) {
  Bytes stored(row.begin(), row.end());
  if (schema.oem) convertRowToOem(schema.fields, stored);
  return stored;
}

void writeRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, ByteView row) {
  insertRecord(file, dataRecord(table, recordNumber, storedFormOf(schema, row)));
}

void removeRow(ZdbFile& file, std::uint32_t table, std::uint32_t recordNumber) {
  removeRecord(file, dataKey(table, recordNumber));
}

void storeMemos(ZdbFile& file, const TableSchema& schema, FileDeclaration& declaration, std::uint32_t table,
                std::uint32_t recordNumber, MemoMode mode) {
  if (mode == MemoMode::remove) {
    for (const ZdbRecord& chunk : storedChunks(file, memoPrefix(table, recordNumber, std::nullopt))) {
      removeRecord(file, chunk.key());
    }
    return;
  }
  for (std::size_t m = 0; m < declaration.memos.size() && m < schema.memos.size(); ++m) {
    const auto memo = static_cast<std::uint8_t>(m);
    Bytes& buffer = declaration.memos[m].buffer;
    const std::vector<ZdbRecord> existing = storedChunks(file, memoPrefix(table, recordNumber, memo));
    if (mode == MemoMode::load) {
      buffer.resize(declaration.memos[m].size);
      loadMemo(schema, memo, existing, buffer);
      continue;
    }
    const MemoChanges changes = memoChanges(existing, memoChunkRecords(schema, table, recordNumber, memo, buffer));
    for (const ZdbRecord& chunk : changes.removals) removeRecord(file, chunk.key());
    for (const ZdbRecord& chunk : changes.insertions) insertRecord(file, chunk);
  }
}

}  // namespace zdb
