// Writing, walking, copying home and abandoning the pending area (pending_area.h).

#include "zdb/pending_area.h"

#include <algorithm>

#include "zdb/codec_bytes.h"
#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/frame_io.h"
#include "zdb/internal_error.h"
#include "zdb/page_cache.h"
#include "zdb/page_codec.h"

namespace zdb {

namespace {

// A frame whose home holds no committed data goes straight there.
bool goesHome(const ZdbFile& file, std::int32_t number) {
  return number >= 0 && homeOffsetOf(number) >= file.committedEnd;
}

}  // namespace

PendingAreaWriter::PendingAreaWriter(ZdbFile& file) : file_(file), at_(file.header.pendingEnd) {
  // The list of cached pages to write home takes what it will hold at once:
  // it holds every cached changed page of a new file.
  std::size_t homes = 0;
  for (std::size_t ticket = 0; ticket < file.cache.ticketCount(); ++ticket) {
    const std::int32_t number = file.cache.numberOfTicket(ticket);
    if (number != PageCache::kNoPage && goesHome(file, number)) ++homes;
  }
  homePages_.reserve(std::min(homes, file.cache.changedCount()));
}

void PendingAreaWriter::writeFrame(std::int32_t number) {
  const bool home = goesHome(file_, number);
  ZdbPage* page = file_.cache.find(number);
  if (home) {
    if (page) {
      homePages_.push_back(page);
    } else {
      ++homeSpilled_;
      homeSpilledFirst_ = std::min(homeSpilledFirst_, number);
      homeSpilledLast_ = std::max(homeSpilledLast_, number);
    }
    return;
  }
  std::size_t size;
  if (page) {
    fillFrameFields(*page);
    pieces_.push_back({page->frame->data(), page->frame->size()});
    size = page->frame->size();
  } else {
    size = file_.spilled.entry(number).length;
    spilledNumbers_.push_back(number);
    spilledAt_.push_back(pieces_.size());
    pieces_.push_back({nullptr, size});
    heldBytes_ += size;
  }
  file_.header.pendingEnd += static_cast<std::uint32_t>(size);
  if (heldBytes_ >= kFrameBatchBytes) writePending();
}

void PendingAreaWriter::writeHeader() {
  file_.header.pendingEnd += kHeaderLength;
  header_ = headerFrame(file_);
  pieces_.push_back({header_.data(), header_.size()});
}

void PendingAreaWriter::writePending() {
  const SpillStore::Frames frames = file_.spilled.readAll(spilledNumbers_);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::uint8_t* frame = frames[i].data();
    // The store keeps an index page's children in its frame already.
    codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(spilledNumbers_[i])), frame);
    pieces_[spilledAt_[i]].iov_base = frame;
  }
  for (std::size_t from = 0; from < pieces_.size(); from += PosixFile::kMaxPieces) {
    const int count = static_cast<int>(std::min<std::size_t>(PosixFile::kMaxPieces, pieces_.size() - from));
    std::uint64_t bytes = 0;
    for (int i = 0; i < count; ++i) bytes += pieces_[from + static_cast<std::size_t>(i)].iov_len;
    writePiecesAt(file_, at_, pieces_.data() + from, count);
    at_ += bytes;
  }
  pieces_.clear();
  spilledNumbers_.clear();
  spilledAt_.clear();
  heldBytes_ = 0;
}

void PendingAreaWriter::finish() {
  // The frames written home past the committed end mostly end where the
  // area starts: the area then goes in their call, unless spilled frames
  // are among its pieces or written home after them.
  std::optional<FollowingPieces> area;
  if (spilledNumbers_.empty() && homeSpilled_ == 0 && at_ == file_.header.pendingStart) {
    area = FollowingPieces{at_, pieces_, file_.header.pendingEnd - at_};
  }
  const bool areaWritten = writeFramesHome(file_, std::move(homePages_), {}, area ? &*area : nullptr);
  homePages_.clear();
  writeSpilledHomes();
  if (areaWritten) {
    at_ = file_.header.pendingEnd;
    pieces_.clear();
    return;
  }
  writePending();
}

