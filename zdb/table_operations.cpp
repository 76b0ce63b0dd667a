// Counts, positions, duplicate tests, builds, Empty, Pack, locks, transactions
// and stream mode.
#include "zdb/btree.h"
#include "zdb/driver_concurrency.h"
#include "zdb/driver_operations.h"
#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/key_maintenance.h"
#include "zdb/key_trees.h"
#include "zdb/key_value.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

// Results are signed, so a count above 2147483647 comes out negative: 3000000000 becomes
// -1294967296.
std::int32_t asResult(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Reads the stored count instead of walking the rows; a table without a statistics record counts
// as 0.
std::uint32_t dataCount(ZdbTable& table) {
  return readTableStatistics(*table.file, table.table, kDataKind).value_or(Statistics{}).count;
}

// True when the buffer would duplicate an entry of a row other than the current one.
bool duplicates(ZdbTable& table, std::size_t k) {
  const KeyDescriptor& key = table.schema.keys[k];
  if (key.has(kKeyDuplicates)) return false;
  const Bytes row(table.declaration.record.begin(), table.declaration.record.begin() + table.schema.recordLength);
  // A blank row is left out of an optional key, so it cannot collide there.
  if (key.has(kKeyOptional) && isBlank(key, row)) return false;
  const ZdbRecord entry = makeEntry(key, table.table, row, 0);
  const auto found = findEntry(table, k, entry.key());
  // An entry of the current row is the row itself, not a duplicate. With current at 0, as after an
  // open, any entry found belongs to another row.
  return found && entryRecordNumber(*found) != table.current;
}

}  // namespace

// Gives an index into schema.keys, or -1 for a key the table does not have. Callers must test for
// -1 before they convert it to std::size_t.
int keyArgument(const ZdbTable& table, const DriverArgs& args) {
  const int k = table.keyIndex(args.key);
  if (k < 0 || static_cast<std::size_t>(k) >= table.schema.keys.size()) return -1;
  return k;
}

int operationRecords(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.value = asResult(dataCount(table));
  return kOk;
}

int operationKeyRecords(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  const int k = keyArgument(table, args);
  if (k < 0) return kRecordNotAvailable;
  result.value = asResult(keyStatistics(table, static_cast<std::size_t>(k)).count);
  return kOk;
}

int operationBytes(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  const std::uint32_t length = table.schema.recordLength;
  // With a current record this is the length of one record, otherwise that of all rows: 100 rows
  // of 40 bytes give 4000.
  result.value = asResult(table.is(kCurrent) ? length : dataCount(table) * length);
  return kOk;
}

int operationPosition(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.value = asResult(table.current);
  return kOk;
}

int operationPositionString(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  // The position string is the row number alone, in the byte form idBytes gives it.
  const ZdbId id = idBytes(table.current);
  table.positionString.assign(id.begin(), id.end());
  result.text = table.positionString;
  return kOk;
}

int operationKeyPositionString(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  const int k = keyArgument(table, args);
  if (k < 0) return kRecordNotAvailable;
  const ZdbId id = idBytes(table.current);
  table.positionString.assign(id.begin(), id.end());
  Bytes row = table.rowCopy;
  // rowCopy is empty after an open. It is filled with zeros to the record length, so that keyValue
  // finds every component inside the row.
  row.resize(table.schema.recordLength, 0);
  const Bytes value = keyValue(table.schema.keys[static_cast<std::size_t>(k)], row);
  // The key value follows the row number, so the string's length depends on the key.
  table.positionString.insert(table.positionString.end(), value.begin(), value.end());
  result.text = table.positionString;
  return kOk;
}

// The answer is in result.value, and the return is kOk either way. Dynamic keys are passed over,
// and the first duplicate found ends the search.
int operationHasDuplicate(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.value = 0;
  for (std::size_t k = 0; k < table.schema.keys.size(); ++k) {
    if (table.schema.keys[k].has(kKeyDynamic)) continue;
    if (duplicates(table, k)) {
      result.value = 1;
      break;
    }
  }
  return kOk;
}

int operationKeyHasDuplicate(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  const int k = keyArgument(table, args);
  if (k < 0) return kRecordNotAvailable;
  result.value = duplicates(table, static_cast<std::size_t>(k)) ? 1 : 0;
  return kOk;
}

namespace {

// The first error ends the loop, so the keys after it are not built. Dynamic keys and keys that
// are not maintained are left to their own operations.
int buildMaintainedKeys(ZdbTable& table) {
  int error = switchToWriting(*table.file);
  for (std::size_t k = 0; k < table.schema.keys.size() && error == kOk; ++k) {
    const KeyDescriptor& key = table.schema.keys[k];
    if (key.has(kKeyNotMaintained) || key.has(kKeyDynamic)) continue;
    error = buildKey(table, k);
  }
  return error;
}

}  // namespace

