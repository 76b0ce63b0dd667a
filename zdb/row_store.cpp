/*
 * Moves rows and memo texts between the application's buffers and the records of a table file,
 * converting between the ANSI and OEM sets on the way when the schema asks for it. A row is one
 * record, found by the key that dataKey builds from table and record number; a memo is a series of
 * chunk records that share a key prefix. Changing a row tries to overwrite the stored bytes in
 * place and turns to an insert when that cannot be done. Row and memo calls are separate, so a
 * caller that adds or removes a row handles its memos through storeMemos.
 */
#include "zdb/row_store.h"

#include <algorithm>
#include <array>

#include "zdb/btree.h"
#include "zdb/memo_text.h"
#include "zdb/record_kinds.h"
#include "zdb/row_fields.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

// The key bytes every chunk of a row's memos (or of one memo) begins with,
// not on the heap: each read and change of a row walks them.
class MemoPrefix {
 public:
  // Without a memo number the tenth byte is still set to 0 but left out of the length: nine bytes
  // match the chunks of all the row's memos, ten bytes ending in 2 just those of memo 2.
  MemoPrefix(std::uint32_t table, std::uint32_t recordNumber, std::optional<std::uint8_t> memo) {
    const ZdbId t = idBytes(table);
    const ZdbId r = idBytes(recordNumber);
    bytes_ = {t[0], t[1], t[2], t[3], kMemoKind, r[0], r[1], r[2], r[3], memo.value_or(0)};
    length_ = memo ? bytes_.size() : bytes_.size() - 1;
  }
  operator ByteView() const { return ByteView(bytes_).first(length_); }

 private:
  std::array<std::uint8_t, 10> bytes_{};
  std::size_t length_ = 0;
};

// The chunks are copied out before the caller changes anything, so removing or inserting chunks
// cannot disturb the walk that found them.
std::vector<ZdbRecord> storedChunks(ZdbFile& file, ByteView prefix, PageCursor* place) {
  std::vector<ZdbRecord> chunks;
  forEachWithPrefix(
      file, prefix,
      [&](ZdbRecord&& record) {
        chunks.push_back(std::move(record));
        return true;
      },
      place);
  return chunks;
}

// A change that only rewrites one chunk (the first to insert), and perhaps
// adds more after it: that chunk can be replaced where it lies.
bool replacesOneChunk(const MemoChanges& changes) {
  // One removal with key K and insertions K and L give true; two removals, as when a text shrinks
  // by a chunk, give false.
  if (changes.removals.size() != 1 || changes.insertions.empty()) return false;
  const ByteView removed = changes.removals.front().key();
  const ByteView replacing = changes.insertions.front().key();
  return std::ranges::equal(removed, replacing);
}

// The row in place of a stored one of the same length.
bool putRowIntoData(const TableSchema& schema, ByteView row, std::span<std::uint8_t> data) {
  // Checked before a byte is written: on false the stored data is unchanged and the caller can
  // still choose another way.
  if (data.size() != row.size()) return false;
  std::copy(row.begin(), row.end(), data.begin());
  if (schema.oem) convertRowToOem(schema.textRuns, data);
  return true;
}

}  // namespace

bool copyRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
             std::span<std::uint8_t> row, PageCursor* place) {
  return visitRecord(
      file, dataKey(table, recordNumber), [&](const RecordView& data) { rowOfData(schema, data.data(), row); }, place);
}

void rowOfData(const TableSchema& schema, ByteView stored, std::span<std::uint8_t> row) {
  // With 10 stored bytes and a row of 12, 10 are copied and 2 zeroed; with 15 stored, the last 3
  // are ignored.
  const std::size_t n = std::min(stored.size(), row.size());
  std::copy_n(stored.begin(), n, row.begin());
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(n), row.end(), 0);
  if (schema.oem) convertRowToAnsi(schema.textRuns, row);
}

std::optional<Bytes> readRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber) {
  Bytes row(schema.recordLength, 0);
  if (!copyRow(file, schema, table, recordNumber, row)) return std::nullopt;
  return row;
}

void writeRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, ByteView row,
              PageCursor* place) {
  // One record for every row written: an add puts none on the heap.
  thread_local ZdbRecord record;
  fillDataRecord(record, table, recordNumber, row);
  // The conversion skips the key, whose bytes must stay as built or the record would be filed
  // elsewhere.
  if (schema.oem) convertRowToOem(schema.textRuns, std::span(record.bytes).subspan(record.keyLength));
  insertRecord(file, record, place);
}

void rewriteRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, ByteView row,
                PageCursor* place) {
  const bool rewritten = changeRecordData(
      file, dataKey(table, recordNumber), [&](std::span<std::uint8_t> data) { return putRowIntoData(schema, row, data); },
      place);
  // False means either no such record or one of another length; writeRow serves both.
  if (!rewritten) writeRow(file, schema, table, recordNumber, row, place);
}

RowVisit visitRowToChange(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
                          std::span<std::uint8_t> stored, ByteView row, FunctionRef<bool()> rewrite,
                          PageCursor* place) {
  bool found = false;
  const bool rewritten = changeRecordData(
      file, dataKey(table, recordNumber),
      [&](std::span<std::uint8_t> data) {
        found = true;
        rowOfData(schema, data, stored);
        // `stored` is filled first, so `rewrite` can compare it with the new row before anything
        // in the leaf changes.
        return rewrite() && putRowIntoData(schema, row, data);
      },
      place);
  if (rewritten) return RowVisit::rewritten;
  // `kept` also covers a record of another length that `rewrite` wanted replaced; the caller must
  // then write the row itself.
  return found ? RowVisit::kept : RowVisit::missing;
}

// Takes away the data record alone; the memo chunks go through storeMemos with MemoMode::remove.
void removeRow(ZdbFile& file, std::uint32_t table, std::uint32_t recordNumber) {
  removeRecord(file, dataKey(table, recordNumber));
}

void storeMemos(ZdbFile& file, const TableSchema& schema, FileDeclaration& declaration, std::uint32_t table,
                std::uint32_t recordNumber, MemoMode mode, PageCursor* place) {
  if (mode == MemoMode::remove) {
    for (const ZdbRecord& chunk : storedChunks(file, MemoPrefix(table, recordNumber, std::nullopt), place)) {
      removeRecord(file, chunk.key());
    }
    return;
  }
  // Memos beyond the shorter of the two lists are neither loaded nor stored.
  for (std::size_t m = 0; m < declaration.memos.size() && m < schema.memos.size(); ++m) {
    const auto memo = static_cast<std::uint8_t>(m);
    Bytes& buffer = declaration.memos[m].buffer;
    if (mode == MemoMode::load) {
      buffer.resize(declaration.memos[m].size);
      loadMemo(schema, memo, storedChunks(file, MemoPrefix(table, recordNumber, memo), place), buffer);
      continue;
    }
    if (mode == MemoMode::add) {
      forEachMemoChunk(schema, table, recordNumber, memo, buffer,
                       [&](const ZdbRecord& chunk) { insertRecord(file, chunk, place); });
      continue;
    }
    std::vector<ZdbRecord> wanted = memoChunkRecords(schema, table, recordNumber, memo, buffer);
    MemoChanges changes = memoChanges(storedChunks(file, MemoPrefix(table, recordNumber, memo), place), std::move(wanted));
    std::size_t inserted = 0;
    // The replacement may be refused; then nothing has been inserted yet, and the removals and
    // every insertion follow. When it succeeds with three insertions, the loop below starts at
    // index 1 and inserts the other two.
    if (replacesOneChunk(changes) && replaceRecordInLeaf(file, changes.insertions.front(), place)) {
      inserted = 1;
    } else {
      for (const ZdbRecord& chunk : changes.removals) removeRecord(file, chunk.key());
    }
    for (; inserted < changes.insertions.size(); ++inserted) {
      insertRecord(file, std::move(changes.insertions[inserted]), place);
    }
  }
}

}  // namespace zdb
