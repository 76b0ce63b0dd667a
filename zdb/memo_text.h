// Memo texts as they are stored: without trailing spaces, in chunks of at most
// 256 bytes at offsets 0, 256, 512, ...; read back into a buffer of the memo's
// declared size, the rest filled with spaces. In a table with the OEM
// attribute memo text is stored in the OEM character set unless the memo is
// declared binary.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zdb/function_ref.h"
#include "zdb/record.h"
#include "zdb/table_schema.h"

namespace zdb {

struct MemoPiece {
  std::uint16_t offset = 0;
  ByteView bytes;  // a view into the memo text
};

// The pieces of a memo text; an empty (or all-space) memo has none.
std::vector<MemoPiece> memoPieces(ByteView text);

// The chunk records of memo number `memo` of a row (text converted to OEM
// where the table stores it so), in offset order.
std::vector<ZdbRecord> memoChunkRecords(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
                                        std::uint8_t memo, ByteView text);
// The same records handed to `visit` one by one, each valid only while it runs
// (it must not make memo chunks itself).
void forEachMemoChunk(const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, std::uint8_t memo,
                      ByteView text, FunctionRef<void(const ZdbRecord&)> visit);
// What replacing a memo's stored chunks by new ones changes: the chunks to
// remove (existing ones without an identical new one) and those to insert (new
// ones without an identical existing one). Removals go first, as a changed
// chunk keeps its key. Unchanged chunks stay in place.
struct MemoChanges {
  std::vector<ZdbRecord> removals;
  std::vector<ZdbRecord> insertions;
};
MemoChanges memoChanges(std::vector<ZdbRecord> existing, std::vector<ZdbRecord> wanted);

// Fills the memo's buffer from its chunk records (any order; records that are
// not chunks of a memo are ignored), converting back from OEM where needed.
void loadMemo(const TableSchema& schema, std::uint8_t memo, const std::vector<ZdbRecord>& chunks,
              std::span<std::uint8_t> buffer);

// In place, for a table with the OEM attribute and a memo that is not binary;
// otherwise the text is left as it is.
void convertMemoToOem(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text);
void convertMemoToAnsi(const TableSchema& schema, const MemoDescriptor& memo, std::span<std::uint8_t> text);

}  // namespace zdb
