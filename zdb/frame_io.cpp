// Page frames read from their regions and written home (frame_io.h).

#include "zdb/frame_io.h"

#include <algorithm>
#include <memory>

#include "zdb/codec_bytes.h"
#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"

namespace zdb {

namespace {

// Where placed page `number` (>= 0) has its frame, and how long the frame is
// by its region's class.
struct FrameSpot {
  std::uint64_t offset;
  std::size_t length;
};

FrameSpot frameSpotOf(const ZdbFile& file, std::int32_t number) {
  const int k = classOfPage(file.header, number);
  if (number < 0 || k == 0) failCheck(1455);
  std::uint64_t offset = homeOffsetOf(number);
  if (auto it = file.relocations.find(static_cast<std::uint32_t>(offset)); it != file.relocations.end()) {
    offset = it->second;
  }
  return FrameSpot{offset, static_cast<std::size_t>(k) * kPageUnit};
}

// Reads the frame at `spot` into `frame` (its length) and checks it against its class.
void readFrameAt(ZdbFile& file, FrameSpot spot, std::span<std::uint8_t> frame) {
  const std::size_t got = readAt(file, spot.offset, frame.data(), frame.size());
  if (got < frame.size()) {
    if (!file.createdByOpen) failCheck(2510);
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(got), frame.end(), std::uint8_t{0});
  }
  const std::size_t stored = codec_bytes::readU16(frame.data() + 4);
  if ((stored + kPageUnit - 1) / kPageUnit != frame.size() / kPageUnit) failCheck(1462);
}

}  // namespace

ByteView readFrame(ZdbFile& file, std::int32_t number) {
  const FrameSpot spot = frameSpotOf(file, number);
  if (const std::optional<ByteView> kept = file.frames.find(spot.offset, spot.length)) return *kept;
  FrameCache::Filling filling = file.frames.fill(spot.offset, spot.length);
  readFrameAt(file, spot, filling.bytes());
  filling.keep();
  return filling.bytes();
}

Bytes readFrameFromDisk(ZdbFile& file, std::int32_t number) {
  const FrameSpot spot = frameSpotOf(file, number);
  Bytes frame(spot.length);
  readFrameAt(file, spot, frame);
  return frame;
}

void fillFrameFields(ZdbPage& page) {
  if (!page.frame || page.number < 0) failCheck(1455);
  Bytes& frame = *page.frame;
  codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(page.number)), frame.data());
  if (!page.isLeaf()) writeChildNumbers(frame, page.children);
}

namespace {

std::uint64_t frameEnd(const ZdbPage& page) { return homeOffsetOf(page.number) + page.frame->size(); }

// Frames written home lie scattered over the file, a few pages of the
// system's cache apart where they lie close. The bytes between such frames
// are read and written back as they stand, so that the frames go in one
// call and the disk commit after them carries one stretch instead of
// several, which costs it less than the pages between. Only bytes of the
// committed state are rewritten, unchanged (a changed page among them is
// written in its own place in the run): a crash leaves each of their blocks as it was.
constexpr std::uint64_t kFilledGap = 16u << 10;

bool joinsInOneWrite(const ZdbFile& file, const ZdbPage& before, const ZdbPage& next) {
  const std::uint64_t from = frameEnd(before);
  const std::uint64_t to = homeOffsetOf(next.number);
  return to == from || (to > from && to - from <= kFilledGap && to <= file.committedEnd && !file.ownerKey);
}

// Writes the frames of pages[from, to), in file order, with one call: the
// gaps between them as the file holds them. From a gap that cannot be read
// on, each stretch of neighbours goes alone.
void writeRun(ZdbFile& file, const std::vector<ZdbPage*>& pages, std::size_t from, std::size_t to) {
  std::size_t gapBytes = 0;
  for (std::size_t i = from + 1; i < to; ++i) gapBytes += homeOffsetOf(pages[i]->number) - frameEnd(*pages[i - 1]);
  // Every byte is read before it is written: no need to clear them first.
  const std::unique_ptr<std::uint8_t[]> gaps(new std::uint8_t[gapBytes]);
  std::uint8_t* nextGap = gaps.get();
  bool bridging = file.dos.error() == kOk;
  std::vector<iovec> pieces;
  pieces.reserve(2 * (to - from));
  std::size_t stretch = from;  // the first page of the stretch being gathered
  auto writeStretch = [&](std::size_t end) {
    const bool ok = writePiecesAt(file, homeOffsetOf(pages[stretch]->number), pieces.data(), static_cast<int>(pieces.size()));
    // What is at home now is what the page holds: it stays cached, which
    // spares the next operations reading and decoding it again. A failed write
    // leaves the home unknown.
    for (std::size_t i = stretch; i < end; ++i) {
      if (ok) markWrittenHome(*pages[i]);
      else dropPage(*pages[i]);
    }
    pieces.clear();
    stretch = end;
  };
  for (std::size_t i = from; i < to; ++i) {
    const std::uint64_t gapFrom = i > from ? frameEnd(*pages[i - 1]) : 0;
    const std::size_t gap = i > from ? static_cast<std::size_t>(homeOffsetOf(pages[i]->number) - gapFrom) : 0;
    if (gap > 0 && bridging && file.dos.readAt(gapFrom, nextGap, gap) != static_cast<std::int64_t>(gap)) {
      file.dos.clearError();
      bridging = false;
    }
    if (gap > 0 && bridging) {
      pieces.push_back({nextGap, gap});
      nextGap += gap;
    } else if (gap > 0) {
      writeStretch(i);
    }
    pieces.push_back({pages[i]->frame->data(), pages[i]->frame->size()});
  }
  writeStretch(to);
}

}  // namespace

