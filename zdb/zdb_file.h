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
//   acquireHeader / becomeWriter / releaseHeader  around every operation
//                                    (header_access.h); automaticReleaseDue
//                                    says whether the release runs
//   holdIdentifier / IdentifierClaim / lockTable  rows and tables (identifier_locks.h)
//   logout / commit / rollback       transactions (transaction.h); the control
//                                    file's name (transaction_control.h)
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

#include "zdb/frame_cache.h"
#include "zdb/lock_region.h"
#include "zdb/owner_key.h"
#include "zdb/page_cache.h"
#include "zdb/posix_file.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile {
  PosixFile dos;
  std::string name;
  OpenMode mode;

  // The locks of this open (shared, deny-write, reader mode, the header lock,
  // held identifiers): the one record of the file's locking state. Set up
  // right after the handle opens.
  std::optional<FileLocks> locks;
  bool inTransaction = false;  // joined the program's transaction (Logout)

  ZdbHeader header = newFileHeader();
  bool dirty = false;          // changed since the last flush
  bool headerCurrent = false;  // header copy is current for the header lock held
  bool headerEverRead = false;
  bool createdByOpen = false;
  std::uint64_t committedEnd = kHeaderLength;  // fileEnd at the start of a flush
  std::int32_t temporaryCounter = 0;
  PageCache cache;
  FrameCache frames;  // emptied with the cache and by every write
  std::map<std::uint32_t, std::uint32_t> relocations;  // home offset -> pending offset
  std::uint32_t recoveredPendingStart = 0, recoveredPendingEnd = 0;  // the area they describe
  std::optional<OwnerKey> ownerKey;
  int referenceCount = 1;

  bool readOnly() const { return mode.access == FileAccess::read; }
  bool shared() const { return locks->shared(); }
  bool denyWrite() const { return locks->denyWrite(); }
  bool readerMode() const { return locks->readerMode(); }
  // May write frames home now: it holds the writer lock, or nobody else may
  // write the file. Anyone else only reads, even with write access.
  bool writesHome() const {
    return !readOnly() && (!shared() || (locks->headerLockHeld() && !readerMode()));
  }
  std::size_t changedPageCount() const { return cache.changedCount(); }
  int error() const { return dos.error(); }

  ~ZdbFile();
};

// Opens (or creates, with mode.createIfMissing) the file, claims its sharing
// mode (32 while another open conflicts), and reads its header under the
// header lock, recovering an interrupted flush; the lock is let go again and
// the file is left in reader mode. With mode.lockWaitSeconds the header lock
// is waited for that long at most (32 after). `vet`, when given, sees the
// file right after it opened and refuses it with a non-zero error before its
// header lock is taken. On failure returns null and sets `error` to the DOS error,
// 36 ("Invalid Data File") or the vet's error; the file object is discarded.
using OpenVet = std::function<int(const PosixFile&)>;
std::unique_ptr<ZdbFile> openZdbFile(const std::string& path, OpenMode mode, int& error,
                                     std::optional<std::string> ownerText = std::nullopt, const OpenVet& vet = {});
// Drops the cache and closes the handle (2410 if closing fails), which drops
// every lock of the open. Unflushed changes are lost: flush first. A file in
// the transaction leaves it.
void closeZdbFile(std::unique_ptr<ZdbFile> file);

// The next temporary page number (-1, -2, ...).
std::int32_t nextTemporaryNumber(ZdbFile& file);
// Makes `header` the file's in-memory header. Temporary numbers start over:
// -1 belongs to the root of a tree that was never written.
void takeHeader(ZdbFile& file, const ZdbHeader& header);

// The header stored at `offset` (0, or its copy in a pending area). A file
// that ends before the header's end holds none there: at 0 that is a file
// never written.
struct StoredHeader {
  bool whole = false;  // all 512 bytes were there
  ZdbHeader header;    // as stored, when whole
  bool valid() const { return whole && carriesSignature(header); }
};
StoredHeader readHeaderAt(ZdbFile& file, std::uint64_t offset);
// Writes `header` as it stands at `offset`; false (and the error word set)
// when the write failed or an earlier one did.
bool writeHeaderAt(ZdbFile& file, std::uint64_t offset, const ZdbHeader& header);

// Makes the in-memory header the one on disk (header lost or never read):
// a short file keeps the new-file header, a missing signature is 36, a
// pending area is recovered. Returns kOk or the error.
int reloadHeader(ZdbFile& file);

}  // namespace zdb
