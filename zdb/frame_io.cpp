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
    reportRuntimeError("Error 330: disk read failure");
    throw DiskReadFailure();
  }
  if (file.ownerKey) file.ownerKey->apply(offset, buffer, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

bool writeAt(ZdbFile& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (file.ownerKey && count % kOwnerBlock != 0) failCheck(2535);
  if (file.dos.error() != 0) return false;
  if (!file.ownerKey) return file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);
  const bool ok = file.dos.writeAt(offset, buffer, count);
  file.ownerKey->apply(offset, buffer, count);  // hand the caller its plain text back
  return ok;
}

Bytes readFrame(ZdbFile& file, std::int32_t number) {
  const int k = classOfPage(file.header, number);
  if (number < 0 || k == 0) failCheck(1455);
  std::uint64_t offset = homeOffsetOf(number);
  if (auto it = file.relocations.find(static_cast<std::uint32_t>(offset)); it != file.relocations.end()) {
    offset = it->second;
  }
  Bytes frame(static_cast<std::size_t>(k) * kPageUnit);
  const std::size_t got = readAt(file, offset, frame.data(), frame.size());
  if (got < frame.size()) {
    if (!file.createdByOpen) failCheck(2510);
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(got), frame.end(), std::uint8_t{0});
  }
  const std::size_t stored = codec_bytes::readU16(frame.data() + 4);
  if ((stored + kPageUnit - 1) / kPageUnit != static_cast<std::size_t>(k)) failCheck(1462);
  return frame;
}

namespace {

void fillFrameFields(ZdbPage& page) {
  Bytes& frame = *page.frame;
  codec_bytes::writeU32(static_cast<std::uint32_t>(homeOffsetOf(page.number)), frame.data());
  if (!page.isLeaf()) writeChildNumbers(frame, page.children);
}

void placeFrame(ZdbFile& file, ZdbPage& page) {
  if (!page.frame) page.frame = encodePage(page.recordPointers(), page.level, static_cast<std::uint16_t>(page.sizeEstimate));
  const int k = static_cast<int>(page.frame->size() / kPageUnit);
  placePage(file, page, k);
}

}  // namespace

std::uint64_t writeFrame(ZdbFile& file, ZdbPage& page, WriteMode mode) {
  if (mode == WriteMode::place) {
    placeFrame(file, page);
    return 0;
  }
  if (!page.frame || page.number < 0) failCheck(1455);
  fillFrameFields(page);
  const std::uint64_t home = homeOffsetOf(page.number);
  const std::size_t size = page.frame->size();
  if (mode == WriteMode::pending && home < file.committedEnd) {
    const std::uint64_t at = file.header.pendingEnd;
    writeAt(file, at, page.frame->data(), size);
    file.header.pendingEnd += static_cast<std::uint32_t>(size);
    return at;
  }
  // What is at home now is what the page holds: it stays cached, which
  // spares the next operations reading and decoding it again. A failed write
  // leaves the home unknown.
  if (writeAt(file, home, page.frame->data(), size)) markWrittenHome(page);
  else dropPage(page);
  return home;
}

std::uint64_t writeHeaderFrame(ZdbFile& file, WriteMode mode) {
  file.header.homeOffset = 0;
  file.header.frameSize = kHeaderLength;
  if (mode == WriteMode::pending) {
    const std::uint64_t at = file.header.pendingEnd;
    file.header.pendingEnd += kHeaderLength;
    auto bytes = encodeHeader(file.header);
    writeAt(file, at, bytes.data(), bytes.size());
    return at;
  }
  auto bytes = encodeHeader(file.header);
  writeAt(file, 0, bytes.data(), bytes.size());
  return 0;
}

bool setFileLength(ZdbFile& file, std::uint64_t length) { return file.dos.setLength(length); }

}  // namespace zdb
