#include "zdb/frame_io.h"

#include <algorithm>

#include "zdb/codec_bytes.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/zdb_file.h"

namespace zdb {

std::size_t readAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (file.ownerKey && count % kOwnerBlock != 0) failCheck(2519);
  const std::int64_t n = file.dos.readAt(offset, buffer, count);
  if (n < 0) {
    reportRuntimeError("Error 330: disk read failure", file.name);
    throw DiskReadFailure();
  }
  if (file.ownerKey) file.ownerKey->apply(offset, buffer, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (file.ownerKey && count % kOwnerBlock != 0) failCheck(2535);
  file.frames.forgetRange(offset, count);
  if (file.dos.error() != 0) return false;
  if (!file.ownerKey) return file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);
  const bool ok = file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);  // hand the caller its plain text back
  return ok;
}

bool writePiecesAt(ZdbFile& file, std::uint64_t offset, iovec* pieces, int count) {
  std::size_t length = 0;
  for (int i = 0; i < count; ++i) length += pieces[i].iov_len;
  file.frames.forgetRange(offset, length);
  if (file.dos.error() != 0) return false;
  if (!file.ownerKey) return file.dos.writePiecesAt(offset, pieces, count);
  // Enciphered in place and restored after, piece by piece at its own offset.
  const std::vector<iovec> plain(pieces, pieces + count);
  for (const iovec& piece : plain) {
    if (piece.iov_len % kOwnerBlock != 0) failCheck(2535);
  }
  auto cipher = [&] {
    std::uint64_t at = offset;
    for (const iovec& piece : plain) {
      file.ownerKey->apply(at, static_cast<std::uint8_t*>(piece.iov_base), piece.iov_len);
      at += piece.iov_len;
    }
  };
  cipher();
  const bool ok = file.dos.writePiecesAt(offset, pieces, count);
  cipher();
  return ok;
}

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

namespace {

// The frame's fields that depend on where the page stands now.
void fillFrameFields(ZdbPage& page) {
  if (!page.frame || page.number < 0) failCheck(1455);
  Bytes& frame = *page.frame;
  codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(page.number)), frame.data());
  if (!page.isLeaf()) writeChildNumbers(frame, page.children);
}

std::uint64_t frameEnd(const ZdbPage& page) { return homeOffsetOf(page.number) + page.frame->size(); }

// Writes the frames of pages[from, to), neighbours on disk, with one call.
void writeNeighbours(ZdbFile& file, const std::vector<ZdbPage*>& pages, std::size_t from, std::size_t to) {
  std::vector<iovec> pieces;
  pieces.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) pieces.push_back({pages[i]->frame->data(), pages[i]->frame->size()});
  const bool written = writePiecesAt(file, homeOffsetOf(pages[from]->number), pieces.data(), static_cast<int>(pieces.size()));
  // What is at home now is what the page holds: it stays cached, which
  // spares the next operations reading and decoding it again. A failed write
  // leaves the home unknown.
  for (std::size_t i = from; i < to; ++i) {
    if (written) markWrittenHome(*pages[i]);
    else dropPage(*pages[i]);
  }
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
  std::size_t from = 0;
  for (std::size_t i = 1; i <= pages.size(); ++i) {
    const bool neighbour = i < pages.size() && i - from < PosixFile::kMaxPieces &&
                           frameEnd(*pages[i - 1]) == homeOffsetOf(pages[i]->number);
    if (neighbour) continue;
    writeNeighbours(file, pages, from, i);
    from = i;
  }
}

void writeHeaderHome(ZdbFile& file) {
  file.header.homeOffset = 0;
  file.header.frameSize = kHeaderLength;
  auto bytes = encodeHeader(file.header);
  writeAt(file, 0, bytes.data(), bytes.size());
}

PendingAreaWriter::PendingAreaWriter(ZdbFile& file) : file_(file), start_(file.header.pendingEnd) {}

void PendingAreaWriter::writeFrame(ZdbPage& page) {
  if (page.number >= 0 && homeOffsetOf(page.number) >= file_.committedEnd) {
    homePages_.push_back(&page);
    return;
  }
  fillFrameFields(page);
  pieces_.push_back({page.frame->data(), page.frame->size()});
  file_.header.pendingEnd += static_cast<std::uint32_t>(page.frame->size());
}

void PendingAreaWriter::writeHeader() {
  file_.header.homeOffset = 0;
  file_.header.frameSize = kHeaderLength;
  file_.header.pendingEnd += kHeaderLength;
  header_ = encodeHeader(file_.header);
  pieces_.push_back({header_.data(), header_.size()});
}

void PendingAreaWriter::finish() {
  writeFramesHome(file_, std::move(homePages_));
  homePages_.clear();
  std::uint64_t at = start_;
  for (std::size_t from = 0; from < pieces_.size(); from += PosixFile::kMaxPieces) {
    const int count = static_cast<int>(std::min<std::size_t>(PosixFile::kMaxPieces, pieces_.size() - from));
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) bytes += pieces_[from + static_cast<std::size_t>(i)].iov_len;
    writePiecesAt(file_, at, pieces_.data() + from, count);
    at += bytes;
  }
  pieces_.clear();
}

bool setFileLength(ZdbFile& file, std::uint64_t length) {
  file.frames.clear();
  return file.dos.setLength(length);
}

}  // namespace zdb