// In the order of their homes, a stretch of numbers at a time: a list of
// them all would grow with the transaction (a new file's pages all go home).
void PendingAreaWriter::writeSpilledHomes() {
  constexpr std::size_t kPagesAtOnce = 8192;
  if (homeSpilled_ == 0) return;
  const std::int64_t first = homeSpilledFirst_, last = homeSpilledLast_;
  const std::int64_t stretches = static_cast<std::int64_t>((homeSpilled_ + kPagesAtOnce - 1) / kPagesAtOnce);
  const std::int64_t span = (last - first) / stretches + 1;
  for (std::int64_t from = first; from <= last; from += span) {
    std::vector<std::int32_t> numbers;
    for (std::size_t ticket = 0; ticket < file_.cache.ticketCount(); ++ticket) {
      const std::int32_t number = file_.cache.numberOfTicket(ticket);
      if (number < from || number >= from + span || !goesHome(file_, number) || !file_.spilled.holds(number)) continue;
      numbers.push_back(number);
    }
    writeSpilledFramesHome(file_, std::move(numbers));
  }
  homeSpilled_ = 0;
}

std::optional<PendingFrame> pendingFrameAt(ZdbFile& file, std::uint64_t offset) {
  std::uint8_t head[kPageUnit];
  if (readAt(file, offset, head, sizeof head) < sizeof head) return std::nullopt;
  const std::size_t stored = codec_bytes::readU16(head + 4);
  return PendingFrame{codec_bytes::readU32(head), (stored + kPageUnit - 1) / kPageUnit * kPageUnit};
}

std::optional<Relocations> walkPendingArea(ZdbFile& file) {
  const std::int64_t length = file.dos.length();
  if (length < 0 || file.header.pendingEnd > static_cast<std::uint64_t>(length)) return std::nullopt;
  Relocations frames;
  std::uint64_t offset = file.header.pendingStart;
  while (offset < file.header.pendingEnd) {
    const auto frame = pendingFrameAt(file, offset);
    if (!frame || frame->size == 0 || frame->size > kMaxFrameLength || offset + frame->size > file.header.pendingEnd) {
      return std::nullopt;
    }
    frames[frame->home] = static_cast<std::uint32_t>(offset);
    offset += frame->size;
  }
  return frames;
}

int copyPendingFramesHome(ZdbFile& file) {
  const HomeWriteLock homeWrites(*file.locks);
  dropAllPages(file);
  for (const auto& [home, pending] : file.relocations) {
    if (home == 0) continue;  // the header is written last, from memory
    const auto frame = pendingFrameAt(file, pending);
    if (!frame) failCheck(2510);
    Bytes bytes(frame->size);
    if (readAt(file, pending, bytes.data(), bytes.size()) < bytes.size()) failCheck(2510);
    writeAt(file, home, bytes.data(), bytes.size());
  }
  file.relocations.clear();
  // Every frame is home and durable before the header stops pointing at them.
  file.dos.commitToDisk();
  return file.dos.error() != kOk ? file.dos.error() : writeHeaderWithoutPendingArea(file);
}

int writeHeaderWithoutPendingArea(ZdbFile& file) {
  file.header.clearPendingArea();
  writeHeaderHome(file);
  file.dos.commitToDisk();
  return file.dos.error();
}

int abandonPendingArea(ZdbFile& file) {
  StoredHeader disk = readHeaderAt(file, 0);
  if (!disk.whole) return kAccessDenied;
  disk.header.clearPendingArea();
  // The homes still hold the old state: an earlier failed write must not
  // keep the header from saying so.
  file.dos.clearError();
  writeHeaderAt(file, 0, disk.header);
  file.dos.commitToDisk();
  return file.dos.error();
}

}  // namespace zdb
