// ZdbTable: the engine's object for one file declaration, kept in the
// declaration's table slot from the first call until Close, FreeFile or a
// failed open. It holds the schema, the open state bits, the sequence, the
// current record with its hold and watch, and the row as last read or written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zdb/declaration.h"
#include "zdb/page_cache.h"
#include "zdb/record_kinds.h"
#include "zdb/table_schema.h"

namespace zdb {

struct ZdbFile;

// State bits.
enum TableState : std::uint16_t {
  kOpen = 1,
  kCurrent = 2,
  kInTransaction = 4,
  kStreamMode = 8,
  kLocked = 16,
  kSequence = 32,
  kWriteAccess = 64,
  kExclusive = 128,
};

// How a sequence was started.
enum class SequenceStart {
  file,               // SetFile
  fileAt,             // SetFileAt, ResetFile: a record number
  fileByKey,          // SetFileByKey: the buffer's value, then record order
  key,                // SetKey
  keyAt,              // SetKeyAt: the buffer's value
  keyAtValueRecord,   // SetKeyAtValueRecord, ResetKey: value and record number
  keyAtRecord,        // SetKeyAtRecord: the entry of a row
};

struct Sequence {
  SequenceStart start = SequenceStart::file;
  bool fresh = true;          // nothing returned yet
  bool keyOrder = false;      // after the first record: key order or record order
  std::size_t key = 0;
  Bytes search;               // fresh: the start value (entry or record number); then the last key returned
  std::uint32_t recordNumber = 0;
};

// A dynamic key's entries: held in memory only, never written to the file.
struct DynamicKeyTree {
  std::map<Bytes, ZdbRecord> entries;  // by key bytes (equal lengths within a key)
  Statistics statistics;
};

// The places a table remembers in its file's tree: where its sequence
// stands, the leaf of the row last read or written (a Put or Delete after a
// read finds it again without a descent), the leaf of its statistics records
// (every add and delete changes counts there) and that of the memo chunks
// last stored (the chunks of new rows go to the end of the memo area).
struct TableCursors {
  PageCursor sequence;
  PageCursor row;
  PageCursor statistics;
  PageCursor memos;

  void detachAll() {
    sequence.detach();
    row.detach();
    statistics.detach();
    memos.detach();
  }
};

class ZdbTable {
 public:
  explicit ZdbTable(FileDeclaration& declaration) : declaration(declaration) {}

  FileDeclaration& declaration;
  TableSchema schema;
  std::string fileName;   // as declared, the full path once open
  std::string tableName;
  unsigned mode = 0;      // the DOS open mode
  std::uint16_t state = 0;
  std::uint32_t table = 0;
  ZdbFile* file = nullptr;

  Sequence sequence;
  int lastSequenceCode = 0;  // the last operation that started or moved a sequence
  std::uint32_t current = 0;  // 0: none
  Bytes positionString;

  // Per-read flags.
  bool holdNext = false;
  std::optional<std::int32_t> holdSeconds;  // none: wait without limit
  bool watchNext = false;
  bool skipMemosNext = false;
  // The last read.
  bool memosSkipped = false;
  bool watched = false;
  std::uint32_t held = 0;  // record number this program holds, 0 for none
  Bytes rowCopy;           // the row as last read or written
  Bytes storedRow;         // the stored row a read, Put or Delete finds (its memory reused)

  bool discardAfterCall = false;  // Send FREEFILE / REGISTER on a closed table

  std::map<std::size_t, DynamicKeyTree> dynamicKeys;
  // Owned through a pointer so that a table discarded after the engine's
  // files are gone (at program exit) can leave its cursors alone.
  std::unique_ptr<TableCursors> cursors = std::make_unique<TableCursors>();

  bool is(TableState bit) const { return (state & bit) != 0; }
  int keyIndex(const KeyDeclaration* key) const;
};

// Builds the table object of a declaration into its slot: 0, or the schema's
// error (47, 75, 79) or 8; a failed build leaves the slot empty.
int makeTable(FileDeclaration& declaration);
// Drops the table object (its slot's discard function).
void discardTable(ZdbTable* table);

}  // namespace zdb