void placeFrame(ZdbFile& file, ZdbPage& page) {
  if (!page.frame) page.frame = encodePage(page.records(), page.level, static_cast<std::uint16_t>(page.sizeEstimate));
  const int k = static_cast<int>(page.frame->size() / kPageUnit);
  placePage(file, page, k);
}

void writeFramesHome(ZdbFile& file, std::vector<ZdbPage*> pages) {
  for (ZdbPage* page : pages) fillFrameFields(*page);
  std::sort(pages.begin(), pages.end(), [](const ZdbPage* a, const ZdbPage* b) { return a->number < b->number; });
  // At most two pieces a frame: the gap before it, and itself.
  const std::size_t maxFrames = static_cast<std::size_t>(PosixFile::kMaxPieces) / 2;
  for (std::size_t from = 0, to = 0; from < pages.size(); from = to) {
    for (to = from + 1; to < pages.size() && to - from < maxFrames && joinsInOneWrite(file, *pages[to - 1], *pages[to]); ++to) {
    }
    writeRun(file, pages, from, to);
  }
}

void writeSpilledFramesHome(ZdbFile& file, std::vector<std::int32_t> numbers) {
  // In the order of their homes, neighbours with one call (most pages a
  // flush writes home lie side by side), each batch read back with as few
  // calls as the store allows.
  std::sort(numbers.begin(), numbers.end());
  std::vector<iovec> pieces;
  for (std::size_t from = 0; from < numbers.size();) {
    std::size_t held = 0, to = from;
    for (; to < numbers.size() && held < kFrameBatchBytes; ++to) held += file.spilled.entry(numbers[to]).length;
    const std::span<std::int32_t> batch = std::span(numbers).subspan(from, to - from);
    std::vector<Bytes> frames = file.spilled.readAll(batch);
    std::size_t run = 0;
    for (std::size_t i = 0; i <= batch.size(); ++i) {
      const bool neighbour = i > run && i < batch.size() && i - run < PosixFile::kMaxPieces &&
                             homeOffsetOf(batch[i - 1]) + frames[i - 1].size() == homeOffsetOf(batch[i]);
      if (i > run && !neighbour) {
        writePiecesAt(file, homeOffsetOf(batch[run]), pieces.data(), static_cast<int>(pieces.size()));
        pieces.clear();
        run = i;
      }
      if (i == batch.size()) break;
      // The store keeps an index page's children in its frame already.
      codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(batch[i])), frames[i].data());
      pieces.push_back({frames[i].data(), frames[i].size()});
    }
    for (std::int32_t number : batch) {
      file.cache.voidTicket(file.spilled.entry(number).ticket);
      file.spilled.forget(number);
    }
    from = to;
  }
}

namespace {

// The header travels as a frame of its own: home 0, 512 bytes.
void markHeaderFrame(ZdbHeader& header) {
  header.homeOffset = 0;
  header.frameSize = kHeaderLength;
}

}  // namespace

std::array<std::uint8_t, kHeaderLength> headerFrame(ZdbFile& file) {
  markHeaderFrame(file.header);
  return encodeHeader(file.header);
}

void writeHeaderHome(ZdbFile& file) {
  markHeaderFrame(file.header);
  writeHeaderAt(file, 0, file.header);
}

}  // namespace zdb
