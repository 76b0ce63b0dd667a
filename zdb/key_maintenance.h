// Keeping a table's key entries in step with its rows, and building keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zdb/zdb_table.h"

namespace zdb {

// For the first keyCount keys (dynamic keys skipped): makes the new row's
// entries and removes the old row's (either may be absent: an add, a delete).
// Keys that are not maintained, and every key of an append, only lower their
// rebuild mark. A duplicate in a key without duplicates undoes the keys
// already changed and returns 40; otherwise 0.
int maintainEntries(ZdbTable& table, std::optional<ByteView> newRow, std::optional<ByteView> oldRow,
                    std::uint32_t recordNumber, std::size_t keyCount, bool append);

// Whether maintainEntries would leave every key alone for this change: each
// key (dynamic keys aside) has the same components in both rows.
bool entriesUnchanged(const ZdbTable& table, ByteView newRow, ByteView oldRow);

// Completes a key from its rebuild mark (a dynamic key: from scratch) in
// batches of rows sorted in memory. Returns 0, or 40 when rows duplicate each
// other in a key without duplicates (the mark then names the first of them).
int buildKey(ZdbTable& table, std::size_t key);

}  // namespace zdb
