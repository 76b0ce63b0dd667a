// Sequences in record and key order: their start (SetFile ... ResetKey), and
// Next, Previous, AtStart, AtEnd and Skip, which walk from the position.
#include "zdb/btree.h"
#include "zdb/driver_operations.h"
#include "zdb/error_codes.h"
#include "zdb/internal_error.h"
#include "zdb/key_trees.h"
#include "zdb/key_value.h"
#include "zdb/row_store.h"
#include "zdb/zdb_file.h"
#include "zdb/table_records.h"

namespace zdb {
namespace {

constexpr std::uint32_t kLastRecordNumber = 0xFFFFFFFF;

bool recordOrderStart(SequenceStart start) {
  return start == SequenceStart::file || start == SequenceStart::fileAt || start == SequenceStart::fileByKey;
}

Bytes toBytes(ByteView view) { return Bytes(view.begin(), view.end()); }

// The table's data record after (forward) or before the search key.
std::optional<ZdbRecord> dataBeside(ZdbTable& table, ByteView search, bool forward) {
  auto record = forward ? nextRecord(*table.file, search, &table.cursors->sequence)
                        : previousRecord(*table.file, search, &table.cursors->sequence);
  if (!record || !hasKindPrefix(record->key(), table.table, kDataKind) || record->keyLength != 9) {
    return std::nullopt;
  }
  return record;
}

std::optional<ZdbRecord> firstData(ZdbTable& table, bool forward) {
  return forward ? dataBeside(table, kindPrefix(table.table, kDataKind), true)
                 : dataBeside(table, kindPrefix(table.table, kDataKind + 1), false);
}

// Damage a read in key order passes over: told once where it is met, naming
// the file, and the read goes on with what can still be read.
void reportDamage(ZdbTable& table, int check) { reportRuntimeError(internalErrorMessage(check), fileName(*table.file)); }

// The entry after (forward) or before the search key, past any part of the
// key's tree that cannot be read.
std::optional<ZdbRecord> entryBeside(ZdbTable& table, std::size_t k, ByteView search, bool forward) {
  const auto report = [&table](int check) { reportDamage(table, check); };
  const PassedDamage passed(report);
  return forward ? nextEntry(table, k, search, &passed) : previousEntry(table, k, search, &passed);
}

std::optional<ZdbRecord> firstEntry(ZdbTable& table, std::size_t k, bool forward) {
  if (forward) return entryBeside(table, k, keyPrefix(table, k), true);
  Bytes after = keyPrefix(table, k);
  ++after.back();
  return entryBeside(table, k, after, false);
}

// The entry with exactly this key. One in a part of the tree that cannot be
// read counts as absent, unreported: the walk from the same key that follows
// it meets that damage first and reports it.
std::optional<ZdbRecord> readableEntry(ZdbTable& table, std::size_t k, ByteView entryKey) {
  try {
    return findEntry(table, k, entryKey);
  } catch (const InternalError&) {
    return std::nullopt;
  }
}

// The entry at a probe (an entry key with a record number at its end): the
// exact one if any, else the next (previous) one.
std::optional<ZdbRecord> entryAt(ZdbTable& table, std::size_t k, Bytes probe, bool forward, bool exactRecord) {
  const KeyDescriptor& key = table.schema.keys[k];
  if (!key.has(kKeyDuplicates)) {
    probe.resize(probe.size() - 4);
    if (auto exact = readableEntry(table, k, probe)) return exact;
    return entryBeside(table, k, probe, forward);
  }
  if (!exactRecord) {
    const std::uint8_t fill = forward ? 0x00 : 0xFF;
    std::fill(probe.end() - 4, probe.end(), fill);
  } else if (auto exact = readableEntry(table, k, probe)) {
    return exact;
  }
  return entryBeside(table, k, probe, forward);
}

// The record the sequence reaches next in a direction, without moving.
std::optional<ZdbRecord> locate(ZdbTable& table, const Sequence& s, bool forward) {
  if (!s.fresh) {
    return s.keyOrder ? entryBeside(table, s.key, s.search, forward) : dataBeside(table, s.search, forward);
  }
  switch (s.start) {
    case SequenceStart::file:
      return firstData(table, forward);
    case SequenceStart::fileAt: {
      const DataKey key = dataKey(table.table, s.recordNumber);
      if (auto exact = findRecord(*table.file, key)) return exact;
      if (auto beside = dataBeside(table, key, forward)) return beside;
      return firstData(table, false);
    }
    case SequenceStart::key:
      return firstEntry(table, s.key, forward);
    case SequenceStart::keyAt:
    case SequenceStart::fileByKey:
      return entryAt(table, s.key, s.search, forward, false);
    case SequenceStart::keyAtValueRecord:
      return entryAt(table, s.key, s.search, forward, true);
    case SequenceStart::keyAtRecord: {
      const auto row = readRow(*table.file, table.schema, table.table, s.recordNumber);
      if (!row) return firstEntry(table, s.key, false);
      const ZdbRecord entry = makeEntry(table.schema.keys[s.key], table.table, *row, s.recordNumber);
      if (auto exact = readableEntry(table, s.key, entry.key())) return exact;
      return entryBeside(table, s.key, entry.key(), forward);
    }
  }
  return std::nullopt;
}

bool isDataRecord(const ZdbRecord& record, std::uint32_t table) {
  return record.keyLength == 9 && hasKindPrefix(record.key(), table, kDataKind);
}

std::uint32_t recordNumberOf(const ZdbRecord& record, std::uint32_t table) {
  if (isDataRecord(record, table)) return idNumber(record.key().subspan(5));
  return entryRecordNumber(record).value_or(0);
}

// The sequence after returning `record`.
void advance(ZdbTable& table, Sequence& s, const ZdbRecord& record) {
  const bool recordOrder = s.fresh ? recordOrderStart(s.start) : !s.keyOrder;
  s.fresh = false;
  s.keyOrder = !recordOrder;
  if (recordOrder && !isDataRecord(record, table.table)) {
    const DataKey key = dataKey(table.table, recordNumberOf(record, table.table));
    s.search.assign(key.begin(), key.end());
  } else {
    s.search.assign(record.key().begin(), record.key().end());
  }
}

// The row an entry names, false when it is missing. A row on a page that no
// longer decodes is reported and then passed over as a missing row is, so
// that a read in key order goes on to the rows that can still be read.
bool loadRowOfEntry(ZdbTable& table, std::uint32_t number) {
  try {
    return loadRow(table, number);
  } catch (const InternalError& damage) {
    reportDamage(table, damage.check());
    table.cursors->row.detach();
    return false;
  }
}

// The row of a record the sequence reached into table.storedRow: the data
// record itself, or the row an entry names; false when that row is missing.
bool loadRowOf(ZdbTable& table, const ZdbRecord& record, std::uint32_t number) {
  if (!isDataRecord(record, table.table)) return loadRowOfEntry(table, number);
  table.storedRow.resize(table.schema.recordLength);
  rowOfData(table.schema, record.data(), table.storedRow);
  return true;
}

// Finds the next row in a direction from `s`, loads it into table.storedRow
// and moves `s` past it, skipping entries whose row is missing; `s` is left
// as it was when no row is left.
std::optional<std::uint32_t> walk(ZdbTable& table, Sequence& s, bool forward) {
  std::optional<Sequence> start;  // kept once an entry is skipped
  for (;;) {
    auto record = locate(table, s, forward);
    if (!record) break;
    const std::uint32_t number = recordNumberOf(*record, table.table);
    const bool loaded = loadRowOf(table, *record, number);
    if (!loaded && !start) start = s;
    advance(table, s, *record);
    if (loaded) return number;
  }
  if (start) s = std::move(*start);
  return std::nullopt;
}

// The next row in a direction; the sequence moves only when `move` is set.
std::optional<std::uint32_t> step(ZdbTable& table, bool forward, bool move) {
  if (move) return walk(table, table.sequence, forward);
  Sequence probe = table.sequence;
  return walk(table, probe, forward);
}

int readInSequence(ZdbTable& table, bool forward) {
  table.current = 0;
  const auto number = step(table, forward, true);
  if (!number) return kRecordNotAvailable;
  return takeFoundRow(table, *number);
}

Bytes probeOf(ZdbTable& table, std::size_t k, std::uint32_t recordNumber) {
  const ZdbRecord entry = makeEntry(table.schema.keys[k], table.table, table.declaration.record, recordNumber);
  Bytes probe = toBytes(entry.bytes);  // key, then the record number (as data without duplicates)
  probe.resize(entry.keyLength);
  if (!table.schema.keys[k].has(kKeyDuplicates)) {
    const ZdbId id = idBytes(recordNumber);
    probe.insert(probe.end(), id.begin(), id.end());
  }
  return probe;
}

}  // namespace

int operationSetSequence(int code, ZdbTable& table, const DriverArgs& args) {
  Sequence s;
  const bool byKey = code != kSetFile && code != kSetFileAt && code != kResetFile;
  const int k = byKey ? keyArgument(table, args) : 0;
  if (k < 0) return kRecordNotAvailable;
  s.key = static_cast<std::size_t>(k);
  const std::uint32_t number = static_cast<std::uint32_t>(std::max(args.number, 0));
  switch (code) {
    case kSetFile:
      s.start = SequenceStart::file;
      break;
    case kSetFileAt:
      s.start = number == 0 ? SequenceStart::file : SequenceStart::fileAt;
      s.recordNumber = number;
      break;
    case kResetFile:
      if (args.text.size() < 4) return kRecordNotAvailable;
      s.start = SequenceStart::fileAt;
      s.recordNumber = idNumber(ByteView(args.text).first(4));
      break;
    case kSetFileByKey:
      s.start = SequenceStart::fileByKey;
      s.search = probeOf(table, s.key, 0);
      break;
    case kSetKey:
      s.start = SequenceStart::key;
      break;
    case kSetKeyAt:
      s.start = SequenceStart::keyAt;
      s.search = probeOf(table, s.key, 0);
      break;
    case kSetKeyAtRecord:
      s.start = number == 0 ? SequenceStart::key : SequenceStart::keyAtRecord;
      s.recordNumber = number;
      break;
    case kSetKeyAtValueRecord:
      s.start = SequenceStart::keyAtValueRecord;
      s.search = probeOf(table, s.key, number);
      break;
    case kResetKey: {
      if (args.text.size() < 4) return kRecordNotAvailable;
      s.start = SequenceStart::keyAtValueRecord;
      s.search = keyPrefix(table, s.key);
      s.search.insert(s.search.end(), args.text.begin() + 4, args.text.end());
      s.search.insert(s.search.end(), args.text.begin(), args.text.begin() + 4);
      break;
    }
  }
  s.keyOrder = !recordOrderStart(s.start);
  table.sequence = std::move(s);
  releaseHeld(table);
  table.current = 0;
  return kOk;
}

int operationNext(ZdbTable& table, const DriverArgs&, DriverResult&) { return readInSequence(table, true); }
int operationPrevious(ZdbTable& table, const DriverArgs&, DriverResult&) { return readInSequence(table, false); }

int operationAtStart(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.value = step(table, false, false) ? 0 : 1;
  return kOk;
}

int operationAtEnd(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.value = step(table, true, false) ? 0 : 1;
  return kOk;
}

int operationSkip(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  releaseHeld(table);
  table.current = 0;
  const bool forward = args.number >= 0;
  for (std::int64_t n = args.number < 0 ? -std::int64_t{args.number} : args.number; n > 0; --n) {
    if (!step(table, forward, true)) return kRecordNotAvailable;
  }
  return kOk;
}

}  // namespace zdb
