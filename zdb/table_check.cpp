// The check of a file's tables on top of the structure check (table_check.h).

#include "zdb/table_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "zdb/btree.h"
#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/integrity_check.h"
#include "zdb/internal_error.h"
#include "zdb/key_value.h"
#include "zdb/record_kinds.h"
#include "zdb/row_fields.h"
#include "zdb/stored_schema.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

// What one walk over the file gathers for one table, so that its records can be compared with each
// other whatever order they came in. Statistics are filed by key number, with kDataKind standing
// for the rows.
struct TableRecords {
  std::optional<std::string> name;
  std::map<std::uint32_t, ZdbRecord> rows;  // by record number
  std::map<std::uint8_t, std::vector<ZdbRecord>> entries;
  std::map<std::uint8_t, Statistics> statistics;
  std::vector<ZdbRecord> definitionBlocks;
  std::vector<ZdbRecord> memoChunks;
};

using Findings = std::vector<std::string>;

// Walks the file record by record and sorts the records by table. search carries the key read last
// into the next call, so the walk goes on from there.
std::map<std::uint32_t, TableRecords> collectTables(ZdbFile& file, Findings& findings) {
  std::map<std::uint32_t, TableRecords> tables;
  PageCursor cursor;
  Bytes search;
  while (auto record = nextRecord(file, search, &cursor)) {
    search.assign(record->key().begin(), record->key().end());
    const RecordKind kind = kindOf(record->key());
    if (kind == RecordKind::kEmpty || kind == RecordKind::kTransactionMark) continue;
    // A name record's key holds the name after its first byte, not a table number, so it must be
    // dealt with before idNumber reads the key below.
    if (kind == RecordKind::kTableName) {
      const auto number = tableNumberOf(*record);
      const std::string name(record->key().begin() + 1, record->key().end());
      if (!number) {
        findings.push_back("the table name record '" + name + "' holds no table number");
      } else {
        tables[*number].name = name;
      }
      continue;
    }
    if (kind == RecordKind::kDamaged) {
      findings.push_back("a record of unknown kind (key length " + std::to_string(record->keyLength) + ")");
      continue;
    }
    // A record that gets this far creates its table's slot, so a table without a name record still
    // reaches checkTable and is reported there.
    TableRecords& table = tables[idNumber(record->key())];
    switch (kind) {
      case RecordKind::kData:
        // The record number starts at byte 5 of a row's key. A key entry has its key number at
        // byte 4, and a statistics record names what it counts at byte 5.
        table.rows.emplace(idNumber(record->key().subspan(5)), *record);
        break;
      case RecordKind::kKeyEntry:
        table.entries[record->key()[4]].push_back(*record);
        break;
      case RecordKind::kStatistics:
        if (auto statistics = readStatistics(*record)) {
          table.statistics[record->key()[5]] = *statistics;
        } else {
          findings.push_back("a statistics record of table " + std::to_string(idNumber(record->key())) +
                             " cannot be read");
        }
        break;
      case RecordKind::kDefinition:
        table.definitionBlocks.push_back(*record);
        break;
      case RecordKind::kMemo:
        table.memoChunks.push_back(*record);
        break;
      default:
        break;
    }
  }
  return tables;
}

// The row as the key entries are built from it, exactly recordLength bytes long: data of 90 bytes
// in a table of 100 gets 10 zeros at its end, and longer data is cut. A row of the wrong length,
// which checkWithSchema reports, can thus still be compared with its entries.
Bytes ansiRow(const TableSchema& schema, const ZdbRecord& data) {
  Bytes row(schema.recordLength, 0);
  std::copy_n(data.data().begin(), std::min(data.data().size(), row.size()), row.begin());
  if (schema.oem) convertRowToAnsi(schema.textRuns, row);
  return row;
}

