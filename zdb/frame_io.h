// Moving frames between the page cache and the file: raw transfers (through
// the owner key when there is one), reading a page's frame from its region
// (or from the pending area when the relocation list says so; a frame read
// before and still unchanged is kept in memory, frame_cache.h), and writing
// pages' frames home. The flush's first phase writes through the pending
// area instead (pending_area.h).
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "zdb/record.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;

// A read the operating system refused. It has already been reported as
// error 330 ("disk read failure"); the entry point turns it into a failed
// operation.
class DiskReadFailure : public std::runtime_error {
 public:
  DiskReadFailure() : std::runtime_error("disk read failure") {}
};

// Raw transfers; with an owner key the count must be a multiple of 64
// (internal errors 2519 on read, 2535 on write). readAt returns the bytes
// read (short at end of file) and throws DiskReadFailure on an I/O error.
// writeAt returns false and leaves the DOS error in the error word; once the
// word is set, writes are skipped until the flush clears it. Every write, and
// setting the length, lets the kept frames go.
std::size_t readAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
// The pieces one after the other from `offset`, as writeAt; the pieces
// themselves may be changed.
bool writePiecesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count);

// The frame of placed page `number` (>= 0), checked against its region's
// class: kept from an earlier read while the file is unchanged, read
// otherwise (and kept). Valid until the file next reads or writes a frame or
// empties its cache.
ByteView readFrame(ZdbFile& file, std::int32_t number);
// The same frame read from the file, as bytes of its own (a check of the
// file looks at what is on disk).
Bytes readFrameFromDisk(ZdbFile& file, std::int32_t number);

// Encodes the page if it has no frame yet and places it in its frame's class.
void placeFrame(ZdbFile& file, ZdbPage& page);
// Writes the frames of `pages` at their homes, neighbours on disk with one
// call. A page written home stays cached as a clean page (dropped if its
// write failed).
void writeFramesHome(ZdbFile& file, std::vector<ZdbPage*> pages);
// The frame's fields that depend on where the page stands now: its home
// offset and, on an index page, the child numbers.
void fillFrameFields(ZdbPage& page);
// The in-memory header as a frame (home 0, size 512), those two fields set
// in memory too.
std::array<std::uint8_t, kHeaderLength> headerFrame(ZdbFile& file);
// The in-memory header frame at offset 0.
void writeHeaderHome(ZdbFile& file);

bool setFileLength(ZdbFile& file, std::uint64_t length);

inline std::uint64_t homeOffsetOf(std::int32_t number) { return static_cast<std::uint64_t>(number) * 256 + 512; }

}  // namespace zdb
