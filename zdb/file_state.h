// The state of one open ZDB file, for the file layer alone: the modules that
// keep the container (the file object and its life, its pages and cache,
// frame reads and writes, placement, the pending area, flush, recovery,
// header access) and the structure check and tests that look inside it. The
// rest of the engine sees the opaque ZdbFile of zdb_file.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "zdb/frame_cache.h"
#include "zdb/lock_region.h"
#include "zdb/owner_key.h"
#include "zdb/page_cache.h"
#include "zdb/pending_area.h"
#include "zdb/posix_file.h"
#include "zdb/spill_store.h"
#include "zdb/zdb_file.h"
#include "zdb/zdb_header.h"

namespace zdb {

// The header stored at `offset` (0, or its copy in a pending area). A file
// that ends before the header's end holds none there: at 0 that is a file
// never written.
struct StoredHeader {
  bool whole = false;  // all 512 bytes were there
  ZdbHeader header;    // as stored, when whole
  bool valid() const { return whole && carriesSignature(header); }
};

struct ZdbFile {
  PosixFile dos;
  std::string name;
  OpenMode mode;

  // The locks of this open (shared, deny-write, reader mode, the header lock,
  // held identifiers): the one record of the file's locking state. Set up
  // right after the handle opens.
  std::optional<FileLocks> locks;

  ZdbHeader header = newFileHeader();
  bool dirty = false;          // changed since the last flush
  bool headerCurrent = false;  // header copy is current for the header lock held
  bool headerEverRead = false;
  bool createdByOpen = false;
  std::uint64_t committedEnd = kHeaderLength;  // fileEnd at the start of a flush
  // The bytes at offset 0 as this open last read or wrote them (readHeaderAt,
  // writeHeaderAt); unknown once any other write or a length change touched
  // them. Nobody else writes them while this open holds the header lock
  // (every new lock of a shared file reads them again), so a flush takes the
  // committed header from here.
  struct HeaderBytes {
    bool known = false;
    bool whole = false;  // the file held all 512
    std::array<std::uint8_t, kHeaderLength> bytes{};
  } headerAtStart;
  std::uint32_t flushesNearItsEnd = 0;  // flushes of this open that ended close to the file's end (reserveSpaceAhead)
  // The file's length as this open last saw or set it: its own writes only
  // lengthen the file; another program's Close may cut it back, which then
  // only delays a growth ahead (reserveSpaceAhead).
  std::uint64_t lengthAtLeast = 0;
  std::int32_t temporaryCounter = 0;
  PageCache cache;
  SpillStore spilled{cache.order()};  // changed pages moved out of memory; emptied with the cache
  FrameCache frames;  // emptied with the cache; a write lets go what it overlaps, or keeps what it wrote
  Bytes frameScratch;  // a leaf's frame read to be decoded at once, not kept among the frames
  Relocations relocations;
  std::uint32_t recoveredPendingStart = 0, recoveredPendingEnd = 0;  // the area they describe
  std::optional<OwnerKey> ownerKey;

  bool readOnly() const { return mode.access == FileAccess::read; }
  bool shared() const { return locks->shared(); }
  bool denyWrite() const { return locks->denyWrite(); }
  bool readerMode() const { return locks->readerMode(); }
  // May write frames home now: it holds the writer lock, or nobody else may
  // write the file. Anyone else only reads, even with write access.
  bool writesHome() const {
    return !readOnly() && (!shared() || (locks->headerLockHeld() && !readerMode()));
  }
  std::size_t changedPageCount() const { return cache.changedCount() + spilled.size(); }
  int error() const { return dos.error(); }