// The findings of one key's entries against the rows.
void checkKey(const TableSchema& schema, const KeyDescriptor& key, std::uint32_t number, const TableRecords& table,
              const std::string& where, Findings& findings) {
  const auto found = table.entries.find(key.number);
  const std::vector<ZdbRecord> none;
  const std::vector<ZdbRecord>& entries = found == table.entries.end() ? none : found->second;
  const std::string label = where + ": key " + std::to_string(key.number) + " (" + key.name + ")";
  if (key.has(kKeyDynamic)) {
    if (!entries.empty()) findings.push_back(label + " is dynamic but has entries in the file");
    return;
  }
  const auto statistics = table.statistics.find(key.number);
  if (statistics == table.statistics.end()) {
    findings.push_back(label + " has no statistics record");
    return;
  }
  if (statistics->second.count != entries.size()) {
    findings.push_back(label + " counts " + std::to_string(statistics->second.count) + " entries but has " +
                       std::to_string(entries.size()));
  }
  for (const ZdbRecord& entry : entries) {
    // An entry whose record number cannot be read counts as record 0, and is reported as having no
    // row unless a row 0 exists.
    const auto recordNumber = entryRecordNumber(entry).value_or(0);
    if (!table.rows.contains(recordNumber)) {
      findings.push_back(label + " has an entry for record " + std::to_string(recordNumber) + ", which has no row");
    }
  }
  // Contents are compared only for a key that should be up to date. A count that does not match,
  // or an entry without a row, is reported above in either case.
  if (statistics->second.rebuildMark != 0 || key.has(kKeyNotMaintained)) return;
  // Whole entries are compared, so one with an old value does not count as present. If row 7
  // changed its key from A to B and the entry for A stayed, record 7 gets two findings: B is
  // missing and A is stray.
  std::set<Bytes> present;
  for (const ZdbRecord& entry : entries) present.insert(entry.bytes);
  std::set<Bytes> expected;
  for (const auto& [recordNumber, data] : table.rows) {
    const Bytes row = ansiRow(schema, data);
    // A blank row is not put in expected, so an entry found for it is reported as stray below.
    if (key.has(kKeyOptional) && isBlank(key, row)) continue;
    const ZdbRecord entry = makeEntry(key, number, row, recordNumber);
    expected.insert(entry.bytes);
    if (!present.contains(entry.bytes)) {
      findings.push_back(label + " has no entry (or a wrong one) for record " + std::to_string(recordNumber));
    }
  }
  for (const ZdbRecord& entry : entries) {
    // Entries without a row were reported above and are passed over here.
    if (!expected.contains(entry.bytes) && table.rows.contains(entryRecordNumber(entry).value_or(0))) {
      findings.push_back(label + " has a stray entry for record " + std::to_string(entryRecordNumber(entry).value_or(0)));
    }
  }
}

// Returns its findings instead of adding to a shared list, because checkTable may run it for two
// readings and keeps one of them.
Findings checkWithSchema(const TableSchema& schema, std::uint32_t number, const TableRecords& table,
                         const std::string& where) {
  Findings findings;
  for (const auto& [recordNumber, data] : table.rows) {
    if (data.data().size() != schema.recordLength) {
      findings.push_back(where + ": row " + std::to_string(recordNumber) + " has " +
                         std::to_string(data.data().size()) + " bytes, not " + std::to_string(schema.recordLength));
    }
  }
  const auto dataStatistics = table.statistics.find(kDataKind);
  if (dataStatistics == table.statistics.end()) {
    findings.push_back(where + ": no statistics record for the rows");
  } else if (dataStatistics->second.count != table.rows.size()) {
    findings.push_back(where + ": counts " + std::to_string(dataStatistics->second.count) + " rows but has " +
                       std::to_string(table.rows.size()));
  }
  for (const KeyDescriptor& key : schema.keys) checkKey(schema, key, number, table, where, findings);
  for (const auto& [keyNumber, entries] : table.entries) {
    // checkKey sees only the declared keys, so entries filed under other numbers are caught here.
    // Keys count from 0: with three of them, 3 is the first undeclared number.
    if (keyNumber >= schema.keys.size()) {
      findings.push_back(where + ": " + std::to_string(entries.size()) + " entries of undeclared key " +
                         std::to_string(keyNumber));
    }
  }
  for (const auto& [keyOrData, statistics] : table.statistics) {
    if (keyOrData != kDataKind && keyOrData >= schema.keys.size()) {
      findings.push_back(where + ": a statistics record of undeclared key " + std::to_string(keyOrData));
    }
  }
  for (const ZdbRecord& chunk : table.memoChunks) {
    const auto key = readMemoChunkKey(chunk);
    if (!key) {
      findings.push_back(where + ": a memo chunk that cannot be read");
      continue;
    }
    const std::string label = where + ": memo chunk " + std::to_string(key->memo) + "@" +
                              std::to_string(key->offset) + " of record " + std::to_string(key->recordNumber);
    if (!table.rows.contains(key->recordNumber)) findings.push_back(label + " belongs to no row");
    if (key->memo >= schema.memos.size()) findings.push_back(label + " belongs to an undeclared memo");
    if (key->offset % kMemoChunkSize != 0 || chunk.data().empty() || chunk.data().size() > kMemoChunkSize) {
      findings.push_back(label + " has a bad offset or length");
    }
  }
  return findings;
}

