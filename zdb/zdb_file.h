// ZdbFile: one open ZDB file, shared by every table of that file in the
// program. It owns the file handle, the in-memory header, the page cache,
// the relocation list of a pending area found at open, and the flags the
// flush and the locking layer work with.
//
// The engine core as the driver sees it:
//   openZdbFile(path, mode, error)   file or null; error is the DOS code or 36.
//                                    mode.createIfMissing creates an empty file.
//   closeZdbFile(file)               drops the cache and closes; flush first.
//   setFileLength(file, fileEnd(file.header))   cut to the committed end (Close)
//   acquireHeader / releaseHeader    around every operation (header_access.h)
//   findRecord / nextRecord / previousRecord / insertRecord / removeRecord,
//     PageCursor                     the file's tree (btree.h)
//   issueId(file)                    identifiers (identifiers.h)
//   flush(file), discardChanges(file)            (flush.h)
//   file.changedPageCount()          for stream mode
//   file.header                      lastId, changeCount, rootPage, regions
//   file.error()                     the error word of the last write
//   checkFileStructure(path or file) (integrity_check.h)
// Every call may throw InternalError (a broken invariant or a damaged file,
// already carrying its check number) or DiskReadFailure (already reported as
// error 330); the entry point catches both and fails the operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zdb/owner_key.h"
#include "zdb/page_cache.h"
#include "zdb/posix_file.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile {
  PosixFile dos;
  std::string name;
  OpenMode mode;

  // Locking flags derived from the open mode.
  bool shared = true;      // deny none
  bool denyWrite = false;
  bool readerMode = false; // the next header lock is a reader lock

  ZdbHeader header = newFileHeader();
  bool dirty = false;          // changed since the last flush
  bool headerCurrent = false;  // header copy is current (its lock is held)
  bool headerEverRead = false;
  bool createdByOpen = false;
  std::uint64_t committedEnd = kHeaderLength;  // fileEnd at the start of a flush
  std::int32_t temporaryCounter = 0;
  PageCache cache;
  std::map<std::uint32_t, std::uint32_t> relocations;  // home offset -> pending offset
  std::optional<OwnerKey> ownerKey;
  int referenceCount = 1;

  bool readOnly() const { return mode.access == FileAccess::read; }
  std::size_t changedPageCount() const { return cache.changedCount(); }
  int error() const { return dos.error(); }

  ~ZdbFile();
};

// Opens (or creates, with mode.createIfMissing) the file and reads its header,
// recovering an interrupted flush. On failure returns null and sets `error`
// to the DOS error or 36 ("Invalid Data File"); the file object is discarded.
std::unique_ptr<ZdbFile> openZdbFile(const std::string& path, OpenMode mode, int& error,
                                     std::optional<std::string> ownerText = std::nullopt);
// Drops the cache and closes the handle (2410 if closing fails). Unflushed
// changes are lost: flush first.
void closeZdbFile(std::unique_ptr<ZdbFile> file);

// The next temporary page number (-1, -2, ...).
std::int32_t nextTemporaryNumber(ZdbFile& file);

// Makes the in-memory header the one on disk (header lost or never read):
// a short file keeps the new-file header, a missing signature is 36, a
// pending area is recovered. Returns 0 or the error.
int reloadHeader(ZdbFile& file);

}  // namespace zdb
