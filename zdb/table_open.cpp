// Open, Share, Create, Close and Name.

#include "zdb/btree.h"
#include "zdb/driver_concurrency.h"
#include "zdb/driver_operations.h"
#include "zdb/error_codes.h"
#include "zdb/file_registry.h"
#include "zdb/flush.h"
#include "zdb/key_trees.h"
#include "zdb/table_names.h"
#include "zdb/table_records.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

constexpr unsigned kCreateIfMissing = 0x100;
constexpr unsigned kCreateMode = 0x142;  // read/write, deny none, create if missing

// Can be called twice: table.file is cleared first, so a second call returns at once. The cursors
// are detached while the file is still attached.
void leaveFile(ZdbTable& table) {
  if (table.file == nullptr) return;
  ZdbFile& file = *table.file;
  table.file = nullptr;
  table.cursors->detachAll();
  detachFile(file);
}

// Attaches the table to its file with the header current. 0 or the error.
int attach(ZdbTable& table, const TableLocation& location, unsigned mode) {
  int error = kOk;
  ZdbFile* file = attachFile(location.path, OpenMode::fromDosMode(mode), error);
  if (file == nullptr) return error;
  table.file = file;
  error = beginOperation(*file);
  // Writing is taken up only after beginOperation has succeeded, and not at all for a read-only
  // mode.
  if (error == kOk && OpenMode::fromDosMode(mode).access != FileAccess::read) error = switchToWriting(*file);
  if (error != kOk) {
    releaseAfterOperation(*file);
    leaveFile(table);
  }
  return error;
}

// Leaves the file after a failure or at the end of Create.
int detach(ZdbTable& table) {
  const int error = releaseAfterOperation(*table.file);
  leaveFile(table);
  return error;
}

// The low two bits hold the access, where 0 is read only: 0x40 gives false, 0x42 gives true.
bool writeAccess(unsigned mode) { return (mode & 3) != 0; }

// A maintained key with a rebuild mark has incomplete entries (an Append
// adds rows without them): reading through it would miss rows, so the open
// asks for a rebuild instead.
bool keysNeedRebuild(ZdbTable& table) {
  for (std::size_t k = 0; k < table.schema.keys.size(); ++k) {
    const KeyDescriptor& key = table.schema.keys[k];
    // These keys are not kept up with the rows, so their marks do not stop an open.
    if (key.has(kKeyNotMaintained) || key.has(kKeyDynamic)) continue;
    if (keyStatistics(table, k).rebuildMark != 0) return true;
  }
  return false;
}
}  // namespace

// Bits 4 to 6 hold the DOS sharing mode; deny all (0x10) and deny write (0x20) count as exclusive.
// Mode 0x22 is exclusive, 0x42 is not.
bool exclusiveOpen(unsigned mode) {
  const unsigned sharing = mode & 0x70;
  return sharing == 0x10 || sharing == 0x20;
}

// Returned errors leave the table detached, but an exception can leave it attached, so callers
// must clean up as operationOpen does. The table's fields are set only after the stored definition
// has passed the comparison.
int openTable(ZdbTable& table, unsigned mode) {
  TableLocation location;
  if (const int error = locateTable(table.declaration.fileName, location); error != kOk) return error;
  if (const int error = attach(table, location, mode); error != kOk) return error;

  const auto number = findTable(*table.file, location.tableName);
  int error = number ? compareStoredDefinition(*table.file, *number, table.schema) : kFileNotFound;
  if (error != kOk) {
    detach(table);
    return error;
  }
  table.table = *number;
  table.tableName = location.tableName;
  // The absolute path replaces the declared name while the table is open; closeTable puts the
  // declared name back.
  table.fileName = location.path;
  table.mode = mode;
  table.current = 0;
  table.held = 0;
  table.rowCopy.clear();
  table.dynamicKeys.clear();
  table.state = kOpen;
  if (writeAccess(mode)) table.state |= kWriteAccess;
  if (exclusiveOpen(mode)) table.state |= kExclusive;
  return kOk;
}

int operationOpen(ZdbTable& table, const DriverArgs& args, DriverResult&) {
  try {
    if (const int error = openTable(table, static_cast<unsigned>(args.number)); error != kOk) return error;
    if (!keysNeedRebuild(table)) return kOk;
    // The result of the close is dropped, since the caller needs to hear of the rebuild.
    closeTable(table);
    return kKeyFileMustBeRebuilt;
  } catch (...) {
    // The exception may come before the file was attached or after it was left. If the cleanup
    // itself throws, the file is still left, and the first exception goes on to the caller.
    if (table.file != nullptr) {
      try {
        discardChanges(*table.file);
        detach(table);
      } catch (...) {
        leaveFile(table);
      }
    }
    throw;
  }
}

int operationCreate(ZdbTable& table, const DriverArgs&, DriverResult&) {
  if (!table.declaration.has(kMayCreate)) return kNoCreateAttribute;
  TableLocation location;
  if (const int error = locateTable(table.declaration.fileName, location); error != kOk) return error;
  if (const int error = attach(table, location, kCreateMode | kCreateIfMissing); error != kOk) return error;
  try {
    ZdbFile& file = *table.file;
    // Only the table of this name is replaced: its name record and its records go, then
    // createTable writes it anew. Other tables in the same file are not touched.
    if (const auto old = findTable(file, location.tableName)) {
      removeRecord(file, tableNameKey(location.tableName));
      deleteTableRecords(file, *old);
    }
    createTable(file, location.tableName, table.schema);
  } catch (...) {
    // Changes are dropped before the release, so that a half-replaced table is not carried on.
    discardChanges(*table.file);
    detach(table);
    throw;
  }
  return detach(table);
}

// Serves both closeTable and operationPack. The flush must come before the trim, because the end
// to cut to is the committed one. A read-only file has nothing to cut and succeeds.
int cutToCommittedEnd(ZdbFile& file) {
  if (readOnly(file)) return kOk;
  if (const int error = switchToWriting(file); error != kOk) return error;
  if (const int error = flush(file); error != kOk) return error;
  return trimToCommittedEnd(file);
}

// Goes through all the steps even after an error and returns the first one; only the cut is
// skipped when the flush fails. The table must be attached on entry, and the transaction is left
// before the file is.
int closeTable(ZdbTable& table) {
  ZdbFile& file = *table.file;
  releaseHeld(table);
  int error = flush(file);
  if (error == kOk) error = cutToCommittedEnd(file);
  const int releaseError = releaseAfterOperation(file);
  if (error == kOk) error = releaseError;
  leaveTransaction(table);
  table.dynamicKeys.clear();
  leaveFile(table);
  table.fileName = table.declaration.fileName;
  table.state = 0;
  return error;
}

int operationClose(ZdbTable& table, const DriverArgs&, DriverResult&) { return closeTable(table); }

int operationName(ZdbTable& table, const DriverArgs&, DriverResult& result) {
  result.text.assign(table.fileName.begin(), table.fileName.end());
  return kOk;
}

}  // namespace zdb
