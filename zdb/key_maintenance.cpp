/*
 * Keeps key entries matched to rows in two ways. maintainEntries applies one row's add, change or
 * delete at once, or merely lowers a key's rebuild mark when the work is put off. buildKey later
 * scans the rows from that mark on, sorts their entries in memory batches and merges them into the
 * key. The two are tied together by the key's statistics, its entry count and rebuild mark, where
 * a mark of 0 means there is nothing to build.
 */
#include "zdb/key_maintenance.h"

#include <algorithm>
#include <map>

#include "zdb/error_codes.h"
#include "zdb/key_trees.h"
#include "zdb/key_value.h"
#include "zdb/row_fields.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

// The row's entry in a key into `entry`; false when there is none (no row,
// or an optional key left blank).
bool entryOf(const ZdbTable& table, const KeyDescriptor& key, std::optional<ByteView> row, std::uint32_t recordNumber,
             ZdbRecord& entry) {
  if (!row) return false;
  if (key.has(kKeyOptional) && isBlank(key, *row)) return false;
  fillEntry(entry, key, table.table, *row, recordNumber);
  return true;
}

bool sameKeyBytes(const ZdbRecord& a, const ZdbRecord& b) {
  // The lengths are compared first because std::equal reads as many bytes of b as a has.
  return a.keyLength == b.keyLength && std::equal(a.key().begin(), a.key().end(), b.key().begin());
}

void lowerMark(ZdbTable& table, std::size_t k, std::uint32_t recordNumber) {
  Statistics statistics = keyStatistics(table, k);
  const std::uint32_t lowered = lowerRebuildMark(statistics.rebuildMark, recordNumber);
  if (lowered == statistics.rebuildMark) return;
  statistics.rebuildMark = lowered;
  setKeyStatistics(table, k, statistics);
}

}  // namespace

int maintainEntries(ZdbTable& table, std::optional<ByteView> newRow, std::optional<ByteView> oldRow,
                    std::uint32_t recordNumber, std::size_t keyCount, bool append) {
  // Made into the same two records for every key and row: an add or a change
  // puts no entry on the heap. (The undoing call below fills them again, and
  // they are not read after it.)
  thread_local ZdbRecord oldEntry, newEntry;
  for (std::size_t k = 0; k < keyCount && k < table.schema.keys.size(); ++k) {
    const KeyDescriptor& key = table.schema.keys[k];
    if (key.has(kKeyDynamic)) continue;
    // Equal stored bytes give equal entries, so this test saves encoding both.
    if (newRow && oldRow && sameComponents(key, *newRow, *oldRow)) continue;
    const bool hasOld = entryOf(table, key, oldRow, recordNumber, oldEntry);
    const bool hasNew = entryOf(table, key, newRow, recordNumber, newEntry);
    // Different rows can still encode alike: in a case-insensitive key "abc" and "ABC" give the
    // same bytes, and the entry stays as it is.
    if (hasOld == hasNew && (!hasOld || sameKeyBytes(oldEntry, newEntry))) continue;
    if (key.has(kKeyNotMaintained) || append) {
      lowerMark(table, k, recordNumber);
      continue;
    }
    // Without duplicates the entry's key stops before the record number, so a hit means the value
    // is taken. It cannot be this row's old entry, whose key is known to differ here.
    if (hasNew && !key.has(kKeyDuplicates) && findEntry(table, k, newEntry.key())) {
      // Swapping the rows reverses the change for the keys before k; key k itself is still
      // untouched. A failure at k = 2 undoes keys 0 and 1, though a lowered rebuild mark stays
      // lowered.
      maintainEntries(table, oldRow, newRow, recordNumber, k, append);
      return kCreatesDuplicateKey;
    }
    int change = 0;
    if (hasNew) {
      insertEntry(table, k, newEntry);
      ++change;
    }
    if (hasOld) {
      const auto found = findEntry(table, k, oldEntry.key());
      // In a key without duplicates the same key bytes may belong to another row, whose entry must
      // stay.
      if (found && entryRecordNumber(*found) == recordNumber) {
        removeEntry(table, k, oldEntry.key());
        --change;
      }
    }
    // A changed value adds one and removes one, a net 0, so the count is not written.
    if (change != 0) adjustKeyCount(table, k, change);
  }
  return kOk;
}

bool entriesUnchanged(const ZdbTable& table, ByteView newRow, ByteView oldRow) {
  return std::ranges::all_of(table.schema.keys, [&](const KeyDescriptor& key) {
    return key.has(kKeyDynamic) || sameComponents(key, newRow, oldRow);
  });
}

namespace {

// One batch's entries, sorted; a duplicate of a key without duplicates is noted.
struct BuildState {
  std::uint32_t count = 0;
  std::optional<std::uint32_t> firstDuplicate;

