#include "zdb/memo_text.h"

#include <algorithm>
#include <cstring>

#include "zdb/charset.h"
#include "zdb/declaration.h"
#include "zdb/record_kinds.h"

namespace zdb {

namespace {

bool storedAsOem(const TableSchema& schema, const MemoDescriptor& memo) {
  return schema.oem && (memo.flags & kMemoBinary) == 0;
}

// A chunk's bytes at its offset, cut at the buffer's end (a damaged file or a
// shrunk declaration); records that are not chunks of this memo are ignored.
void placeChunk(std::uint8_t memo, const ZdbRecord& chunk, std::span<std::uint8_t> buffer) {
  const std::optional<MemoChunkKey> key = readMemoChunkKey(chunk);
  if (!key || key->memo != memo || key->offset >= buffer.size()) return;
  const ByteView bytes = chunk.data();
  const std::size_t n = std::min(bytes.size(), buffer.size() - key->offset);
  std::copy_n(bytes.begin(), n, buffer.begin() + key->offset);
}

// The text without its trailing spaces, as its chunks hold it.
ByteView trimmed(ByteView text) {
  // A memo buffer is mostly trailing spaces: step back over them a word at a time.
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  std::size_t length = text.size();
  for (std::uint64_t word; length >= 8; length -= 8) {
    std::memcpy(&word, text.data() + length - 8, 8);
    if (word != kSpaces) break;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return text.first(length);
}

std::size_t pieceCount(ByteView kept) { return (kept.size() + kMemoChunkSize - 1) / kMemoChunkSize; }

// The pieces of a text already trimmed.
template <typename Visit>
void forEachPiece(ByteView kept, Visit&& visit) {
  for (std::size_t at = 0; at < kept.size(); at += kMemoChunkSize) {
    visit(MemoPiece{static_cast<std::uint16_t>(at), kept.subspan(at, std::min(kMemoChunkSize, kept.size() - at))});
  }
}

}  // namespace

std::vector<MemoPiece> memoPieces(ByteView text) {
  std::vector<MemoPiece> pieces;
  forEachPiece(trimmed(text), [&](const MemoPiece& piece) { pieces.push_back(piece); });
  return pieces;
}

namespace {

// The chunk record of one piece of memo `memo`'s text, into `chunk`.
void makeChunk(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, std::uint8_t memo,
               const MemoPiece& piece, ZdbRecord& chunk) {
  fillMemoChunkRecord(chunk, MemoChunkKey{table, recordNumber, memo, piece.offset}, piece.bytes);
  convertMemoToOem(schema, schema.memos.at(memo), std::span(chunk.bytes).subspan(chunk.keyLength));
}

}  // namespace

std::vector<ZdbRecord> memoChunkRecords(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
                                        std::uint8_t memo, ByteView text) {
  const ByteView kept = trimmed(text);
  std::vector<ZdbRecord> records;
  records.reserve(pieceCount(kept));
  forEachPiece(kept, [&](const MemoPiece& piece) {
    makeChunk(schema, table, recordNumber, memo, piece, records.emplace_back());
  });
  return records;
}

void forEachMemoChunk(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, std::uint8_t memo,
                      ByteView text, FunctionRef<void(const ZdbRecord&)> visit) {
  // One record for every chunk made: adding a row's memos allocates nothing.
  thread_local ZdbRecord chunk;
  forEachPiece(trimmed(text), [&](const MemoPiece& piece) {
    makeChunk(schema, table, recordNumber, memo, piece, chunk);
    visit(chunk);
  });
}

MemoChanges memoChanges(std::vector<ZdbRecord> existing, std::vector<ZdbRecord> wanted) {
  auto identical = [](const ZdbRecord& a, const ZdbRecord& b) { return a.keyLength == b.keyLength && a.bytes == b.bytes; };
  auto foundIn = [&](const std::vector<ZdbRecord>& records, const ZdbRecord& r) {
    return std::any_of(records.begin(), records.end(), [&](const ZdbRecord& x) { return identical(x, r); });
  };
  MemoChanges changes;
  // A record moved out is one no wanted record is identical to, and its
  // emptied husk matches none either: the second loop finds the same.
  for (ZdbRecord& r : existing) {
    if (!foundIn(wanted, r)) changes.removals.push_back(std::move(r));
  }
  for (ZdbRecord& r : wanted) {
    if (!foundIn(existing, r)) changes.insertions.push_back(std::move(r));
  }
  return changes;
}

void loadMemo(const TableSchema& schema, std::uint8_t memo, const std::vector<ZdbRecord>& chunks,
              std::span<std::uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), ' ');
  for (const ZdbRecord& record : chunks) placeChunk(memo, record, buffer);
  convertMemoToAnsi(schema, schema.memos.at(memo), buffer);
}

void convertMemoToOem(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text) {
  if (storedAsOem(schema, memo)) charset::ansiToOem(text);
}

void convertMemoToAnsi(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text) {
  if (storedAsOem(schema, memo)) charset::oemToAnsi(text);
}

}  // namespace zdb
