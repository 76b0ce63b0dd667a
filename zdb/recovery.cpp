#include "zdb/recovery.h"

#include "zdb/btree.h"
#include "zdb/codec_bytes.h"
#include "zdb/error_codes.h"
#include "zdb/frame_io.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

// A pending area whose frames do not tile it.
constexpr int kBrokenPendingArea = 1590;

std::size_t frameSizeAt(ZdbFile& file, std::uint64_t offset, std::uint32_t& home) {
  std::uint8_t head[kPageUnit];
  if (readAt(file, offset, head, sizeof head) < sizeof head) failCheck(2510);
  home = codec_bytes::readU32(head);
  const std::size_t stored = codec_bytes::readU16(head + 4);
  return (stored + kPageUnit - 1) / kPageUnit * kPageUnit;
}

void walkPendingArea(ZdbFile& file) {
  file.relocations.clear();
  file.recoveredPendingStart = file.header.pendingStart;
  file.recoveredPendingEnd = file.header.pendingEnd;
  std::uint64_t offset = file.header.pendingStart;
  while (offset < file.header.pendingEnd) {
    std::uint32_t home = 0;
    const std::size_t size = frameSizeAt(file, offset, home);
    if (size == 0 || size > kMaxFrameLength || offset + size > file.header.pendingEnd) failCheck(kBrokenPendingArea);
    file.relocations[home] = static_cast<std::uint32_t>(offset);
    offset += size;
  }
}

bool readHeaderAt(ZdbFile& file, std::uint64_t offset, ZdbHeader& header) {
  std::array<std::uint8_t, kHeaderLength> bytes{};
  if (readAt(file, offset, bytes.data(), bytes.size()) < kHeaderLength) return false;
  header = decodeHeader(bytes.data());
  return carriesSignature(header);
}

int writeHeaderWithoutPendingArea(ZdbFile& file) {
  file.header.pendingStart = file.header.pendingEnd = static_cast<std::uint32_t>(fileEnd(file.header));
  writeHeaderHome(file);
  file.dos.commitToDisk();
  return file.dos.error();
}

bool newStateCommitted(ZdbFile& file) {
  const std::uint8_t markKey[] = {kTransactionMark};
  std::optional<ZdbRecord> mark = findRecord(file, ByteView(markKey, 1));
  return !mark || transactionCommitted(file, *mark);
}

}  // namespace

int copyPendingFramesHome(ZdbFile& file) {
  file.locks->lockForHomeWrites();
  dropAllPages(file);
  for (const auto& [home, pending] : file.relocations) {
    if (home == 0) continue;
    std::uint32_t recordedHome = 0;
    Bytes frame(frameSizeAt(file, pending, recordedHome));
    if (readAt(file, pending, frame.data(), frame.size()) < frame.size()) failCheck(2510);
    writeAt(file, home, frame.data(), frame.size());
  }
  file.relocations.clear();
  // Every frame is home and durable before the header stops pointing at them.
  file.dos.commitToDisk();
  int error = file.dos.error() != 0 ? file.dos.error() : writeHeaderWithoutPendingArea(file);
  file.locks->unlockAfterHomeWrites();
  return error;
}

int recoverPendingArea(ZdbFile& file) {
  const ZdbHeader old = file.header;
  walkPendingArea(file);
  dropAllPages(file);

  // Without the new header the area was never completed: keep the old state.
  bool committed = false;
  auto headerEntry = file.relocations.find(0);
  if (headerEntry != file.relocations.end() && readHeaderAt(file, headerEntry->second, file.header)) {
    file.temporaryCounter = file.header.rootPage == -1 ? -1 : 0;
    committed = newStateCommitted(file);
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
