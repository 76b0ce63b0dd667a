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

// The bytes between two frames of a run.
struct Gap {
  std::uint64_t offset;
  std::size_t length;
};

// What fillGaps found: how many gaps, from the first, are filled (those
// before a read that failed or came short), and the pieces of each in file
// order: what the kept frames hold, in place, and what was read from the
// file, in room of their own (read: those pieces, in order).
struct GapFill {
  std::size_t filled = 0;
  std::vector<FrameCache::Piece> pieces;
  std::vector<std::size_t> piecesEnd;  // gap i's pieces end here
  std::vector<std::size_t> read;
  std::unique_ptr<std::uint8_t[]> room;
};

// Fills the gaps with the bytes the file holds there: what the frames kept
// in memory hold, the rest read, stretches at most kFilledGap apart with one
// call (the frames between them, about to be written, read along).
GapFill fillGaps(ZdbFile& file, std::span<const Gap> gaps) {
  GapFill fill;
  for (const Gap& gap : gaps) {
    file.frames.pieces(gap.offset, gap.length, fill.pieces);
    fill.piecesEnd.push_back(fill.pieces.size());
  }
  for (std::size_t i = 0; i < fill.pieces.size(); ++i) {
    if (!fill.pieces[i].bytes) fill.read.push_back(i);
  }
  struct Read {
    std::uint64_t offset;
    std::size_t length;
    std::size_t first;  // of fill.read
  };
  std::vector<Read> reads;
  std::size_t roomSize = 0;
  for (std::size_t from = 0, to = 0; from < fill.read.size(); from = to) {
    const FrameCache::Piece& first = fill.pieces[fill.read[from]];
    std::uint64_t end = first.offset + first.length;
    for (to = from + 1; to < fill.read.size() && fill.pieces[fill.read[to]].offset - end <= kFilledGap; ++to) {
      end = fill.pieces[fill.read[to]].offset + fill.pieces[fill.read[to]].length;
    }
    reads.push_back({first.offset, static_cast<std::size_t>(end - first.offset), from});
    roomSize += reads.back().length;
  }
  // Every byte is read before it is used: no need to clear them first.
  fill.room = std::make_unique_for_overwrite<std::uint8_t[]>(roomSize);
  std::uint8_t* room = fill.room.get();
  for (std::size_t r = 0; r < reads.size(); ++r) {
    if (file.dos.readAt(reads[r].offset, room, reads[r].length) != static_cast<std::int64_t>(reads[r].length)) {
      file.dos.clearError();
      const std::size_t failed = fill.read[reads[r].first];
      fill.filled = static_cast<std::size_t>(std::upper_bound(fill.piecesEnd.begin(), fill.piecesEnd.end(), failed) - fill.piecesEnd.begin());
      const std::size_t kept = fill.filled == 0 ? 0 : fill.piecesEnd[fill.filled - 1];
      fill.pieces.resize(kept);
      fill.piecesEnd.resize(fill.filled);
      fill.read.erase(std::lower_bound(fill.read.begin(), fill.read.end(), kept), fill.read.end());
      return fill;
    }
    const std::size_t last = r + 1 < reads.size() ? reads[r + 1].first : fill.read.size();
    for (std::size_t i = reads[r].first; i < last; ++i) {
      FrameCache::Piece& piece = fill.pieces[fill.read[i]];
      piece.bytes = room + (piece.offset - reads[r].offset);
    }
    room += reads[r].length;
  }
  fill.filled = gaps.size();
  return fill;
}

// Each gap's pieces to write, from `fill`: in place, or copied into one
// piece a gap (into `flat`) when that many pieces would pass what one call
// takes beside `others`.
std::vector<iovec> gapPieces(const GapFill& fill, std::size_t others, std::unique_ptr<std::uint8_t[]>& flat,
                             std::vector<std::size_t>& piecesEnd) {
  std::vector<iovec> pieces;
  piecesEnd.clear();
  if (fill.pieces.size() + others <= static_cast<std::size_t>(PosixFile::kMaxPieces)) {
    for (const FrameCache::Piece& piece : fill.pieces) {
      // pwritev only reads the pieces' bytes.
      pieces.push_back({const_cast<std::uint8_t*>(piece.bytes), piece.length});
    }
    piecesEnd = fill.piecesEnd;
    return pieces;
  }
  std::size_t bytes = 0;
  for (const FrameCache::Piece& piece : fill.pieces) bytes += piece.length;
  flat = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  std::uint8_t* at = flat.get();
  for (std::size_t gap = 0, i = 0; gap < fill.piecesEnd.size(); ++gap) {
    std::uint8_t* start = at;
    for (; i < fill.piecesEnd[gap]; ++i) {
      std::memcpy(at, fill.pieces[i].bytes, fill.pieces[i].length);
      at += fill.pieces[i].length;
    }
    pieces.push_back({start, static_cast<std::size_t>(at - start)});
    piecesEnd.push_back(pieces.size());
  }
  return pieces;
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
  std::vector<Gap> gaps;
  for (std::size_t i = from + 1; i < to; ++i) {
    const std::uint64_t gapFrom = frames[i - 1].end();
    if (frames[i].home != gapFrom) gaps.push_back({gapFrom, static_cast<std::size_t>(frames[i].home - gapFrom)});
  }
  // The gaps' pieces point into the kept frames: nothing is kept before
  // they are written (the first stretch; the later ones start at a gap
  // that could not be filled, and so have no more gaps filled).
  const GapFill fill = file.dos.error() == kOk ? fillGaps(file, gaps) : GapFill{};
  std::unique_ptr<std::uint8_t[]> flat;
  std::vector<std::size_t> gapPiecesEnd;
  const std::vector<iovec> inGaps = gapPieces(fill, to - from, flat, gapPiecesEnd);
  std::vector<iovec> pieces;
  pieces.reserve((to - from) + inGaps.size() + (following ? following->pieces.size() : 0));
  std::size_t stretch = from;  // the first frame of the stretch being gathered
  std::size_t gap = 0;         // the next gap
  std::size_t read = 0;        // the first piece read not yet written back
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
    const std::size_t written = std::min(gap, fill.filled);  // gaps, from the first
    const std::size_t writtenPieces = written == 0 ? 0 : fill.piecesEnd[written - 1];
    for (; read < fill.read.size() && fill.read[read] < writtenPieces; ++read) {
      const FrameCache::Piece& piece = fill.pieces[fill.read[read]];
      if (ok) keepFramesRead(file, piece.offset, ByteView(piece.bytes, piece.length));
    }
    pieces.clear();
    stretch = end;
  };
  for (std::size_t i = from; i < to; ++i) {
    if (i > from && frames[i].home != frames[i - 1].end()) {
      if (gap < fill.filled) {
        const std::size_t first = gap == 0 ? 0 : gapPiecesEnd[gap - 1];
        pieces.insert(pieces.end(), inGaps.begin() + static_cast<std::ptrdiff_t>(first),
                      inGaps.begin() + static_cast<std::ptrdiff_t>(gapPiecesEnd[gap]));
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
  if (!page.frame) page.frame = encodePage(page.records(), page.level, static_cast<std::uint16_t>(page.sizeEstimate));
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
