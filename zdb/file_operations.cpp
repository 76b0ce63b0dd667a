// CopyTo, RenameTo and Remove, of whole files or of one table into another
// ZDB file, and the driver commands of Send.

#include <new>
#include <string>
#include <vector>

#include "zdb/btree.h"
#include "zdb/driver_concurrency.h"
#include "zdb/driver_operations.h"
#include "zdb/engine_messages.h"
#include "zdb/error_codes.h"
#include "zdb/file_registry.h"
#include "zdb/flush.h"
#include "zdb/identifiers.h"
#include "zdb/internal_error.h"
#include "zdb/table_names.h"
#include "zdb/table_records.h"
#include "zdb/zdb_file.h"

namespace zdb {
namespace {

// Cuts at the first NUL, so a padded argument such as "abc\0\0" yields "abc"; text without a NUL
// is taken whole.
std::string textOf(const Bytes& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

// A target ending in ":", "\", "/" or "." is a directory and gets the source's name.
std::string targetPath(const std::string& target, const std::string& sourcePath) {
  // Returning here also guards back(), which is undefined on an empty string.
  if (target.empty()) return target;
  const char last = target.back();
  if (last != ':' && last != '\\' && last != '/' && last != '.') return target;
  std::string directory = target;
  // A backslash is replaced by "/", while a dot stays and gets one appended: "out\" becomes "out/"
  // and ".." becomes "../".
  if (last == ':' || last == '\\') directory.back() = '/';
  if (last == '.') directory += '/';
  // Without a "/" in sourcePath, rfind gives npos and adding 1 wraps to 0, so the whole path
  // serves as the name.
  return directory + sourcePath.substr(sourcePath.rfind('/') + 1);
}

// Copies the DOS file in blocks; a failed copy removes the partial target.
int copyWholeFile(const std::string& from, const std::string& to) {
  PosixFile source;
  if (const int error = source.open(from, OpenMode{FileAccess::read, FileSharing::denyNone, false}); error != kOk) {
    return error;
  }
  PosixFile target;
  if (const int error = target.open(to, OpenMode{FileAccess::readWrite, FileSharing::denyNone, true}); error != kOk) {
    return error;
  }
  std::vector<std::uint8_t> block;
  try {
    block.resize(16384);
  } catch (const std::bad_alloc&) {
    block.resize(1024);
  }
  // Emptying the target first keeps the tail of a longer existing file from surviving behind the
  // copied bytes.
  int error = target.setLength(0) ? 0 : target.error();
  for (std::uint64_t offset = 0; error == kOk;) {
    const std::int64_t got = source.readAt(offset, block.data(), block.size());
    // A negative count must leave an error code behind, or the break below would pass for the end
    // of the file.
    if (got < 0) error = source.error() != kOk ? source.error() : kAccessDenied;
    if (got <= 0) break;
    if (!target.writeAt(offset, block.data(), static_cast<std::size_t>(got))) error = target.error();
    // Advancing by the count actually read lets the next read continue where a short one stopped.
    offset += static_cast<std::uint64_t>(got);
  }
  // The commit has to succeed before success is returned, because a rename deletes the source file
  // next.
  if (error == kOk && !target.commitToDisk()) error = kAccessDenied;
  target.close();
  if (error != kOk) PosixFile::removeFile(to);
  return error;
}

// The records of a table, renumbered for the target: a new table number, and
// every record number moved up by an offset above anything the target issued.
struct Renumbering {
  std::uint32_t table = 0;
  std::uint32_t offset = 0;
  // 0 is passed through unshifted; with an offset of 41, record 7 becomes 48.
  std::uint32_t shifted(std::uint32_t number) const { return number == 0 ? 0 : number + offset; }
};

void putId(Bytes& bytes, std::size_t at, std::uint32_t number) {
  const ZdbId id = idBytes(number);
  std::copy(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Works on its own copy of the record. The table number is at byte 0 for each kind, but the place
// of a record number depends on the kind; kinds that reach the default keep their remaining bytes
// unchanged.
ZdbRecord renumbered(ZdbRecord record, const Renumbering& to) {
  putId(record.bytes, 0, to.table);
  const auto shiftAt = [&](std::size_t at) { putId(record.bytes, at, to.shifted(idNumber(ByteView(record.bytes).subspan(at)))); };
  switch (kindOf(record.key())) {
    case RecordKind::kData:
    case RecordKind::kMemo:
      shiftAt(5);
      break;
    case RecordKind::kKeyEntry:
      // A key entry ends in its record number, so the position is counted from the end and the key
      // bytes before it stay as they are.
      shiftAt(record.bytes.size() - 4);
      break;
    case RecordKind::kStatistics: {
      // Decoded and rebuilt instead of patched, since rebuildMark needs the same shift as a record
      // number. Statistics that can't be read become default ones.
      auto statistics = readStatistics(record).value_or(Statistics{});
      statistics.rebuildMark = to.shifted(statistics.rebuildMark);
      record = statisticsRecord(to.table, record.key()[5], statistics);
      break;
    }
    default:
      break;
  }
  return record;
}

// Inserts the source table's records into the target file under a new
// number (replacing a table of that name there); then, for a rename, removes
// the source table.
int copyRecords(ZdbFile& from, const TableLocation& source, ZdbFile& to, const TableLocation& target,
                bool removeSource) {
  // Looked up before the target is switched to writing, so a missing source table ends the call
  // with the target unchanged.
  const auto sourceTable = findTable(from, source.tableName);
  if (!sourceTable) return kFileNotFound;
  if (const int error = switchToWriting(to); error != kOk) return error;
  // The name record is found by name and the table's records by number, so replacing a table takes
  // two removals.
  if (const auto old = findTable(to, target.tableName)) {
    removeRecord(to, tableNameKey(target.tableName));
    deleteTableRecords(to, *old);
  }
  Renumbering renumbering;
  // The newly issued number is both table number and offset. If it is 41, source record 7 becomes
  // 48; with a source lastId of 100 the target's lastId then rises from 41 to 141, which covers
  // the highest shifted number.
  renumbering.table = idNumber(issueId(to));
  renumbering.offset = renumbering.table;
  // Reserve every number the source issued, moved by the offset.
  setLastId(to, idBytes(idNumber(fileHeader(to).lastId) + idNumber(fileHeader(from).lastId)));
  insertRecord(to, tableNameRecord(target.tableName, renumbering.table));
  const ZdbId id = idBytes(*sourceTable);
  // A table's records begin with its number, so a prefix scan on the old number collects them;
  // returning true continues the scan.
  forEachWithPrefix(from, ByteView(id), [&](const ZdbRecord& record) {
    insertRecord(to, renumbered(record, renumbering));
    return true;
  });
  // The target is flushed before the source is touched, so a failure here leaves the source table
  // in place.
  if (const int error = flush(to); error != kOk) return error;
  if (!removeSource) return kOk;
  if (const int error = switchToWriting(from); error != kOk) return error;
  removeRecord(from, tableNameKey(source.tableName));
  deleteTableRecords(from, *sourceTable);
  return flush(from);
}

// Attaches both files, lets copyRecords do the work, then releases and detaches both whether or
// not it succeeded.
int copyTable(ZdbTable& table, const std::string& targetName, bool removeSource) {
  TableLocation source, target;
  if (const int error = locateTable(table.declaration.fileName, source); error != kOk) return error;
  if (const int error = locateTable(targetName, target); error != kOk) return error;
  int error = kOk;
  // The mode depends on removeSource because copyRecords writes to the source file only when it
  // removes the table there.
  ZdbFile* from = attachFile(source.path, OpenMode::fromDosMode(removeSource ? 0x42 : 0x40), error);
  if (from == nullptr) return error;
  ZdbFile* to = attachFile(target.path, OpenMode::fromDosMode(0x142), error);
  if (to == nullptr) {
    // The source is already attached at this point, and this early return skips the detach at the
    // end.
    detachFile(*from);
    return error;
  }
  try {
    error = beginOperation(*from);
    if (error == kOk) error = beginOperation(*to);
    if (error == kOk) error = copyRecords(*from, source, *to, target, removeSource);
  } catch (const InternalError& failure) {
    // Exceptions become an error code here so that the discard, release and detach steps below
    // still run. An internal error is also reported with the source path; a failed disk read is
    // not.
    reportRuntimeError(internalErrorMessage(failure.check()), source.path);
    error = kInvalidDataFile;
  } catch (const DiskReadFailure&) {
    error = kInvalidDataFile;
  }
  if (error != kOk) {
    // Pending changes are dropped before the files are released, so a half-copied table is not
    // left for a later flush.
    discardChanges(*to);
    discardChanges(*from);
  }
  releaseAfterOperation(*to);
  releaseAfterOperation(*from);
  detachFile(*to);
  detachFile(*from);
  return error;
}

// Works on whole files only when neither name refers to a table inside a file; otherwise copyTable
// moves the records. A failed whole-file copy also goes on to copyTable, with the target as the
// caller gave it.
int copyOrRename(ZdbTable& table, const DriverArgs& args, bool rename) {
  const std::string target = textOf(args.text);
  if (target.empty()) return kInvalidFilename;
  if (!namesTable(table.declaration.fileName) && !namesTable(target)) {
    TableLocation source;
    if (const int error = locateTable(table.declaration.fileName, source); error != kOk) return error;
    const std::string to = targetPath(target, source.path);
    // A plain rename is tried first as it moves no data; if it fails, the file is copied and the
    // source removed afterwards.
    if (rename && PosixFile::renameFile(source.path, to) == kOk) return kOk;
    const int error = copyWholeFile(source.path, to);
    if (error == kOk && rename) return PosixFile::removeFile(source.path);
    if (error == kOk) return kOk;
  }
  return copyTable(table, target, rename);
}

// Returns what follows the first occurrence of word: "TCF=abc" gives "abc". The caller must have
// checked that word occurs.
std::string commandValue(const std::string& text, const std::string& word) {
  return text.substr(text.find(word) + word.size());
}

}  // namespace

int operationCopyTo(ZdbTable& table, const DriverArgs& args, DriverResult&) { return copyOrRename(table, args, false); }
int operationRenameTo(ZdbTable& table, const DriverArgs& args, DriverResult&) { return copyOrRename(table, args, true); }

int operationRemove(ZdbTable& table, const DriverArgs&, DriverResult&) {
  TableLocation location;
  if (const int error = locateTable(table.declaration.fileName, location); error != kOk) return error;
  // A file that is already open in this program is refused before anything is touched.
  if (openedFile(location.path) != nullptr) return kFileAlreadyOpen;
  // Opening first makes the removal depend on the file opening under this declaration; an error
  // returns before removeFile.
  if (const int error = openTable(table, 0x12); error != kOk) return error;
  closeTable(table);
  return PosixFile::removeFile(location.path);
}

// Whole-word commands are compared exactly and come first; the "TCF=" and "PNM=" forms match
// anywhere in the text. An unrecognised command still returns kOk and says so only in the reply.
int operationSend(ZdbTable& table, const DriverArgs& args, DriverResult& result) {
  const std::string text = textOf(args.text);
  const bool open = table.is(kOpen);
  const auto answer = [&](const std::string& reply) { result.text.assign(reply.begin(), reply.end()); };
  if (text == "REGISTER") {
    // The reply is the address of the registration object in decimal digits, meaningful only
    // inside this process.
    answer(std::to_string(reinterpret_cast<std::uintptr_t>(&driverRegistration())));
    if (!open) table.discardAfterCall = true;
    return kOk;
  }
  if (text == "IMPORTFILE") {
    if (!open) showEngineMessage("File Import", "File Driver does not support File Import");
    return kFileNotOpen;
  }
  if (text == "FREEFILE") {
    if (open) return kFileAlreadyOpen;
    table.discardAfterCall = true;
    return kOk;
  }
  if (text == "VALIDATEFILE") {
    if (open) return kFileAlreadyOpen;
    // The validation is the open itself: its error is the answer, and a table that opens is closed
    // again.
    const int error = openTable(table, 0x42);
    if (error == kOk) closeTable(table);
    return error;
  }
  if (text.find("TCF=") != std::string::npos) {
    setTransactionControlFile(commandValue(text, "TCF="));
    return kOk;
  }
  if (text.find("PNM=") != std::string::npos && open) {
    const Bytes key = tableNameKey(commandValue(text, "PNM="));
    auto record = findRecord(*table.file, key);
    // Without an exact match the next key is taken: with tables ALPHA and GAMMA, "PNM=BETA"
    // answers GAMMA. The kind check matters because the key after the last table name may belong
    // to another kind of record; the reply is then left unset.
    if (!record) record = nextRecord(*table.file, key);
    if (record && kindOf(record->key()) == RecordKind::kTableName) {
      answer(std::string(record->key().begin() + 1, record->key().end()));
    }
    return kOk;
  }
  answer("SEND arg not recognised");
  return kOk;
}

}  // namespace zdb
