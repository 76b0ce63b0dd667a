// Adding, changing, deleting and reading rows, with holds and watches.
#include <algorithm>

#include "zdb/clock.h"
#include "zdb/driver_concurrency.h"
#include "zdb/driver_operations.h"
#include "zdb/error_codes.h"
#include "zdb/identifiers.h"
#include "zdb/key_maintenance.h"
#include "zdb/key_trees.h"
#include "zdb/key_value.h"
#include "zdb/row_store.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

constexpr std::int32_t kHoldRetryHundredths = 5;

// The record buffer, which holds the record length (checked when the table
// object was made).
ByteView buffer(const ZdbTable& table) { return ByteView(table.declaration.record).first(table.schema.recordLength); }

// The current row as stored now, into the table's stored-row buffer; false
// when it is gone.
bool loadStoredRow(ZdbTable& table) {
  table.storedRow.resize(table.schema.recordLength);
  return copyRow(*table.file, table.schema, table.table, table.current, table.storedRow, &table.cursors->row);
}

// The current row as stored now, into the table's stored-row buffer, in a
// visit that writes the record buffer in its place when `rewrite` says so.
RowVisit visitStoredRow(ZdbTable& table, FunctionRef<bool()> rewrite) {
  table.storedRow.resize(table.schema.recordLength);
  return visitRowToChange(*table.file, table.schema, table.table, table.current, table.storedRow, buffer(table),
                          rewrite, &table.cursors->row);
}

// Adds `change` to the data count; false when the table has no data statistics.
bool adjustDataCount(ZdbTable& table, int change) {
  return adjustTableCount(*table.file, table.table, kDataKind, change, &table.cursors->statistics);
}

int addRow(ZdbTable& table, bool append) {
  releaseHeld(table);
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  ZdbFile& file = *table.file;
  // The number is used up even when the add fails below.
  const std::uint32_t number = idNumber(issueId(file));

  const ByteView row = buffer(table);
  if (const int error = maintainEntries(table, row, std::nullopt, number, table.schema.keys.size(), append);
      error != kOk) {
    return error;
  }
  writeRow(file, table.schema, table.table, number, row, &table.cursors->row);
  if (!adjustDataCount(table, +1)) {
    // Without its statistics the table cannot count the row: take it out again.
    removeRow(file, table.table, number);
    maintainEntries(table, std::nullopt, row, number, table.schema.keys.size(), append);
    return kAccessDenied;
  }
  table.rowCopy.assign(row.begin(), row.end());
  if (!append) table.current = number;
  storeMemos(file, table.schema, table.declaration, table.table, number, MemoMode::add, &table.cursors->memos);
  return kOk;
}

std::optional<std::uint32_t> recordOfPositionString(ByteView text) {
  if (text.size() < 4) return std::nullopt;
  return idNumber(text.first(4));
}

// The entry of the buffer's value in a key: for a key with duplicates the
// first entry with that value, for others the exact one.
std::optional<ZdbRecord> entryOfBuffer(ZdbTable& table, std::size_t k) {
  const KeyDescriptor& key = table.schema.keys[k];
  const ZdbRecord probe = makeEntry(key, table.table, buffer(table), 0);
  if (!key.has(kKeyDuplicates)) return findEntry(table, k, probe.key());
  const ByteView value = probe.key().first(probe.keyLength - 4);
  auto entry = nextEntry(table, k, probe.key());
  if (!entry || entry->keyLength != probe.keyLength || !startsWith(entry->key(), value)) return std::nullopt;
  return entry;
}

bool holdWithRetry(ZdbTable& table, std::uint32_t number) {
  const std::int32_t start = clockHundredths();
  for (;;) {
    if (holdRow(*table.file, number)) return true;
    if (table.holdSeconds && hundredthsBetween(start, clockHundredths()) >= *table.holdSeconds * 100) return false;
    sleepHundredths(kHoldRetryHundredths);
  }
}

}  // namespace

void releaseHeld(ZdbTable& table) {
  if (table.held != 0 && table.file != nullptr) releaseRow(*table.file, table.held);
  table.held = 0;
}

int readRowInto(ZdbTable& table, std::uint32_t number) {
  releaseHeld(table);
  table.current = 0;
  if (!loadRow(table, number)) return kRecordNotFound;
  return takeFoundRow(table, number);
}

bool loadRow(ZdbTable& table, std::uint32_t number) {
  table.storedRow.resize(table.schema.recordLength);
  return copyRow(*table.file, table.schema, table.table, number, table.storedRow, &table.cursors->row);
}

int takeFoundRow(ZdbTable& table, std::uint32_t number) {
  releaseHeld(table);
  table.current = 0;
  if (table.holdNext) {
    if (!holdWithRetry(table, number)) return kRecordIsAlreadyHeld;
    table.held = number;
  }
  table.memosSkipped = table.skipMemosNext;
  if (!table.skipMemosNext) {
    storeMemos(*table.file, table.schema, table.declaration, table.table, number, MemoMode::load, &table.cursors->memos);
  }
  std::copy(table.storedRow.begin(), table.storedRow.end(), table.declaration.record.begin());
  // The row as read is now the row copy; the old copy's memory serves the next read.
  std::swap(table.rowCopy, table.storedRow);
  table.current = number;
  table.watched = table.watchNext;
  table.holdNext = table.watchNext = table.skipMemosNext = false;
  table.holdSeconds.reset();
  return kOk;
}