  // Leaves the transaction and drops the cache; the handle closes with it.
  ~ZdbFile();
};

// The next temporary page number (-1, -2, ...).
std::int32_t nextTemporaryNumber(ZdbFile& file);
// Makes `header` the file's in-memory header. Temporary numbers start over:
// -1 belongs to the root of a tree that was never written.
void takeHeader(ZdbFile& file, const ZdbHeader& header);

// The 512 bytes at offset 0 read into what the open knows of them.
const ZdbFile::HeaderBytes& readHeaderBytesAtStart(ZdbFile& file);
StoredHeader readHeaderAt(ZdbFile& file, std::uint64_t offset);
// Writes `header` as it stands at `offset`; false (and the error word set)
// when the write failed or an earlier one did.
bool writeHeaderAt(ZdbFile& file, std::uint64_t offset, const ZdbHeader& header);
// The header at offset 0 as the disk holds it: as this open last read or
// wrote it while nobody else may have written it since, else read.
StoredHeader headerOnDisk(ZdbFile& file);

// Raw transfers; with an owner key the count must be a multiple of 64
// (internal errors 2519 on read, 2535 on write). readAt returns the bytes
// read (short at end of file) and throws DiskReadFailure on an I/O error.
// writeAt returns false and leaves the DOS error in the error word; once the
// word is set, writes are skipped until the flush clears it. A write lets go
// the kept frames it overlaps; setting the length lets them all go.
std::size_t readAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
// The pieces one after the other from `offset`, as writeAt; the pieces
// themselves may be changed.
bool writePiecesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count);
// As writePiecesAt, letting go no kept frame: the caller keeps or lets go
// those it overlaps (it writes some bytes back as the kept frames hold them).
bool writePiecesLeavingFramesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count);
bool setFileLength(ZdbFile& file, std::uint64_t length);
// Called with the end of a flush's pending area, before its disk commit:
// when the file ends close past it, and earlier flushes of this open did
// too (a stream of flushes, not one large transaction), it grows by a large
// step of zeros at once. The pending areas of the flushes that follow then
// land in blocks the file already has, so their disk commits carry no
// change of the file's size or allocation (which costs a commit as much
// again). Readers ignore bytes past the committed end, and Close trims
// them. Only bytes past the file's length are written; a failure leaves the
// error word as it was.
void reserveSpaceAhead(ZdbFile& file, std::uint64_t end);

// The cache's side of the file's pages (file_pages.cpp), beside the B-tree's
// getPage and friends in zdb_file.h.
//
// As getPage for a page about to move without changing (placement,
// compaction, a freed slot): one not cached is loaded as stored, and its
// frame kept as the frame a flush writes, so that moving it needs no
// decoding and encoding (or taken back decoded from the pages the eviction
// rule let go, when that copy keeps the frame it was written from).
ZdbPage* getPageToMove(ZdbFile& file, std::int32_t number);
// As markChanged for a page that only moves, or whose only change is a
// child's number (every write fills those in): one still holding its frame,
// or its records as stored (its frame is rebuilt around them), keeps its
// stored records as they are, to be written without encoding.
void markMoved(ZdbPage& page);
// The page's frame now stands at its home: it stays cached as a clean page,
// the one used last (idle pages are evicted first, as before a load), and
// loses the frame (a later change encodes it afresh).
void markWrittenHome(ZdbPage& page);
// Empties the file's cache, the frames it keeps (frame_cache.h) and the
// spill store with it.
void dropAllPages(ZdbFile& file);

// The memory a file's changed pages may hold between operations: beyond it,
// the least recently used go to the spill store (spill_store.h). As much as
// the frames a file keeps (frame_cache.h), about what the embedded databases
// a user might pick instead keep by default. A constant; tests set it small
// to run long transactions quickly. Returns the old one.
inline constexpr std::size_t kChangedPageBudget = 2u << 20;
std::size_t setChangedPageBudget(std::size_t bytes);
// A spilled page's frame, read back (the page stays spilled).
Bytes spilledFrame(const ZdbFile& file, std::int32_t number);
// Files the page under a new number (relocation).
void rekeyPage(ZdbPage& page, std::int32_t number);
// The eviction rule, run before every load (PageCache::evictIdle).
void evictIdlePages(ZdbFile& file);

// Makes the in-memory header the one on disk (header lost or never read):
// a short file keeps the new-file header, a missing signature is 36, a
// pending area is recovered. Returns kOk or the error.
int reloadHeader(ZdbFile& file);

}  // namespace zdb