int operationBuildAll(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (table.is(kOpen)) return buildMaintainedKeys(table);
  // Not open: the build opens the file for itself, and closes it on every way out.
  if (const int error = openTable(table, 0x22); error != kOk) return error;
  int error = kOk;
  try {
    error = buildMaintainedKeys(table);
  } catch (...) {
    discardChanges(*table.file);
    try {
      // A failure to close is swallowed here so that the exception from the build is the one the
      // caller gets.
      closeTable(table);
    } catch (...) {
    }
    throw;
  }
  const int closeError = closeTable(table);
  // An error from the build goes before one from the close.
  return error != kOk ? error : closeError;
}

int operationBuildKey(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  if (!table.is(kOpen)) return kFileNotOpen;
  const int k = keyArgument(table, args);
  if (k < 0) return kRecordNotAvailable;
  // Unlike the build of all keys, this one also accepts a key that is not maintained, as long as
  // it is named.
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  return buildKey(table, static_cast<std::size_t>(k));
}

int operationBuildDynamic(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  const int k = keyArgument(table, args);
  // An unknown key and a key that is not dynamic get the same error.
  if (k < 0 || !table.schema.keys[static_cast<std::size_t>(k)].has(kKeyDynamic)) return kInvalidIndexString;
  // Parsed into a local list first, so a bad text leaves the key's present components as they
  // were.
  std::vector<KeyComponent> components;
  const std::string text(args.text.begin(), args.text.end());
  if (const int error = parseDynamicComponents(table.schema, text, components); error != kOk) return error;
  table.schema.keys[static_cast<std::size_t>(k)].components = std::move(components);
  return buildKey(table, static_cast<std::size_t>(k));
}

int operationEmpty(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  // Held rows are released before their records are deleted.
  releaseHeld(table);
  deleteTableRecords(*table.file, table.table);
  // The definition and the statistics are written again under the same table number, so
  // table.table stays valid for this open table.
  writeDefinitionAndStatistics(*table.file, table.table, table.schema);
  table.dynamicKeys.clear();
  table.current = 0;
  return kOk;
}

int operationPack(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  // cutToCommittedEnd flushes before it trims, so pending changes are written first.
  if (const int error = cutToCommittedEnd(*table.file); error != kOk) return error;
  table.current = 0;
  return kOk;
}

int operationLock(ZdbTable& table, const DriverArgs&, DriverResult&) {
  // No number is passed here, which is not the same as the 0 that operationLockFor can pass.
  return lockTableFor(*table.file, table.table, std::nullopt);
}

int operationLockFor(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  // Negative numbers are raised to 0: -5 asks for the same as 0.
  return lockTableFor(*table.file, table.table, std::max(args.number, 0));
}

int operationUnlock(ZdbTable& table, const DriverArgs&, DriverResult&) {
  unlockTableOf(*table.file, table.table);
  // The bit is cleared and then set again if the open mode itself is exclusive. After an unlock, a
  // table opened with 0x22 keeps it and one opened with 0x42 loses it.
  table.state &= ~kExclusive;
  if (exclusiveOpen(table.mode)) table.state |= kExclusive;
  return kOk;
}

int operationLogout(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  // Zero and negative numbers are passed on as no number, unlike in operationLockFor, where they
  // become 0.
  return joinTransaction(table, args.number > 0 ? std::optional<std::int32_t>(args.number) : std::nullopt);
}

int operationCommit(ZdbTable& table, const DriverArgs&, DriverResult&) {
  const int error = commitTransaction();
  // Runs even when the commit has failed, so the file is not kept by a failed transaction; the
  // commit's error is still the one reported.
  const int releaseError = releaseAfterOperation(*table.file);
  return error != kOk ? error : releaseError;
}

int operationRollback(ZdbTable& table, const DriverArgs&, DriverResult&) {
  // Takes no table: the rollback covers the transaction as a whole, not just this table's changes.
  rollbackTransaction();
  return kOk;
}

// Accepted and answered with success, but changes nothing.
int operationStream(ZdbTable&, const DriverArgs&, DriverResult&) { return kOk; }

int operationFlush(ZdbTable& table, const DriverArgs&, DriverResult&) { return flush(*table.file); }

int operationKeyNumber(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  // Numbers start at 1, and the -1 for an unknown key becomes 0: the key at index 2 gives 3.
  result.value = keyArgument(table, args) + 1;
  return kOk;
}

}  // namespace zdb
