/*
 * Builds a new table file from what can still be read of a damaged one. The source is opened for
 * reading, each placed page is decoded by itself, and the records of its leaves are sorted by
 * table in memory. For each table whose name and definition survive, the copy gets its rows and
 * memo chunks, while key entries and counts are made afresh from the rows. The source is read
 * before the copy is created, and a copy that cannot be completed is removed again. Losses are
 * counted in the SalvageResult along the way.
 */
#include "zdb/salvage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "zdb/btree.h"
#include "zdb/definition_stream.h"
#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/frame_io.h"
#include "zdb/header_access.h"
#include "zdb/internal_error.h"
#include "zdb/key_value.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/record_kinds.h"
#include "zdb/row_store.h"
#include "zdb/stored_schema.h"
#include "zdb/zdb_file.h"

namespace zdb {

// With 100 rows counted, 90 found and 88 copied, 12 are lost. A missing count, or one below the
// rows copied (which would wrap around in unsigned arithmetic), gives way to found minus copied,
// here 2.
std::uint32_t SalvagedTable::rowsLost() const {
  if (rowsCounted && *rowsCounted >= rowsCopied) return *rowsCounted - rowsCopied;
  return rowsFound - rowsCopied;
}

namespace {

Bytes toBytes(ByteView view) { return Bytes(view.begin(), view.end()); }

// What the readable leaves hold, table by table.
struct FoundTable {
  std::optional<std::string> name;
  std::map<std::uint32_t, ZdbRecord> rows;  // by record number
  // Evidence for the choice of character set in schemaOf; the copy gets newly made entries
  // instead.
  std::set<Bytes> entries;                  // whole entry records as stored
  std::optional<Statistics> rowStatistics;
  // By key: a page that two damaged regions both claim is read twice.
  std::map<Bytes, ZdbRecord> definitionBlocks;
  std::map<Bytes, ZdbRecord> memoChunks;
};

struct Found {
  std::map<std::uint32_t, FoundTable> tables;
  // Starts at the header's value and is raised by writeCopy to cover the numbers of the tables and
  // rows it copies.
  ZdbId lastId{};
};

void take(const ZdbRecord& record, Found& found) {
  const RecordKind kind = kindOf(record.key());
  // Handled first because this key holds the name where other keys hold the table number; the
  // number comes from tableNumberOf.
  if (kind == RecordKind::kTableName) {
    if (const auto number = tableNumberOf(record))
      found.tables[*number].name = std::string(record.key().begin() + 1, record.key().end());
    return;
  }
  // These must leave before the lookup below, which would create a table for them.
  if (kind == RecordKind::kEmpty || kind == RecordKind::kTransactionMark || kind == RecordKind::kDamaged) return;
  FoundTable& table = found.tables[idNumber(record.key())];
  switch (kind) {
    case RecordKind::kData:
      // The record number follows four table bytes and the kind byte. If a number turns up twice,
      // the first record read stays.
      table.rows.emplace(idNumber(record.key().subspan(5)), record);
      break;
    case RecordKind::kKeyEntry:
      table.entries.insert(record.bytes);
      break;
    case RecordKind::kStatistics:
      // Counts of single keys are passed over, since copyTable counts the entries it makes.
      if (record.key()[5] == kDataKind) table.rowStatistics = readStatistics(record);
      break;
    case RecordKind::kDefinition:
      table.definitionBlocks.emplace(Bytes(record.key().begin(), record.key().end()), record);
      break;
    case RecordKind::kMemo:
      table.memoChunks.emplace(Bytes(record.key().begin(), record.key().end()), record);
      break;
    default:
      break;
  }
}

// The pages of region k that lie in the file, by number; none when the
// region's bounds make no sense. Pages past the end (a cut file) count as
// placed and unreadable.
std::vector<std::int32_t> pagesOfRegion(const ZdbHeader& h, int k, std::uint64_t fileLength, SalvageResult& result) {
  const std::int64_t start = h.regionStart[k], end = h.regionEnd[k];
  // For k = 4, bounds 8 and 20 give pages 8, 12 and 16; bounds 8 and 18 give none, as 10 is not a
  // multiple of 4.
  if (start < 0 || end < start || (end - start) % k != 0) return {};
  std::vector<std::int32_t> pages;
  for (std::int64_t p = start; p < end; p += k) {
    if (homeOffsetOf(static_cast<std::int32_t>(p)) + static_cast<std::uint64_t>(k) * kPageUnit > fileLength) {
      // The rest of the region is counted in one step: at p = 12 with end 20 and k = 4, two pages
      // are beyond the file.
      const auto beyond = static_cast<std::uint32_t>((end - p) / k);
      result.pagesPlaced += beyond;
      result.pagesUnreadable += beyond;
      break;
    }
    pages.push_back(static_cast<std::int32_t>(p));
  }
  return pages;
}

// Reads every placed page by itself; the leaves that decode give up their
// records. Index pages are not needed: the leaves are all in the regions.
Found readLeaves(ZdbFile& file, SalvageResult& result) {
  Found found;
  found.lastId = fileHeader(file).lastId;
  // A negative length becomes 0, so every page counts as past the end instead of the value
  // wrapping to a huge one.
  const std::uint64_t length = static_cast<std::uint64_t>(std::max<std::int64_t>(fileLength(file), 0));
  for (int k = 1; k <= kSizeClasses; ++k) {
    for (const std::int32_t p : pagesOfRegion(fileHeader(file), k, length, result)) {
      ++result.pagesPlaced;
      // Caught page by page, so that one damaged page costs its own records and the scan goes on.
      try {
        const Bytes frame = readFrameFromDisk(file, p);
        const DecodedPage page = decodePage(frame);
        // A page that decodes but names another home is not the one placed here, so its records
        // are not taken.
        if (page.header.homeOffset != homeOffsetOf(p)) {
          ++result.pagesUnreadable;
          continue;
        }
        if (page.header.level != 0) continue;
        for (std::size_t i = 0; i < page.records.size(); ++i) take(page.records[i].toRecord(), found);
      } catch (const InternalError&) {
        ++result.pagesUnreadable;
      } catch (const DiskReadFailure&) {
        ++result.pagesUnreadable;
      }
    }
  }
  return found;
}

// The file does not say whether a table keeps OEM text: the reading whose
// entries the surviving ones are wins (plain text when none survived).
std::optional<TableSchema> schemaOf(const TableDefinition& definition, std::uint32_t number, const FoundTable& table) {
  // Tries both readings over all the rows found, making the entries each would have and counting
  // those that survive in the file. None is returned when the definition yields no schema.
  std::optional<TableSchema> best;
  std::size_t bestMatches = 0;
  for (bool oem : {false, true}) {
    auto schema = schemaOfDefinition(definition, oem);
    if (!schema) return std::nullopt;
    std::size_t matches = 0;
    Bytes row(schema->recordLength);
    for (const auto& [recordNumber, data] : table.rows) {
      rowOfData(*schema, data.data(), row);
      for (const KeyDescriptor& key : schema->keys)
        if (!key.has(kKeyDynamic) && table.entries.contains(makeEntry(key, number, row, recordNumber).bytes)) ++matches;
    }
    // A tie keeps plain text, which is tried first: 40 matches against 40 stay plain, 40 against
    // 57 turn to OEM.
    if (!best || matches > bestMatches) {
      best = std::move(schema);
      bestMatches = matches;
    }
  }
  return best;
}

std::string errorDetail(int error) {
  return " (error " + std::to_string(error) + ": " + std::string(errorText(error)) + ")";
}

void raiseLastId(ZdbId& lastId, std::uint32_t number) {
  if (idNumber(ByteView(lastId)) < number) lastId = idBytes(number);
}

// One table into the copy: name, definition, rows with their memos, fresh
// entries and counts.
void copyTable(ZdbFile& out, std::uint32_t number, const FoundTable& table, const TableSchema& schema,
               const Bytes& definition, SalvagedTable& report) {
  insertRecord(out, tableNameRecord(*table.name, number));
  for (ZdbRecord& block : definitionBlocks(number, definition)) insertRecord(out, std::move(block));

  std::vector<std::set<Bytes>> uniqueValues(schema.keys.size());
  std::vector<std::uint32_t> entryCounts(schema.keys.size(), 0);
  std::set<std::uint32_t> copied;
  Bytes row(schema.recordLength);
  for (const auto& [recordNumber, data] : table.rows) {
    rowOfData(schema, data.data(), row);
    std::vector<std::optional<ZdbRecord>> entries(schema.keys.size());
    // All keys are checked before any entry is inserted; otherwise a row refused by its last key
    // would leave entries of its earlier keys pointing at no row.
    bool clash = false;
    for (std::size_t k = 0; k < schema.keys.size(); ++k) {
      const KeyDescriptor& key = schema.keys[k];
      // The slot stays empty, so a blank optional key neither gets an entry nor counts as a
      // duplicate.
      if (key.has(kKeyDynamic) || (key.has(kKeyOptional) && isBlank(key, row))) continue;
      entries[k] = makeEntry(key, number, row, recordNumber);
      // Rows come in record number order, so of two rows with the same unique value the lower
      // number is kept.
      if (!key.has(kKeyDuplicates) && uniqueValues[k].contains(toBytes(entries[k]->key()))) clash = true;
    }
    if (clash) {
      ++report.duplicatesLeftOut;
      continue;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!entries[k]) continue;
      // The key is copied before the entry is moved into the file below.
      if (!schema.keys[k].has(kKeyDuplicates)) uniqueValues[k].insert(toBytes(entries[k]->key()));
      ++entryCounts[k];
      insertRecord(out, std::move(*entries[k]));
    }
    insertRecord(out, data);
    copied.insert(recordNumber);
  }
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::set<std::uint16_t>> pieces;  // offsets per memo
  for (const auto& [key, chunk] : table.memoChunks) {
    const auto place = readMemoChunkKey(chunk);
    // Chunks whose row was lost or left out are dropped, or they would belong to no row.
    if (!place || !copied.contains(place->recordNumber)) continue;
    pieces[{place->recordNumber, place->memo}].insert(place->offset);
    insertRecord(out, chunk);
  }
  std::set<std::uint32_t> gapped;
  // Offsets are sorted, so the last one tells how many chunks there should be: 0, 1 and 3 times
  // kMemoChunkSize call for 4 but number 3, a gap. The set holds record numbers, so a row with two
  // such memos counts once.
  for (const auto& [memo, offsets] : pieces)
    if (*offsets.rbegin() / kMemoChunkSize + 1 != offsets.size()) gapped.insert(memo.first);
  report.memosWithGaps = static_cast<std::uint32_t>(gapped.size());
  // Counts what was copied, not what the source claimed, so that the count agrees with the rows in
  // the new file.
  insertRecord(out, statisticsRecord(number, kDataKind, Statistics{static_cast<std::uint32_t>(copied.size()), 0}));
  for (std::size_t k = 0; k < schema.keys.size(); ++k) {
    if (schema.keys[k].has(kKeyDynamic)) continue;
    insertRecord(out, statisticsRecord(number, static_cast<std::uint8_t>(k), Statistics{entryCounts[k], 0}));
  }
  report.rowsCopied = static_cast<std::uint32_t>(copied.size());
}

void writeCopy(ZdbFile& out, Found& found, SalvageResult& result) {
  for (auto& [number, table] : found.tables) {
    SalvagedTable report;
    report.name = table.name ? *table.name : "table " + std::to_string(number) + " (its name is lost)";
    report.rowsCounted = table.rowStatistics ? std::optional(table.rowStatistics->count) : std::nullopt;
    report.rowsFound = static_cast<std::uint32_t>(table.rows.size());
    std::vector<ZdbRecord> blocks;
    // The map hands the blocks over in key order and without repeats.
    for (const auto& [key, block] : table.definitionBlocks) blocks.push_back(block);
    const auto stream = joinDefinitionBlocks(blocks);
    const auto definition = stream ? readDefinitionStream(*stream) : std::nullopt;
    const auto schema = definition ? schemaOf(*definition, number, table) : std::nullopt;
    // A schema exists only if the stream joined and the definition was read, so the stream can be
    // dereferenced below.
    if (!table.name || !schema) {
      report.definitionLost = true;  // rows nobody can read or find any more
    } else {
      raiseLastId(found.lastId, number);
      // Covers rows that copyTable will leave out as well, so their numbers stay below the last id
      // too.
      for (const auto& [recordNumber, data] : table.rows) raiseLastId(found.lastId, recordNumber);
      copyTable(out, number, table, *schema, *stream, report);
    }
    result.tables.push_back(std::move(report));
  }
  // Set after the loop, since one last id covers the tables and rows of the whole file.
  setLastId(out, found.lastId);
}

// Claims the copy's name: the file is made here, empty, or not at all, so
// that no file that exists (or appears meanwhile) is ever written over.
bool claimNewFile(const std::string& outPath, SalvageResult& result) {
  const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.failure = errno == EEXIST ? outPath + " exists already: the copy goes to a new file"
                                     : outPath + " cannot be created: " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

// `opened` tells a source that was read but held nothing from one that failed; both return an
// empty Found. Failures of single pages are counted in readLeaves and do not end up here.
Found readSource(const std::string& path, SalvageResult& result, bool& opened) {
  opened = false;
  try {
    int error = 0;
    auto file = openZdbFile(path, OpenMode{FileAccess::read, FileSharing::denyNone, false}, error);
    if (!file) {
      result.failure = path + " cannot be opened" + errorDetail(error);
      return {};
    }
    Found found = readLeaves(*file, result);
    closeZdbFile(std::move(file));
    // Set last, so a failure in reading or closing leaves it false with the reason in `result`.
    opened = true;
    return found;
  } catch (const InternalError& failure) {
    result.failure = path + " cannot be opened: " + internalErrorMessage(failure.check());
  } catch (const DiskReadFailure&) {
    result.failure = path + " cannot be read";
  }
  return {};
}

int writeTarget(const std::string& outPath, Found& found, SalvageResult& result) {
  int error = 0;
  auto out = openZdbFile(outPath, OpenMode{FileAccess::readWrite, FileSharing::denyAll, false}, error);
  if (!out) return error;
  try {
    // The header is acquired before the file becomes writable, and releasing it ends the work; an
    // error from the release counts as a failed copy too.
    error = acquireHeader(*out);
    if (error == kOk) error = becomeWriter(*out);
    if (error == kOk) {
      writeCopy(*out, found, result);
      error = releaseHeader(*out);
    }
  } catch (const InternalError& failure) {
    error = kInvalidDataFile;
    result.failure = internalErrorMessage(failure.check());
  } catch (const DiskReadFailure&) {
    // No message is set here; salvageZdbFile makes one from the error code.
    error = kInvalidDataFile;
  }
  // Reached after caught failures too, so the file is closed before the caller removes it.
  closeZdbFile(std::move(out));
  return error;
}

}  // namespace

SalvageResult salvageZdbFile(const std::string& path, const std::string& outPath) {
  SalvageResult result;
  bool opened = false;
  Found found = readSource(path, result, opened);
  // In this order an unreadable source leaves no empty file behind, and a name already taken ends
  // the work before anything is written.
  if (!opened || !claimNewFile(outPath, result)) return result;
  const int error = writeTarget(outPath, found, result);
  if (error != kOk) {
    // A message set by writeTarget says more than the error code, so it is kept.
    if (result.failure.empty()) result.failure = "writing " + outPath + " failed" + errorDetail(error);
    std::error_code ignored;
    // The file removed is the one claimNewFile made, as a failed claim has returned above. The
    // overload with an error code does not throw for a failed removal, so the first failure is
    // still reported.
    std::filesystem::remove(outPath, ignored);
    return result;
  }
  result.written = true;
  return result;
}

}  // namespace zdb
