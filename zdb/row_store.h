// A table's rows and memo texts in its file. Rows are handed in and out as
// the application holds them (Windows character set); a table with the OEM
// attribute stores its text fields and memos in the OEM set.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zdb/declaration.h"
#include "zdb/function_ref.h"
#include "zdb/page_cache.h"
#include "zdb/table_schema.h"

namespace zdb {

struct ZdbFile;

// The row of a data record into `row` (the record length), converted back
// from OEM; bytes the record lacks are zero. False, and row left alone, when
// there is no such record. The row goes from its page straight into `row`.
bool copyRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
             std::span<std::uint8_t> row, PageCursor* place = nullptr);
// The same for a data record at hand.
void rowOfData(const TableSchema& schema, ByteView data, std::span<std::uint8_t> row);
// The row of a data record, converted back from OEM; none when there is no
// such record.
std::optional<Bytes> readRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber);
// Inserts or replaces the data record.
void writeRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, ByteView row,
              PageCursor* place = nullptr);
// Replaces the data of a stored row where it lies when it has the row's
// length (as every row written here has), else as writeRow.
void rewriteRow(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber, ByteView row,
                PageCursor* place = nullptr);
// For a change of a stored row in one visit of its leaf: the stored row
// goes into `stored` (the record length) as copyRow gives it, and when
// `rewrite` then says so and the stored data has the row's length, `row`
// replaces it there.
enum class RowVisit { missing, kept, rewritten };
RowVisit visitRowToChange(ZdbFile& file, const TableSchema& schema, std::uint32_t table, std::uint32_t recordNumber,
                          std::span<std::uint8_t> stored, ByteView row, FunctionRef<bool()> rewrite,
                          PageCursor* place = nullptr);
void removeRow(ZdbFile& file, std::uint32_t table, std::uint32_t recordNumber);

enum class MemoMode { load, add, replace, remove };
// load: the chunks into the declaration's memo buffers; add: the memo buffers
// into chunks of a row just added (its record number is new, so it has none
// yet); replace: the memo buffers into chunks, keeping unchanged ones and
// removing those beyond the new text; remove: every chunk of the record.
// `place` remembers the leaf of the chunks between calls.
void storeMemos(ZdbFile& file, const TableSchema& schema, FileDeclaration& declaration, std::uint32_t table,
                std::uint32_t recordNumber, MemoMode mode, PageCursor* place = nullptr);

}  // namespace zdb
