// The bookkeeping records of one table in its file: the table-name record,
// the definition blocks, the statistics records, and walking every record of
// a table. Rows and memos are in row_store.h, key entries in key_trees.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zdb/btree.h"
#include "zdb/record_kinds.h"
#include "zdb/table_schema.h"

namespace zdb {

struct ZdbFile;

// The table number stored under that name, exactly as spelled.
std::optional<std::uint32_t> findTable(ZdbFile& file, std::string_view name);

// Issues a table number, inserts the table-name record, the definition and
// zeroed statistics for the data records and every key that is not dynamic.
std::uint32_t createTable(ZdbFile& file, std::string_view name, const TableSchema& schema);
// The definition blocks and zeroed statistics records of a table.
void writeDefinitionAndStatistics(ZdbFile& file, std::uint32_t table, const TableSchema& schema);

// The stored definition stream, none when its blocks are missing or broken.
std::optional<Bytes> readDefinition(ZdbFile& file, std::uint32_t table);
// 0 when the stored definition fits the schema, 47 when it differs, and 36
// when it cannot be read at all (the file is damaged, not the declaration).
int compareStoredDefinition(ZdbFile& file, std::uint32_t table, const TableSchema& schema);

// Statistics of the data records (kDataKind) or of a key; a missing record
// reads as none.
std::optional<Statistics> readTableStatistics(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData);
void writeTableStatistics(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData, const Statistics& statistics);
// Adds `change` to the count of the statistics record with a single look-up;
// false, and nothing written, when the record is missing or reads as none.
bool adjustTableCount(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData, int change,
                      PageCursor* place = nullptr);
// A count with `change` added, wrapping as the stored 32-bit count does.
std::uint32_t countAfter(std::uint32_t count, int change);

// Calls visit for every record whose key starts with `prefix`, in key order;
// visit is handed the record to keep if it likes, and returns false to stop.
// A cursor given remembers where the walk ended.
template <typename Visit>
void forEachWithPrefix(ZdbFile& file, ByteView prefix, Visit&& visit, PageCursor* place = nullptr);
// Removes every record of the table number, from the last one backwards.
void deleteTableRecords(ZdbFile& file, std::uint32_t table);

// The key prefix of a table's records of one kind (table number, kind byte).
Bytes kindPrefix(std::uint32_t table, std::uint8_t kind);
// Whether a key begins with that prefix (without building it).
bool hasKindPrefix(ByteView key, std::uint32_t table, std::uint8_t kind);
bool startsWith(ByteView bytes, ByteView prefix);

template <typename Visit>
void forEachWithPrefix(ZdbFile& file, ByteView prefix, Visit&& visit, PageCursor* place) {
  PageCursor walking;
  PageCursor* cursor = place ? place : &walking;
  Bytes search(prefix.begin(), prefix.end());
  for (;;) {
    auto record = nextRecordWithPrefix(file, search, prefix, cursor);
    if (!record) return;
    search.assign(record->key().begin(), record->key().end());
    if (!visit(std::move(*record))) return;
  }
}

}  // namespace zdb
