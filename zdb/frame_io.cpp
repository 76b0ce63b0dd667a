// Page frames read from their regions and written home (frame_io.h).

#include "zdb/frame_io.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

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

// The frame's stored length fills the units of its class, its length.
bool fitsItsClass(ByteView frame) {
  const std::size_t stored = codec_bytes::readU16(frame.data() + 4);
  return (stored + kPageUnit - 1) / kPageUnit == frame.size() / kPageUnit;
}

// Reads the frame at `spot` into `frame` (its length) and checks it against its class.
void readFrameAt(ZdbFile& file, FrameSpot spot, std::span<std::uint8_t> frame) {
  const std::size_t got = readAt(file, spot.offset, frame.data(), frame.size());
  if (got < frame.size()) {
    if (!file.createdByOpen) failCheck(2510);
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(got), frame.end(), std::uint8_t{0});
  }
  if (!fitsItsClass(frame)) failCheck(1462);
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

ByteView readFrameToDecode(ZdbFile& file, std::int32_t number, Bytes& scratch) {
  const FrameSpot spot = frameSpotOf(file, number);
  if (const std::optional<ByteView> kept = file.frames.find(spot.offset, spot.length)) return *kept;
  scratch.resize(spot.length);
  readFrameAt(file, spot, scratch);
  if (checkedPageHeader(scratch).level > 0) file.frames.keep(spot.offset, scratch);
  return scratch;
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

// A frame to write at its home: a page's, or the header's (no page).
struct HomeFrame {
  std::uint64_t home;
  std::span<std::uint8_t> bytes;
  ZdbPage* page;
  std::uint64_t end() const { return home + bytes.size(); }
};

// Frames written home lie scattered over the file, a few pages of the
// system's cache apart where they lie close. The bytes between such frames
// are read and written back as they stand, so that the frames go in one
// call and the disk commit after them carries one stretch instead of
// several, which costs it less than the pages between. Only bytes of the
// committed state are rewritten, unchanged (a changed page among them is
// written in its own place in the run): a crash leaves each of their blocks as it was.
constexpr std::uint64_t kFilledGap = 16u << 10;

bool joinsInOneWrite(const ZdbFile& file, const HomeFrame& before, const HomeFrame& next) {
  const std::uint64_t from = before.end();
  const std::uint64_t to = next.home;
  return to == from || (to > from && to - from <= kFilledGap && to <= file.committedEnd && !file.ownerKey);
}

// The bytes between two frames of a run, and the room they are gathered in.
struct Gap {
  std::uint64_t offset;
  std::span<std::uint8_t> bytes;
};

// What fillGaps found: how many gaps, from the first, are filled (those
// before a read that failed or came short), and the stretches of them it
// read from the file, with the gap each lies in.
struct GapFill {
  std::size_t filled = 0;
  std::vector<FrameCache::Stretch> read;
  std::vector<std::size_t> readIn;
};

// Fills the gaps with the bytes the file holds there: what the frames kept
// in memory hold, the rest read, stretches at most kFilledGap apart with one
// call (the frames between them, about to be written, read along).
GapFill fillGaps(ZdbFile& file, std::span<const Gap> gaps) {
  GapFill fill;
  std::vector<FrameCache::Stretch>& missing = fill.read;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    file.frames.copyKept(gaps[i].offset, gaps[i].bytes, missing);
    fill.readIn.resize(missing.size(), i);
  }
  std::unique_ptr<std::uint8_t[]> room;
  std::size_t roomSize = 0;
  for (std::size_t from = 0, to = 0; from < missing.size(); from = to) {
    const std::uint64_t start = missing[from].offset;
    std::uint64_t end = start + missing[from].length;
    for (to = from + 1; to < missing.size() && missing[to].offset - end <= kFilledGap; ++to) {
      end = missing[to].offset + missing[to].length;
    }
    const auto length = static_cast<std::size_t>(end - start);
    if (length > roomSize) {
      // Every byte is read before it is used: no need to clear them first.
      room = std::make_unique_for_overwrite<std::uint8_t[]>(length);
      roomSize = length;
    }
    if (file.dos.readAt(start, room.get(), length) != static_cast<std::int64_t>(length)) {
      file.dos.clearError();
      fill.filled = fill.readIn[from];
      const auto unfilled = std::lower_bound(fill.readIn.begin(), fill.readIn.end(), fill.filled);
      missing.resize(static_cast<std::size_t>(unfilled - fill.readIn.begin()));
      fill.readIn.erase(unfilled, fill.readIn.end());
      return fill;
    }
    for (std::size_t i = from; i < to; ++i) {
      const Gap& gap = gaps[fill.readIn[i]];
      std::memcpy(gap.bytes.data() + (missing[i].offset - gap.offset), room.get() + (missing[i].offset - start),
                  missing[i].length);
    }
  }
  fill.filled = gaps.size();
  return fill;
}

// Keeps the frames that lie whole in `bytes`, read at `offset` from a gap
// just written back: by the layout the flush wrote, whose pages between the
// frames of a run are the ones it left as they were. (A spilled page's home
// among them is written after, which lets its frame go.)
void keepFramesRead(ZdbFile& file, std::uint64_t offset, ByteView bytes) {
  const std::uint64_t end = offset + bytes.size();
  auto number = static_cast<std::int32_t>((offset - homeOffsetOf(0) + kPageUnit - 1) / kPageUnit);
  while (homeOffsetOf(number) + kPageUnit <= end) {
    const int k = classOfPage(file.header, number);
    const std::uint64_t home = homeOffsetOf(number);
    const std::size_t length = static_cast<std::size_t>(k) * kPageUnit;
    if (k == 0 || home + length > end) {
      ++number;
      continue;
    }
    const ByteView frame = bytes.subspan(static_cast<std::size_t>(home - offset), length);
    if (fitsItsClass(frame)) file.frames.keep(home, frame);
    number += k;
  }
}

