/*
 * Sends each operation on a key's entries either to the in-memory map of a dynamic key or to the
 * file's tree. Every call asks dynamicTree first, and a null answer means the file. Entries have
 * the same bytes in both places, beginning with the table's number and the key's number, so
 * searches and walks give the same results. Statistics follow the same split.
 */
#include "zdb/key_trees.h"

#include <array>

#include "zdb/btree.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

// The pointer leads into table.dynamicKeys, which is indexed by the same position as schema.keys.
DynamicKeyTree* dynamicTree(ZdbTable& table, std::size_t key) {
  if (!table.schema.keys[key].has(kKeyDynamic)) return nullptr;
  return &table.dynamicKeys[key];
}

Bytes toBytes(ByteView view) { return Bytes(view.begin(), view.end()); }

// The bytes every entry of the key begins with, without allocating: every
// step of a key-order walk passes them.
std::array<std::uint8_t, kIdLength + 1> entryPrefix(const ZdbTable& table, std::size_t key) {
  const ZdbId id = idBytes(table.table);
  return {id[0], id[1], id[2], id[3], table.schema.keys[key].number};
}

}  // namespace

Bytes keyPrefix(const ZdbTable& table, std::size_t key) { return kindPrefix(table.table, table.schema.keys[key].number); }

std::optional<ZdbRecord> findEntry(ZdbTable& table, std::size_t key, ByteView entryKey) {
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    auto found = tree->entries.find(toBytes(entryKey));
    if (found == tree->entries.end()) return std::nullopt;
    return found->second;
  }
  return findRecord(*table.file, entryKey);
}

void insertEntry(ZdbTable& table, std::size_t key, const ZdbRecord& entry) {
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    // Assignment replaces an entry that has the same key.
    tree->entries[toBytes(entry.key())] = entry;
    return;
  }
  insertRecord(*table.file, entry);
}

void removeEntry(ZdbTable& table, std::size_t key, ByteView entryKey) {
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    tree->entries.erase(toBytes(entryKey));
    return;
  }
  removeRecord(*table.file, entryKey);
}

std::optional<ZdbRecord> nextEntry(ZdbTable& table, std::size_t key, ByteView search, const PassedDamage* passed) {
  std::optional<ZdbRecord> found;
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    // upper_bound skips an entry equal to `search`, so a caller can pass the key it just got and
    // move on by one.
    auto it = tree->entries.upper_bound(toBytes(search));
    if (it != tree->entries.end()) found = it->second;
  } else {
    found = nextRecordWithPrefix(*table.file, search, entryPrefix(table, key), &table.cursors->sequence, passed);
  }
  // The file's tree holds other keys and tables too, so a neighbour with another prefix means this
  // key has no further entry.
  if (!found || !hasKindPrefix(found->key(), table.table, table.schema.keys[key].number)) return std::nullopt;
  return found;
}

std::optional<ZdbRecord> previousEntry(ZdbTable& table, std::size_t key, ByteView search, const PassedDamage* passed) {
  std::optional<ZdbRecord> found;
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    // lower_bound finds the first entry at or above `search`, so the one before it is strictly
    // below; at begin() there is none.
    auto it = tree->entries.lower_bound(toBytes(search));
    if (it != tree->entries.begin()) found = std::prev(it)->second;
  } else {
    found = previousRecord(*table.file, search, &table.cursors->sequence, passed);
  }
  // previousRecord is not given the prefix, so this test alone stops a backward walk at the key's
  // first entry.
  if (!found || !hasKindPrefix(found->key(), table.table, table.schema.keys[key].number)) return std::nullopt;
  return found;
}

Statistics keyStatistics(ZdbTable& table, std::size_t key) {
  if (DynamicKeyTree* tree = dynamicTree(table, key)) return tree->statistics;
  // A missing statistics record reads as default values, not as an error.
  return readTableStatistics(*table.file, table.table, table.schema.keys[key].number).value_or(Statistics{});
}

void setKeyStatistics(ZdbTable& table, std::size_t key, const Statistics& statistics) {
  if (DynamicKeyTree* tree = dynamicTree(table, key)) {
    tree->statistics = statistics;
    return;
  }
  writeTableStatistics(*table.file, table.table, table.schema.keys[key].number, statistics);
}

void adjustKeyCount(ZdbTable& table, std::size_t key, int change) {
  // A declared key first tries to adjust its count directly in the file. When that returns false,
  // and for a dynamic key in any case, the statistics are read, changed and written back whole,
  // which keeps the rebuild mark.
  if (!dynamicTree(table, key) && adjustTableCount(*table.file, table.table, table.schema.keys[key].number, change,
                                                    &table.cursors->statistics)) {
    return;
  }
  Statistics statistics = keyStatistics(table, key);
  statistics.count = countAfter(statistics.count, change);
  setKeyStatistics(table, key, statistics);
}

}  // namespace zdb
