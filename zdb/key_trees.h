// Where a key's entries live: the file's tree for declared keys, an in-memory
// tree for dynamic keys. The key maintenance, the builds and the sequences
// reach entries only through these calls, so both kinds behave alike.
#pragma once

#include <cstddef>
#include <optional>

#include "zdb/btree.h"
#include "zdb/zdb_table.h"

namespace zdb {

Bytes keyPrefix(const ZdbTable& table, std::size_t key);

std::optional<ZdbRecord> findEntry(ZdbTable& table, std::size_t key, ByteView entryKey);
void insertEntry(ZdbTable& table, std::size_t key, const ZdbRecord& entry);
void removeEntry(ZdbTable& table, std::size_t key, ByteView entryKey);
// The first entry of the key above `search`, the last one below it; given
// `passed`, past the parts of the file's tree that cannot be read (btree.h).
std::optional<ZdbRecord> nextEntry(ZdbTable& table, std::size_t key, ByteView search,
                                   const PassedDamage* passed = nullptr);
std::optional<ZdbRecord> previousEntry(ZdbTable& table, std::size_t key, ByteView search,
                                       const PassedDamage* passed = nullptr);

Statistics keyStatistics(ZdbTable& table, std::size_t key);
void setKeyStatistics(ZdbTable& table, std::size_t key, const Statistics& statistics);
// Adds `change` to the key's entry count; a statistics record that is missing
// or reads as none counts from zero and is written afresh.
void adjustKeyCount(ZdbTable& table, std::size_t key, int change);

}  // namespace zdb
