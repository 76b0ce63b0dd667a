// Salvage: copies what a damaged ZDB file still holds into a new file. Every
// placed page is read on its own, so a page that no longer decodes (or lies
// past the end of a cut file, or an index page that no longer leads to its
// leaves) loses only the records stored on it. Of each named table whose
// definition still reads, every row and the memo chunks of the rows kept are
// copied as stored, with their record numbers (a memo keeps the pieces
// that still read); the keys and counts are built
// afresh from the rows. What was lost is reported per table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zdb {

struct SalvagedTable {
  std::string name;
  std::optional<std::uint32_t> rowsCounted;  // the file's own count, if it reads
  std::uint32_t rowsFound = 0;   // rows on pages that decode
  std::uint32_t rowsCopied = 0;
  bool definitionLost = false;   // no row could be copied
  std::uint32_t duplicatesLeftOut = 0;  // rows whose unique key another row holds
  // Rows copied whose memo text lost a piece before one that is kept (the
  // lost pieces read as spaces). A memo lost whole cannot be told from an
  // empty one.
  std::uint32_t memosWithGaps = 0;
  // Rows that are gone: the count less the rows copied, or those found but
  // not copied when the count is lost too.
  std::uint32_t rowsLost() const;
};

struct SalvageResult {
  bool written = false;
  std::string failure;             // why no copy was written
  std::uint32_t pagesPlaced = 0;
  std::uint32_t pagesUnreadable = 0;
  std::vector<SalvagedTable> tables;
};

// Writes the copy to `outPath`, which must not exist yet.
SalvageResult salvageZdbFile(const std::string& path, const std::string& outPath);

}  // namespace zdb
