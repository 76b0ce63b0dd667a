/*
 * Stores a table's name, definition and statistics as records of the file's B-tree. A new table
 * gets its number first, because the name record leads to it and the other records' keys are built
 * from it. Later calls go from name to number with findTable and from number to record. Nothing is
 * remembered between calls except in the ZdbFile handed in.
 */
#include "zdb/table_records.h"

#include <algorithm>

#include "zdb/btree.h"
#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/identifiers.h"

namespace zdb {

bool startsWith(ByteView bytes, ByteView prefix) {
  // The size test comes first because std::equal would otherwise read past the end of a shorter
  // key. An empty prefix matches everything.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

Bytes kindPrefix(std::uint32_t table, std::uint8_t kind) {
  const ZdbId id = idBytes(table);
  return Bytes{id[0], id[1], id[2], id[3], kind};
}

bool hasKindPrefix(ByteView key, std::uint32_t table, std::uint8_t kind) {
  // The key must be longer than kIdLength, since the kind byte sits at that index; a bare table
  // number does not match.
  return key.size() > kIdLength && idNumber(key) == table && key[kIdLength] == kind;
}

std::optional<std::uint32_t> findTable(ZdbFile& file, std::string_view name) {
  const auto record = findRecord(file, tableNameKey(name));
  if (!record) return std::nullopt;
  return tableNumberOf(*record);
}

void writeDefinitionAndStatistics(ZdbFile& file, std::uint32_t table, const TableSchema& schema) {
  for (ZdbRecord& block : definitionBlocks(table, writeDefinitionStream(definitionOf(schema)))) {
    insertRecord(file, std::move(block));
  }
  writeTableStatistics(file, table, kDataKind, {});
  for (const KeyDescriptor& key : schema.keys) {
    // A dynamic key gets no record here, so readTableStatistics gives none for it until one is
    // written.
    if (!key.has(kKeyDynamic)) writeTableStatistics(file, table, key.number, {});
  }
}

std::uint32_t createTable(ZdbFile& file, std::string_view name, const TableSchema& schema) {
  const std::uint32_t table = idNumber(issueId(file));
  insertRecord(file, tableNameRecord(name, table));
  writeDefinitionAndStatistics(file, table, schema);
  return table;
}

std::optional<Bytes> readDefinition(ZdbFile& file, std::uint32_t table) {
  std::vector<ZdbRecord> blocks;
  forEachWithPrefix(file, kindPrefix(table, kDefinitionKind), [&](ZdbRecord&& record) {
    blocks.push_back(std::move(record));
    return true;
  });
  return joinDefinitionBlocks(blocks);
}

int compareStoredDefinition(ZdbFile& file, std::uint32_t table, const TableSchema& schema) {
  const auto stream = readDefinition(file, table);
  // Parsing comes before comparing, so that blocks which join but cannot be read count as damage
  // and not as a differing schema.
  if (!stream || !readDefinitionStream(*stream)) return kInvalidDataFile;
  return compareDefinition(*stream, schema);
}

std::optional<Statistics> readTableStatistics(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData) {
  const auto record = findRecord(file, statisticsKey(table, keyOrData));
  if (!record) return std::nullopt;
  return readStatistics(*record);
}

void writeTableStatistics(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData, const Statistics& statistics) {
  insertRecord(file, statisticsRecord(table, keyOrData, statistics));
}

std::uint32_t countAfter(std::uint32_t count, int change) {
  // The sum is made in 64 bits with a sign and then cut to 32: 5 with -2 gives 3, and 0 with -1
  // gives 4294967295.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(count) + change);
}

bool adjustTableCount(ZdbFile& file, std::uint32_t table, std::uint8_t keyOrData, int change, PageCursor* place) {
  return changeRecordData(
      file, statisticsKey(table, keyOrData),
      [&](std::span<std::uint8_t> data) {
        auto statistics = statisticsOfData(data);
        if (!statistics) return false;
        statistics->count = countAfter(statistics->count, change);
        rewriteStatistics(data, *statistics);
        return true;
      },
      place);
}

void deleteTableRecords(ZdbFile& file, std::uint32_t table) {
  const ZdbId id = idBytes(table);
  const Bytes prefix(id.begin(), id.end());
  // The walk starts at the next table number: for table 5 the search begins at the bytes of 6, and
  // the record before that is the last one of table 5. The first key without table 5's prefix ends
  // it, which also covers a table with no records.
  const ZdbId after = idBytes(table + 1);
  Bytes search(after.begin(), after.end());
  for (;;) {
    auto record = previousRecord(file, search);
    if (!record || !startsWith(record->key(), prefix)) return;
    // The key is copied because it serves twice: it names the record to remove and, once that is
    // gone, still bounds the next step backwards.
    search.assign(record->key().begin(), record->key().end());
    removeRecord(file, search);
  }
}

}  // namespace zdb
