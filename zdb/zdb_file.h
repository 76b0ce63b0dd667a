// ZdbFile: one open ZDB file, shared by every table of that file in the
// program; the boundary between the file layer (the container, its page
// cache, the pending area, flush and recovery) and everything above it, as a
// pager is kept from its B-tree. Above this line a file is opaque: its state
// (file_state.h) is the file layer's own.
//
// The file as the rest of the engine sees it:
//   openZdbFile / closeZdbFile       below; the registry shares them (file_registry.h)
//   getPage / findPage / newPage / markChanged / dropPage   read a page, change it
//   keepChangesWithinBudget          between operations: bounded memory
//   flush(file), discardChanges(file)   write the changed pages, or forget them (flush.h)
//   fileHeader(file), setLastId      the header: lastId, changeCount, rootPage, regions
//   acquireHeader / becomeWriter / releaseHeader  lock and unlock around every
//                                    operation (header_access.h); automaticReleaseDue
//                                    says whether the release runs
//   holdIdentifier / IdentifierClaim / lockTable  rows and tables (identifier_locks.h)
//   logout / commit / rollback       transactions (transaction.h)
//   findRecord / nextRecord / ..., PageCursor     the file's tree (btree.h)
//   issueId(file)                    identifiers (identifiers.h)
//   checkFileStructure(path or file) (integrity_check.h)
// Every call may throw InternalError (a broken invariant or a damaged file,
// already carrying its check number) or DiskReadFailure (already reported as
// error 330); the entry point catches both and fails the operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "zdb/posix_file.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;
class StoredRecords;
class FileLocks;

// A read the operating system refused. It has already been reported as
// error 330 ("disk read failure"); the entry point turns it into a failed
// operation.
class DiskReadFailure : public std::runtime_error {
 public:
  DiskReadFailure() : std::runtime_error("disk read failure") {}
};

// Owning a file closes it without a flush, as closeZdbFile does but without
// its checks: unflushed changes are lost.
struct ZdbFileDeleter {
  void operator()(ZdbFile* file) const;
};
using ZdbFilePtr = std::unique_ptr<ZdbFile, ZdbFileDeleter>;

// Opens (or creates, with mode.createIfMissing) the file, claims its sharing
// mode (32 while another open conflicts), and reads its header under the
// header lock, recovering an interrupted flush; the lock is let go again and
// the file is left in reader mode. With mode.lockWaitSeconds the header lock
// is waited for that long at most (32 after). `vet`, when given, sees the
// file right after it opened and refuses it with a non-zero error before its
// header lock is taken. On failure returns null and sets `error` to the DOS error,
// 36 ("Invalid Data File") or the vet's error; the file object is discarded.
using OpenVet = std::function<int(const PosixFile&)>;
ZdbFilePtr openZdbFile(const std::string& path, OpenMode mode, int& error,
                       std::optional<std::string> ownerText = std::nullopt, const OpenVet& vet = {});
// Drops the cache and closes the handle (2410 if closing fails), which drops
// every lock of the open. Unflushed changes are lost: flush first. A file in
// the transaction leaves it.
void closeZdbFile(ZdbFilePtr file);

const std::string& fileName(const ZdbFile& file);
bool readOnly(const ZdbFile& file);
// The open file description, to tell whether two handles name one file.
int fileDescriptor(const ZdbFile& file);
// The file's length on disk, or -1 when the system cannot tell (the error
// word is then 5).
std::int64_t fileLength(ZdbFile& file);
// The error word: the DOS error of the last failed write (5 for a short one).
int fileError(const ZdbFile& file);

// The in-memory header, current while the header lock is held.
const ZdbHeader& fileHeader(const ZdbFile& file);
// Sets the header's identifier counter (identifiers.h issues from it); the
// file counts as changed.
void setLastId(ZdbFile& file, const std::array<std::uint8_t, 4>& lastId);
// Changes not yet flushed: changed pages, or a header changed without them.
bool hasChanges(const ZdbFile& file);
// For stream mode: the changed pages, cached or spilled.
std::size_t changedPageCount(const ZdbFile& file);
// The locks of the open: identifier locks work through them (identifier_locks.h).
FileLocks& fileLocks(ZdbFile& file);
const FileLocks& fileLocks(const ZdbFile& file);
// After a failure nothing is known of the disk header: the next acquire reads it.
void forgetHeader(ZdbFile& file);
// At Close: cuts the file to its committed end when this open may write home
// and no pending area lies past it. Returns kOk or the DOS error.
int trimToCommittedEnd(ZdbFile& file);

// The pages of the file's tree, through its page cache.
//
// The cached page, loading it when needed (evicting idle clean pages first).
// A negative number not in the cache is a new empty page; the root of a tree
// that was never written starts with the empty record.
ZdbPage* getPage(ZdbFile& file, std::int32_t number);
// The cached page, touched as getPage does, or null when it is not cached;
// never loads.
ZdbPage* findPage(ZdbFile& file, std::int32_t number);
// A cached page used again, touched as findPage does (a page a cursor holds
// is cached: leaving the cache detaches its cursors).
void touchPage(ZdbPage& page);
// The records of placed page `number` as its frame stores them, lent to
// `records` (StoredRecords::lend: searched at once, before the file's next
// read or write), without caching the page (a leaf read for one record);
// returns the page's level. A damaged frame is an internal error, as for
// getPage.
std::uint8_t readStoredRecords(ZdbFile& file, std::int32_t number, StoredRecords& records);
// The page when it is changed (cached, or read back from where the file
// keeps changed pages beyond its memory budget), else null; never reads the
// file itself. A temporary page is found only this way.
ZdbPage* findChangedPage(ZdbFile& file, std::int32_t number);
// A new empty page with the next temporary number, already changed.
ZdbPage* newPage(ZdbFile& file, std::uint8_t level);
// The page (and so its file) has changed: it stays cached until a flush.
void markChanged(ZdbPage& page);
// Discards the cached page (its records, frame and cursors' links).
void dropPage(ZdbPage& page);
// Where nobody holds a page (between operations, and between the flush's
// placements): while the changed pages hold more memory than the file's
// budget, the least recently used move to a private spill store outside the
// file, to be read back when needed; a store that cannot be written leaves
// them in memory.
void keepChangesWithinBudget(ZdbFile& file);

// The file offset of placed page `number`.
inline std::uint64_t homeOffsetOf(std::int32_t number) { return static_cast<std::uint64_t>(number) * 256 + 512; }

}  // namespace zdb
