#include "zdb/memo_text.h"

#include <algorithm>

#include "zdb/charset.h"
#include "zdb/declaration.h"
#include "zdb/record_kinds.h"

namespace zdb {

namespace {

bool storedAsOem(const TableSchema& schema, const MemoDescriptor& memo) {
  return schema.oem && (memo.flags & kMemoBinary) == 0;
}

}  // namespace

std::vector<MemoPiece> memoPieces(ByteView text) {
  std::size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  std::vector<MemoPiece> pieces;
  for (std::size_t at = 0; at < length; at += kMemoChunkSize) {
    pieces.push_back(MemoPiece{static_cast<std::uint16_t>(at), text.subspan(at, std::min(kMemoChunkSize, length - at))});
  }
  return pieces;
}

void assembleMemo(const std::vector<MemoChunk>& chunks, std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  for (const MemoChunk& chunk : chunks) {
    if (chunk.offset >= buffer.size()) continue;
    const std::size_t n = std::min(chunk.bytes.size(), buffer.size() - chunk.offset);
    std::copy_n(chunk.bytes.begin(), n, buffer.begin() + chunk.offset);
  }
}

std::vector<ZdbRecord> memoChunkRecords(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
                                        std::uint8_t memo, ByteView text) {
  std::vector<ZdbRecord> records;
  for (const MemoPiece& piece : memoPieces(text)) {
    Bytes bytes(piece.bytes.begin(), piece.bytes.end());
    convertMemoToOem(schema, schema.memos.at(memo), bytes);
    records.push_back(memoChunkRecord(MemoChunkKey{table, recordNumber, memo, piece.offset}, bytes));
  }
  return records;
}

MemoChanges memoChanges(const std::vector<ZdbRecord>& existing, const std::vector<ZdbRecord>& wanted) {
  auto identical = [](const ZdbRecord& a, const ZdbRecord& b) { return a.keyLength == b.keyLength && a.bytes == b.bytes; };
  auto foundIn = [&](const std::vector<ZdbRecord>& records, const ZdbRecord& r) {
    return std::any_of(records.begin(), records.end(), [&](const ZdbRecord& x) { return identical(x, r); });
  };
  MemoChanges changes;
  for (const ZdbRecord& r : existing) {
    if (!foundIn(wanted, r)) changes.removals.push_back(r);
  }
  for (const ZdbRecord& r : wanted) {
    if (!foundIn(existing, r)) changes.insertions.push_back(r);
  }
  return changes;
}

void loadMemo(const TableSchema& schema, std::uint8_t memo, const std::vector<ZdbRecord>& chunks,
              std::span<std::uint8_t> buffer) {
  std::vector<MemoChunk> pieces;
  for (const ZdbRecord& record : chunks) {
    const std::optional<MemoChunkKey> key = readMemoChunkKey(record);
    if (key && key->memo == memo) pieces.push_back(MemoChunk{key->offset, record.data()});
  }
  assembleMemo(pieces, buffer);
  convertMemoToAnsi(schema, schema.memos.at(memo), buffer);
}

void convertMemoToOem(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text) {
  if (storedAsOem(schema, memo)) charset::ansiToOem(text);
}

void convertMemoToAnsi(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text) {
  if (storedAsOem(schema, memo)) charset::oemToAnsi(text);
}

}  // namespace zdb