// Writes frames[from, to), in file order, with one call: the gaps between
// them as the file holds them, and `following` after the last when it
// starts there (returns whether it did). From a gap that cannot be read on,
// each stretch of neighbours goes alone. The pages' frames written stay kept
// in memory (the next flushes move pages and fill gaps around them), as do
// the frames of the gaps, written back unchanged; a failed write lets go
// every frame its stretch overlaps.
bool writeRun(ZdbFile& file, const std::vector<HomeFrame>& frames, std::size_t from, std::size_t to,
              const FollowingPieces* following) {
  std::size_t gapBytes = 0;
  for (std::size_t i = from + 1; i < to; ++i) gapBytes += frames[i].home - frames[i - 1].end();
  // Every byte is filled before it is written: no need to clear them first.
  const auto gapRoom = std::make_unique_for_overwrite<std::uint8_t[]>(gapBytes);
  std::vector<Gap> gaps;
  for (std::size_t i = from + 1, at = 0; i < to; ++i) {
    const std::uint64_t gapFrom = frames[i - 1].end();
    const auto gap = static_cast<std::size_t>(frames[i].home - gapFrom);
    if (gap == 0) continue;
    gaps.push_back({gapFrom, std::span(gapRoom.get() + at, gap)});
    at += gap;
  }
  const GapFill fill = file.dos.error() == kOk ? fillGaps(file, gaps) : GapFill{};
  std::vector<iovec> pieces;
  pieces.reserve(2 * (to - from) + (following ? following->pieces.size() : 0));
  std::size_t stretch = from;  // the first frame of the stretch being gathered
  std::size_t gap = 0;         // the next gap
  std::size_t read = 0;        // the first stretch read not yet written back
  bool followed = false;
  auto writeStretch = [&](std::size_t end) {
    const std::uint64_t at = frames[stretch].home;
    const std::uint64_t stretchEnd = frames[end - 1].end();
    if (end == to && following && following->offset == stretchEnd &&
        pieces.size() + following->pieces.size() <= static_cast<std::size_t>(PosixFile::kMaxPieces)) {
      // As any write, it lets go the kept frames it overlaps.
      file.frames.forgetRange(following->offset, following->length);
      pieces.insert(pieces.end(), following->pieces.begin(), following->pieces.end());
      followed = true;
    }
    const bool ok = writePiecesLeavingFramesAt(file, at, pieces.data(), static_cast<int>(pieces.size()));
    if (!ok) file.frames.forgetRange(at, stretchEnd - at);
    // What is at home now is what the page holds: it stays cached, which
    // spares the next operations reading and decoding it again. A failed write
    // leaves the home unknown.
    for (std::size_t i = stretch; i < end; ++i) {
      ZdbPage* page = frames[i].page;
      if (!page) continue;
      if (ok) {
        file.frames.keep(frames[i].home, frames[i].bytes);
        markWrittenHome(*page);
      } else {
        dropPage(*page);
      }
    }
    for (; read < fill.read.size() && fill.readIn[read] < gap; ++read) {
      const FrameCache::Stretch s = fill.read[read];
      const Gap& in = gaps[fill.readIn[read]];
      if (ok) keepFramesRead(file, s.offset, ByteView(in.bytes).subspan(static_cast<std::size_t>(s.offset - in.offset), s.length));
    }
    pieces.clear();
    stretch = end;
  };
  for (std::size_t i = from; i < to; ++i) {
    if (i > from && frames[i].home != frames[i - 1].end()) {
      if (gap < fill.filled) {
        pieces.push_back({gaps[gap].bytes.data(), gaps[gap].bytes.size()});
      } else {
        writeStretch(i);
      }
      ++gap;
    }
    pieces.push_back({frames[i].bytes.data(), frames[i].bytes.size()});
  }
  writeStretch(to);
  return followed;
}

}  // namespace

void placeFrame(ZdbFile& file, ZdbPage& page) {
  if (!page.frame) page.frame = page.encodeFrame();
  const int k = static_cast<int>(page.frame->size() / kPageUnit);
  placePage(file, page, k);
}

bool writeFramesHome(ZdbFile& file, std::vector<ZdbPage*> pages, std::span<std::uint8_t> header,
                     const FollowingPieces* following) {
  std::vector<HomeFrame> frames;
  frames.reserve(pages.size() + 1);
  if (!header.empty()) frames.push_back({0, header, nullptr});
  for (ZdbPage* page : pages) {
    fillFrameFields(*page);
    frames.push_back({homeOffsetOf(page->number), *page->frame, page});
  }
  std::sort(frames.begin(), frames.end(), [](const HomeFrame& a, const HomeFrame& b) { return a.home < b.home; });
  // At most two pieces a frame: the gap before it, and itself.
  const std::size_t maxFrames = static_cast<std::size_t>(PosixFile::kMaxPieces) / 2;
  bool followed = false;
  for (std::size_t from = 0, to = 0; from < frames.size(); from = to) {
    for (to = from + 1; to < frames.size() && to - from < maxFrames && joinsInOneWrite(file, frames[to - 1], frames[to]); ++to) {
    }
    followed = writeRun(file, frames, from, to, to == frames.size() ? following : nullptr);
  }
  return followed;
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
    const SpillStore::Frames frames = file.spilled.readAll(batch);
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
    for (std::int32_t number : batch) file.cache.voidTicket(file.spilled.forget(number)->ticket);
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
