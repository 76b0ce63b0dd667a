// Moving frames between the page cache and the file: reading a page's frame
// from its region (or from the pending area when the relocation list says
// so; a frame read before and still unchanged is kept in memory,
// frame_cache.h), and writing pages' frames home. The flush's first phase writes through the pending
// area instead (pending_area.h).
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zdb/record.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;

// The frame of placed page `number` (>= 0), checked against its region's
// class: kept from an earlier read while the file is unchanged, read
// otherwise (and kept). Valid until the file next reads or writes a frame or
// empties its cache.
ByteView readFrame(ZdbFile& file, std::int32_t number);
// The same, for a load that decodes a leaf at once: a leaf read from the file
// is read into `scratch` and not kept (it is about to change, and its copy
// would push out the frames still in use); an index page is kept as above.
// Valid while `scratch` is unchanged and, when kept, as above.
ByteView readFrameToDecode(ZdbFile& file, std::int32_t number, Bytes& scratch);
// The same frame read from the file, as bytes of its own (a check of the
// file looks at what is on disk).
Bytes readFrameFromDisk(ZdbFile& file, std::int32_t number);

// Encodes the page if it has no frame yet and places it in its frame's class.
void placeFrame(ZdbFile& file, ZdbPage& page);
// Pieces to write from `offset` on (`length` bytes), after frames written
// home that end there.
struct FollowingPieces {
  std::uint64_t offset;
  std::span<const iovec> pieces;
  std::uint64_t length;
};
// Writes the frames of `pages` at their homes, frames that lie close with
// one call (below the committed end, the bytes between them rewritten as
// the file holds them, from the kept frames where they hold them). A page
// written home stays cached as a clean page and its frame among the kept
// frames (dropped, and the kept frames of its stretch let go, if its write
// failed). A `header` frame goes to offset 0 with the frames near it;
// `following` goes in the last frames' call when it starts where they end
// (returns whether it did).
bool writeFramesHome(ZdbFile& file, std::vector<ZdbPage*> pages, std::span<std::uint8_t> header = {},
                     const FollowingPieces* following = nullptr);
// Writes the frames of the spilled pages `numbers` at their homes, read back
// from the spill store a batch at a time (kFrameBatchBytes), neighbours on
// disk with one call; the pages leave the store, done.
void writeSpilledFramesHome(ZdbFile& file, std::vector<std::int32_t> numbers);
// The most frame bytes read back from the spill store held at once for writing.
inline constexpr std::size_t kFrameBatchBytes = 256u << 10;
// The frame's fields that depend on where the page stands now: its home
// offset and, on an index page, the child numbers.
void fillFrameFields(ZdbPage& page);
// The in-memory header as a frame (home 0, size 512), those two fields set
// in memory too.
std::array<std::uint8_t, kHeaderLength> headerFrame(ZdbFile& file);
// The in-memory header frame at offset 0.
void writeHeaderHome(ZdbFile& file);

}  // namespace zdb
