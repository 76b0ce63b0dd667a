#include "zdb/recovery.h"

#include <algorithm>
#include <map>
#include <optional>

#include "zdb/btree.h"
#include "zdb/codec_bytes.h"
#include "zdb/error_codes.h"
#include "zdb/frame_io.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

constexpr std::uint32_t kHeaderHome = 0;

struct PendingFrame {
  std::uint32_t home = 0;
  std::size_t size = 0;  // its stored length raised to whole units
};

std::optional<PendingFrame> frameAt(ZdbFile& file, std::uint64_t offset) {
  std::uint8_t head[kPageUnit];
  if (readAt(file, offset, head, sizeof head) < sizeof head) return std::nullopt;
  const std::size_t stored = codec_bytes::readU16(head + 4);
  return PendingFrame{codec_bytes::readU32(head), (stored + kPageUnit - 1) / kPageUnit * kPageUnit};
}

// The frames of the pending area, as home offset -> pending offset, when
// they tile the area and lie inside the file; none otherwise.
std::optional<std::map<std::uint32_t, std::uint32_t>> walkPendingArea(ZdbFile& file) {
  const std::int64_t length = file.dos.length();
  if (length < 0 || file.header.pendingEnd > static_cast<std::uint64_t>(length)) return std::nullopt;
  std::map<std::uint32_t, std::uint32_t> frames;
  std::uint64_t offset = file.header.pendingStart;
  while (offset < file.header.pendingEnd) {
    const auto frame = frameAt(file, offset);
    if (!frame || frame->size == 0 || frame->size > kMaxFrameLength || offset + frame->size > file.header.pendingEnd) {
      return std::nullopt;
    }
    frames[frame->home] = static_cast<std::uint32_t>(offset);
    offset += frame->size;
  }
  return frames;
}

bool readHeaderAt(ZdbFile& file, std::uint64_t offset, ZdbHeader& header) {
  std::array<std::uint8_t, kHeaderLength> bytes{};
  if (readAt(file, offset, bytes.data(), bytes.size()) < kHeaderLength) return false;
  header = decodeHeader(bytes.data());
  return carriesSignature(header);
}

// Whether the frame may be copied home in the new state: the header to 0,
// every other frame to the home of a page the new regions hold, fitting the
// page's slot, and no home reaching into the pending area.
bool homeFits(const ZdbHeader& newHeader, std::uint32_t home, std::uint32_t pendingOffset, ZdbFile& file) {
  const auto frame = frameAt(file, pendingOffset);
  if (!frame) return false;
  if (home == kHeaderHome) return frame->size == kHeaderLength;
  if (home < kHeaderLength || (home - kHeaderLength) % kPageUnit != 0) return false;
  const auto number = static_cast<std::int32_t>((home - kHeaderLength) / kPageUnit);
  const int units = classOfPage(newHeader, number);
  return units > 0 && frame->size <= static_cast<std::size_t>(units) * kPageUnit &&
         home + frame->size <= newHeader.pendingStart;
}

// The new state the pending area describes, if it is whole: its header, a
// sound region table, and every frame bound for a place in it.
std::optional<ZdbHeader> newStateOf(ZdbFile& file, const ZdbHeader& old) {
  auto headerEntry = file.relocations.find(kHeaderHome);
  ZdbHeader header;
  if (headerEntry == file.relocations.end() || !readHeaderAt(file, headerEntry->second, header)) return std::nullopt;
  if (regionFault(header) || header.pendingStart != old.pendingStart ||
      header.pendingStart < std::max(fileEnd(old), fileEnd(header))) {
    return std::nullopt;
  }
  for (const auto& [home, pending] : file.relocations) {
    if (!homeFits(header, home, pending, file)) return std::nullopt;
  }
  return header;
}

int writeHeaderWithoutPendingArea(ZdbFile& file) {
  file.header.pendingStart = file.header.pendingEnd = static_cast<std::uint32_t>(fileEnd(file.header));
  writeHeaderHome(file);
  file.dos.commitToDisk();
  return file.dos.error();
}

int newStateCommitted(ZdbFile& file, bool& committed) {
  committed = true;
  const std::uint8_t markKey[] = {kTransactionMark};
  std::optional<ZdbRecord> mark = findRecord(file, ByteView(markKey, 1));
  return mark ? transactionCommitted(file, *mark, committed) : kOk;
}

}  // namespace

int copyPendingFramesHome(ZdbFile& file) {
  const HomeWriteLock homeWrites(*file.locks);
  dropAllPages(file);
  for (const auto& [home, pending] : file.relocations) {
    if (home == kHeaderHome) continue;
    const auto frame = frameAt(file, pending);
    if (!frame) failCheck(2510);
    Bytes bytes(frame->size);
    if (readAt(file, pending, bytes.data(), bytes.size()) < bytes.size()) failCheck(2510);
    writeAt(file, home, bytes.data(), bytes.size());
  }
  file.relocations.clear();
  // Every frame is home and durable before the header stops pointing at them.
  file.dos.commitToDisk();
  return file.dos.error() != 0 ? file.dos.error() : writeHeaderWithoutPendingArea(file);
}

int recoverPendingArea(ZdbFile& file) {
  const ZdbHeader old = file.header;
  file.recoveredPendingStart = old.pendingStart;
  file.recoveredPendingEnd = old.pendingEnd;
  file.relocations = walkPendingArea(file).value_or(std::map<std::uint32_t, std::uint32_t>{});
  dropAllPages(file);

  // An area without a whole new state (never completed, or damaged) is
  // abandoned: the old state stays. Nothing is written before this is known.
  bool committed = false;
  if (const std::optional<ZdbHeader> newState = newStateOf(file, old)) {
    file.header = *newState;
    file.temporaryCounter = file.header.rootPage == -1 ? -1 : 0;
    const int error = newStateCommitted(file, committed);
    if (error != kOk) {
      file.relocations.clear();
      file.header = old;
      dropAllPages(file);
      return error;
    }
  }
  dropAllPages(file);

  const bool writer = file.writesHome();
  if (!committed) {
    file.relocations.clear();
    file.header = old;
    return writer ? writeHeaderWithoutPendingArea(file) : 0;
  }
  return writer ? copyPendingFramesHome(file) : 0;
}

}  // namespace zdb