int operationAdd(ZdbTable& table, const DriverArgs&, DriverResult&) { return addRow(table, false); }
int operationAppend(ZdbTable& table, const DriverArgs&, DriverResult&) { return addRow(table, true); }

int operationPut(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  if (table.current == 0) return kRecordNotAvailable;
  ZdbFile& file = *table.file;
  int error = kOk;
  {
    const RowClaim claim(file, table.current);
    if (claim.refused()) return kAccessDenied;
    const ByteView row = buffer(table);
    // A change that leaves every key entry as it is writes the row in the
    // visit that reads the stored one; any other is checked and made below.
    const RowVisit visit = visitStoredRow(table, [&] {
      const ByteView stored = table.storedRow;
      return (!table.watched || std::ranges::equal(stored, table.rowCopy)) && !std::ranges::equal(row, stored) &&
             entriesUnchanged(table, row, stored);
    });
    if (visit == RowVisit::missing) return kRecordNotAvailable;
    const ByteView stored = table.storedRow;
    if (visit == RowVisit::kept) {
      if (table.watched && !std::ranges::equal(stored, table.rowCopy)) return kRecordChangedByAnotherStation;
      if (!std::ranges::equal(row, stored)) {
        error = maintainEntries(table, row, stored, table.current, table.schema.keys.size(), false);
        if (error != kOk) return error;
        rewriteRow(file, table.schema, table.table, table.current, row, &table.cursors->row);
      }
    }
    table.rowCopy.assign(row.begin(), row.end());
    if (!table.memosSkipped) {
      storeMemos(file, table.schema, table.declaration, table.table, table.current, MemoMode::replace,
                 &table.cursors->memos);
    }
  }
  releaseHeld(table);
  table.watched = false;
  return error;
}

int operationPutAt(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  table.current = static_cast<std::uint32_t>(std::max(args.number, 0));
  if (table.current != 0) table.state |= kCurrent;
  return operationPut(table, args, result);
}

int operationDelete(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (const int error = switchToWriting(*table.file); error != kOk) return error;
  if (table.current == 0) return kRecordNotAvailable;
  ZdbFile& file = *table.file;
  {
    const RowClaim claim(file, table.current);
    if (claim.refused()) return kRecordNotAvailable;
    if (!loadStoredRow(table)) return kRecordNotAvailable;
    maintainEntries(table, std::nullopt, ByteView(table.storedRow), table.current, table.schema.keys.size(), false);
    removeRow(file, table.table, table.current);
    storeMemos(file, table.schema, table.declaration, table.table, table.current, MemoMode::remove, &table.cursors->memos);
    adjustDataCount(table, -1);
  }
  releaseHeld(table);
  table.current = 0;
  table.watched = false;
  return kOk;
}

int operationGetByKey(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  const int k = keyArgument(table, args);
  releaseHeld(table);
  table.current = 0;
  if (k < 0) return kRecordNotFound;
  const auto entry = entryOfBuffer(table, static_cast<std::size_t>(k));
  if (!entry) return kRecordNotFound;
  return readRowInto(table, entryRecordNumber(*entry).value_or(0));
}

int operationGetByRecord(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  if (args.number <= 0) {
    releaseHeld(table);
    table.current = 0;
    return kRecordNotFound;
  }
  return readRowInto(table, static_cast<std::uint32_t>(args.number));
}

int operationReget(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  const auto number = recordOfPositionString(args.text);
  if (!number || *number == 0) return kRecordNotFound;
  return readRowInto(table, *number);
}

// The string names the row by its record number and its key value as last
// read: the key's entry of both must still be there, so a row whose key value
// another program changed since is not found.
int operationRegetByKey(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  releaseHeld(table);
  table.current = 0;
  const auto number = recordOfPositionString(args.text);
  const int k = keyArgument(table, args);
  if (!number || *number == 0 || k < 0) return kRecordNotFound;
  const auto key = static_cast<std::size_t>(k);
  const ByteView text(args.text);
  Bytes entryKey = keyPrefix(table, key);
  entryKey.insert(entryKey.end(), text.begin() + 4, text.end());
  if (table.schema.keys[key].has(kKeyDuplicates)) entryKey.insert(entryKey.end(), text.begin(), text.begin() + 4);
  const auto entry = findEntry(table, key, entryKey);
  if (!entry || entryRecordNumber(*entry) != number) return kRecordNotFound;
  return readRowInto(table, *number);
}

int operationHold(ZdbTable& table, const DriverArgs&, DriverResult&) {
  table.holdNext = true;
  table.holdSeconds.reset();
  return kOk;
}

int operationHoldFor(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  table.holdNext = true;
  table.holdSeconds = std::max(args.number, 0);
  return kOk;
}

int operationWatch(ZdbTable& table, const DriverArgs&, DriverResult&) {
  table.watchNext = true;
  return kOk;
}

int operationSkipMemos(ZdbTable& table, const DriverArgs&, DriverResult&) {
  table.skipMemosNext = true;
  return kOk;
}

int operationRelease(ZdbTable& table, const DriverArgs&, DriverResult&) {
  releaseHeld(table);
  return kOk;
}

}  // namespace zdb
