// The pending area: the stretch past the committed end where the first
// phase of a flush writes every frame whose home still holds committed data,
// and the new header last. Each frame starts with its home offset (u32) and
// stored length (u16), so the area can be walked without its header. The old
// header names the area by its bounds; clearing them ends it.
//
//   PendingAreaWriter        the first phase's writes (write)
//   walkPendingArea          home offset -> pending offset of every frame (walk)
//   copyPendingFramesHome    a writer settles a committed area (copy home)
//   abandonPendingArea       the header on disk forgets the area; its homes
//                            still hold the old state (abandon)
#pragma once

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "zdb/record.h"
#include "zdb/zdb_header.h"

namespace zdb {

struct ZdbFile;
struct ZdbPage;

using Relocations = std::map<std::uint32_t, std::uint32_t>;  // home offset -> pending offset

// A frame whose home lies below the committed end recorded when the flush
// began goes to the pending area (advancing the header's pendingEnd), any
// other straight home; the header goes to the area last. The area is one
// stretch of consecutive frames, written with as few calls as the system
// allows. Frames of cached pages are written from the pages (which must stay
// until finish()); those of spilled pages are read back from the spill store
// and written a batch at a time, so that no more than kFrameBatchBytes of
// them are held. finish() writes the rest.
class PendingAreaWriter {
 public:
  explicit PendingAreaWriter(ZdbFile& file);
  // Changed page `number`, cached or spilled.
  void writeFrame(std::int32_t number);
  void writeHeader();
  void finish();

 private:
  void writePending();
  void writeSpilledHomes();

  ZdbFile& file_;
  std::uint64_t at_;  // where the pieces go
  // The pieces in order; a spilled page's is empty until its frame is read
  // back with the others of the batch (spilledAt_: its piece).
  std::vector<iovec> pieces_;
  std::vector<std::int32_t> spilledNumbers_;
  std::vector<std::size_t> spilledAt_;
  std::size_t heldBytes_ = 0;
  std::vector<ZdbPage*> homePages_;
  // Spilled pages that go home are found again in the order of changes when
  // they are written: how many, and the span of their numbers.
  std::size_t homeSpilled_ = 0;
  std::int32_t homeSpilledFirst_ = INT32_MAX, homeSpilledLast_ = 0;
  std::array<std::uint8_t, kHeaderLength> header_{};
};

// A frame of the area as its first bytes describe it.
struct PendingFrame {
  std::uint32_t home = 0;
  std::size_t size = 0;  // its stored length raised to whole units
};
// None when the file ends before the frame's first unit.
std::optional<PendingFrame> pendingFrameAt(ZdbFile& file, std::uint64_t offset);

// The frames of the area the in-memory header names, when they tile it and
// lie inside the file; none otherwise.
std::optional<Relocations> walkPendingArea(ZdbFile& file);

// Writer side of a committed area: copies every relocated frame home, then
// writes the in-memory header with the pending bounds cleared, and empties
// the relocation list. Returns kOk or the error word.
int copyPendingFramesHome(ZdbFile& file);

// Clears the in-memory header's pending bounds and writes it home, durably.
// Returns kOk or the error word.
int writeHeaderWithoutPendingArea(ZdbFile& file);

// Rewrites the header on disk without its pending bounds and commits it,
// even after an earlier failed write; the in-memory header is left alone. Returns kOk, the error word, or 5 for a
// file too short to hold a header.
int abandonPendingArea(ZdbFile& file);

}  // namespace zdb