  void noteDuplicate(std::uint32_t recordNumber) {
    // Keeps the lowest number, since the next build starts from it and must cover every duplicate
    // noted.
    if (!firstDuplicate || recordNumber < *firstDuplicate) firstDuplicate = recordNumber;
  }
};

void mergeBatch(ZdbTable& table, std::size_t k, std::map<Bytes, ZdbRecord>& batch, BuildState& state) {
  for (auto& [entryKey, entry] : batch) {
    const auto present = findEntry(table, k, entryKey);
    if (present) {
      const auto presentNumber = entryRecordNumber(*present);
      const auto number = entryRecordNumber(entry);
      // The higher record number counts as the duplicate: with row 7 in the key and row 4 in the
      // batch, 7 is noted. An entry already there for the same row is no duplicate.
      if (presentNumber != number && number) state.noteDuplicate(std::max(*number, presentNumber.value_or(0)));
      continue;
    }
    insertEntry(table, k, entry);
    ++state.count;
  }
  batch.clear();
}

// Entries of a key that is not maintained from the mark on are stale: drop them.
std::uint32_t dropEntriesFrom(ZdbTable& table, std::size_t k, std::uint32_t mark) {
  // Keys are gathered first and removed after the walk, so the tree does not change under it.
  std::vector<Bytes> stale;
  std::uint32_t kept = 0;
  Bytes search = keyPrefix(table, k);
  while (auto entry = nextEntry(table, k, search)) {
    search.assign(entry->key().begin(), entry->key().end());
    // An entry without a record number reads as 0 and is kept, as the mark is at least 1 here.
    if (entryRecordNumber(*entry).value_or(0) >= mark) {
      stale.push_back(search);
    } else {
      ++kept;
    }
  }
  for (const Bytes& entryKey : stale) removeEntry(table, k, entryKey);
  return kept;
}

}  // namespace

int buildKey(ZdbTable& table, std::size_t k) {
  const KeyDescriptor& key = table.schema.keys[k];
  Statistics statistics = keyStatistics(table, k);
  std::uint32_t mark = statistics.rebuildMark;
  BuildState state;
  if (key.has(kKeyDynamic)) {
    table.dynamicKeys[k] = DynamicKeyTree{};
    mark = 1;
  } else if (mark == 0) {
    return kOk;
  } else if (key.has(kKeyNotMaintained)) {
    state.count = dropEntriesFrom(table, k, mark);
  } else {
    // Entries of rows below the mark are kept, so counting goes on from the stored count.
    state.count = statistics.count;
  }

  const std::size_t valueLength = keyValue(key, Bytes(table.schema.recordLength, 0)).size();
  // Sizes a batch by its entries, about 1,000,000 bytes: a value of 64 bytes gives 1000000 / 100 =
  // 10000 rows. The lower limit of 1 covers very long values.
  const std::size_t batchRows = std::max<std::size_t>(1, 1000000 / (valueLength + 36));
  std::map<Bytes, ZdbRecord> batch;
  std::size_t rowsInBatch = 0;
  forEachWithPrefix(*table.file, kindPrefix(table.table, kDataKind), [&](const ZdbRecord& record) {
    // The record number follows the four table bytes and the kind byte.
    const std::uint32_t number = idNumber(record.key().subspan(5));
    if (number < mark) return true;
    Bytes row(table.schema.recordLength, 0);
    std::copy_n(record.data().begin(), std::min(record.data().size(), row.size()), row.begin());
    // Key encoding expects ANSI text and converts it to OEM itself for an OEM key.
    if (table.schema.oem) convertRowToAnsi(table.schema.textRuns, row);
    if (!(key.has(kKeyOptional) && isBlank(key, row))) {
      ZdbRecord entry = makeEntry(key, table.table, row, number);
      Bytes entryKey(entry.key().begin(), entry.key().end());
      // try_emplace keeps the entry that came first, so a later row with the same key is the one
      // noted.
      auto [it, inserted] = batch.try_emplace(std::move(entryKey), std::move(entry));
      if (!inserted && entryRecordNumber(it->second) != number) state.noteDuplicate(number);
    }
    if (++rowsInBatch >= batchRows) {
      mergeBatch(table, k, batch, state);
      rowsInBatch = 0;
    }
    return true;
  });
  mergeBatch(table, k, batch, state);

  // The first duplicate becomes the new mark; without one the mark is 0 and the next build of a
  // declared key returns at once.
  setKeyStatistics(table, k, Statistics{state.count, state.firstDuplicate.value_or(0)});
  return state.firstDuplicate ? kCreatesDuplicateKey : kOk;
}

}  // namespace zdb