void checkTable(std::uint32_t number, const TableRecords& table, Findings& findings) {
  const std::string where = table.name ? "table '" + *table.name + "'" : "table " + std::to_string(number);
  if (!table.name) {
    findings.push_back(where + " has records but no table name");
    return;
  }
  const auto stream = joinDefinitionBlocks(table.definitionBlocks);
  const auto definition = stream ? readDefinitionStream(*stream) : std::nullopt;
  if (!definition) {
    findings.push_back(where + ": the definition cannot be read");
    return;
  }
  // The file does not say whether the table keeps OEM text: the reading
  // that explains the entries is the table's.
  std::optional<Findings> best;
  for (bool oem : {false, true}) {
    const auto schema = schemaOfDefinition(*definition, oem);
    // The conditions that make this fail do not depend on oem, so it fails on the first reading or
    // on neither, and best is set once the loop ends.
    if (!schema) {
      findings.push_back(where + ": the definition names fields it does not have");
      return;
    }
    Findings attempt = checkWithSchema(*schema, number, table, where);
    // Fewer findings win, and a tie keeps the first reading, ANSI. With 40 findings as ANSI and 2
    // as OEM, the 2 are reported.
    if (!best || attempt.size() < best->size()) best = std::move(attempt);
    if (best->empty()) break;
  }
  findings.insert(findings.end(), best->begin(), best->end());
}

}  // namespace

std::vector<std::string> checkTables(ZdbFile& file) {
  Findings findings;
  const auto tables = collectTables(file, findings);
  for (const auto& [number, table] : tables) checkTable(number, table, findings);
  return findings;
}

std::optional<std::string> emptyFileFinding(const std::string& path) {
  std::error_code error;
  // On an error file_size returns the largest value, not 0, so a missing file gives no finding
  // here and is left to the checks that follow.
  if (std::filesystem::file_size(path, error) != 0 || error) return std::nullopt;
  return "the file is empty (0 bytes)";
}

std::vector<std::string> checkZdbFile(const std::string& path) {
  if (auto empty = emptyFileFinding(path)) return {*empty};
  Findings findings = checkFileStructure(path);
  // The table walk reads through the file's pages, so it is made only when their structure has no
  // findings.
  if (!findings.empty()) return findings;
  try {
    int error = kOk;
    auto file = openZdbFile(path, OpenMode{FileAccess::read, FileSharing::denyNone, false}, error);
    if (!file) return {"the file cannot be opened (error " + std::to_string(error) + ")"};
    findings = checkTables(*file);
    closeZdbFile(std::move(file));
  } catch (const InternalError& failure) {
    // When checkTables throws, the findings it had gathered are lost, and this message alone is
    // returned.
    findings.push_back(internalErrorMessage(failure.check()));
  } catch (const DiskReadFailure&) {
    findings.push_back("a page cannot be read");
  }
  return findings;
}

}  // namespace zdb
