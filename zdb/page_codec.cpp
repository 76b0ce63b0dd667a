// Page frames: the 13-byte header, an index page's child slots, then the
// packed records, run-length coded when that saves a 256-byte unit.
#include "zdb/page_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zdb/codec_bytes.h"
#include "zdb/internal_error.h"
#include "zdb/packed_source.h"
#include "zdb/record_heads.h"

namespace zdb {

namespace {

constexpr int kFrameMismatch = 1462;
constexpr int kPackedOverEstimate = 1644;
constexpr int kFrameTooLarge = 1662;

std::size_t roundUpToUnit(std::size_t n) { return (n + kPageUnit - 1) / kPageUnit * kPageUnit; }

// Frames are packed and coded in buffers kept from page to page: a flush
// encodes many pages, and fresh buffers would be allocated and cleared for
// each.
Bytes& packedFrames() {
  thread_local Bytes buffer;
  return buffer;
}
Bytes& codedFrames() {
  thread_local Bytes buffer;
  return buffer;
}
std::uint8_t* scratch(Bytes& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

}  // namespace

ZdbPageHeader readPageHeader(ByteView frame) {
  if (frame.size() < kPageHeaderLength) failCheck(kFrameMismatch);
  using namespace codec_bytes;
  ZdbPageHeader h;
  h.homeOffset = readU32(frame.data() + 0);
  h.storedLength = readU16(frame.data() + 4);
  h.packedLength = readU16(frame.data() + 6);
  h.sizeEstimate = readU16(frame.data() + 8);
  h.recordCount = readU16(frame.data() + 10);
  h.level = frame[12];
  return h;
}

void writePageHeader(const ZdbPageHeader& h, std::uint8_t* frame) {
  using namespace codec_bytes;
  writeU32(h.homeOffset, frame + 0);
  writeU16(h.storedLength, frame + 4);
  writeU16(h.packedLength, frame + 6);
  writeU16(h.sizeEstimate, frame + 8);
  writeU16(h.recordCount, frame + 10);
  frame[12] = h.level;
}

std::size_t headerLengthOf(std::uint8_t level, std::size_t recordCount) {
  return kPageHeaderLength + (level > 0 ? kChildSlotLength * recordCount : 0);
}

std::size_t sizeEstimateOf(const PageRecords& records, std::uint8_t level) {
  const std::size_t perRecord = level > 0 ? 9 : 5;
  return kPageHeaderLength + records.totalLength() + perRecord * records.size();
}

namespace {

Bytes& earlierFrames() {
  thread_local Bytes buffer;
  return buffer;
}

// Where `count` packed records from `pos` of `body` end, `totalLength` the
// length in force before them (and after, on return). Only the heads are
// read: the records were decoded from these bytes or encoded to them, so a
// head is checked only for keeping the walk inside the bytes (1587).
std::size_t passRecords(ByteView body, std::size_t pos, std::size_t count, std::size_t& totalLength) {
  const std::uint8_t* const bytes = body.data();
  const std::size_t size = body.size();
  for (; count != 0; --count) {
    if (pos >= size) failCheck(kPackedBytesDamaged);
    const std::uint8_t flag = bytes[pos++];
    if (flag & (kNewTotalLength | kNewKeyLength)) {
      const std::size_t lengthBytes = (flag & kNewTotalLength ? 2 : 0) + (flag & kNewKeyLength ? 2 : 0);
      if (size - pos < lengthBytes) failCheck(kPackedBytesDamaged);
      if (flag & kNewTotalLength) totalLength = codec_bytes::readU16(bytes + pos);
      pos += lengthBytes;
    }
    // Sharing more than the length in force wraps past any size.
    const std::size_t unshared = totalLength - (flag & kMaxShared);
    if (unshared > size - pos) failCheck(kPackedBytesDamaged);
    pos += unshared;
  }
  return pos;
}

// What an earlier frame of the page still holds: the bytes its first
// `records` records packed to and those of its last `lastRecords`, and the
// place in its code (if it has one) where coding the bytes after the first
// ones takes up.
struct EarlierPart {
  ByteView first, last;
  std::optional<CodeResume> resume;
  ByteView code;
};

EarlierPart takeEarlierPart(const EarlierFrame& earlier, std::size_t lastRecords) {
  const ZdbPageHeader h = checkedPageHeader(earlier.frame);
  const std::size_t headerLength = headerLengthOf(h.level, h.recordCount);
  const ByteView stored = earlier.frame.subspan(headerLength, h.storedLength - headerLength);
  const std::size_t packedLength = h.packedLength - headerLength;
  const bool coded = h.storedLength != h.packedLength;
  ByteView body = stored;
  if (coded) {
    std::uint8_t* const expanded = scratch(earlierFrames(), packedLength + kWideCopy);
    expandRun(stored, expanded, packedLength);
    body = ByteView(expanded, packedLength);
  }
  // Each record packs against the one before it only: the first ones, and
  // the last ones after a record that stayed, pack as before.
  EarlierPart part;
  const std::size_t lastFrom = h.recordCount - lastRecords;
  std::size_t totalLength = 0;
  const std::size_t firstEnd = passRecords(body, 0, earlier.records, totalLength);
  part.first = body.first(firstEnd);
  part.last = body.subspan(passRecords(body, firstEnd, lastFrom - earlier.records, totalLength));
  if (coded) {
    part.resume = lastRunEndBefore(stored, part.first.size());
    part.code = stored;
  }
  return part;
}

// Whether the earlier frame can serve: a frame of the same level with at
// least the records it is said to share with `records`.
bool serves(const EarlierFrame& earlier, const PageRecords& records, std::uint8_t level) {
  if (earlier.records == 0) return false;
  const ZdbPageHeader h = readPageHeader(earlier.frame);
  return h.level == level && earlier.records <= h.recordCount && earlier.records <= records.size();
}

}  // namespace

Bytes encodePage(const PageRecords& records, std::uint8_t level, std::uint16_t sizeEstimate) {
  return encodePage(records, level, sizeEstimate, EarlierFrame{});
}

Bytes encodePage(const PageRecords& records, std::uint8_t level, std::uint16_t sizeEstimate, EarlierFrame earlier) {
  // 1-2. Pack after the header and child slots; the estimate bounds the
  // result. The records an earlier frame still holds are taken from it: the
  // first ones, and the last ones when they do not overlap those.
  const std::size_t headerLength = headerLengthOf(level, records.size());
  std::uint8_t* const packed = scratch(packedFrames(), roundUpToUnit(headerLength + packedBound(records)));
  std::uint8_t* to = packed + headerLength;
  EarlierPart part;
  if (serves(earlier, records, level)) {
    const std::size_t earlierCount = readPageHeader(earlier.frame).recordCount;
    const std::size_t lastRecords =
        std::min({earlier.lastRecords, records.size() - earlier.records, earlierCount - earlier.records});
    part = takeEarlierPart(earlier, lastRecords);
    std::memcpy(to, part.first.data(), part.first.size());
    to += part.first.size();
    to += packRecords(records, earlier.records, records.size() - lastRecords, to);
    std::memcpy(to, part.last.data(), part.last.size());
    to += part.last.size();
  } else {
    to += packRecords(records, 0, records.size(), to);
  }
  const auto packedLength = static_cast<std::size_t>(to - packed);
  if (packedLength > sizeEstimate) failCheck(kPackedOverEstimate);

  // 3-4. The code is kept only when it takes fewer 256-byte units, that is
  // when the frame ends by `codedEnd`: the coder stops once past it, and is
  // not run when not even the header fits. It takes up the earlier code
  // after the last run that ends before the first byte packed anew.
  std::uint8_t* frame = packed;
  std::size_t storedLength = packedLength;
  const std::size_t codedEnd = roundUpToUnit(packedLength) - kPageUnit;
  if (codedEnd > headerLength) {
    const ByteView packedBody(packed + headerLength, packedLength - headerLength);
    std::uint8_t* const coded = scratch(codedFrames(), roundUpToUnit(headerLength + codeBound(packedBody.size())));
    const CodeResume resume = part.resume.value_or(CodeResume{});
    if (resume.codeLength != 0 && resume.codeLength <= codedEnd - headerLength) {
      std::memcpy(coded + headerLength, part.code.data(), resume.codeLength);
    }
    if (const auto codeLength = compressRunFrom(packedBody, resume, coded + headerLength, codedEnd - headerLength)) {
      frame = coded;
      storedLength = headerLength + *codeLength;
    }
  }

  // 5-6. Size class check, then padding up to the class. The frame is sized
  // exactly: a flush keeps the frames of all changed pages at once.
  const std::size_t frameLength = roundUpToUnit(storedLength);
  if (frameLength > kMaxFrameLength) failCheck(kFrameTooLarge);

  ZdbPageHeader header;
  header.storedLength = static_cast<std::uint16_t>(storedLength);
  header.packedLength = static_cast<std::uint16_t>(packedLength);
  header.sizeEstimate = sizeEstimate;
  header.recordCount = static_cast<std::uint16_t>(records.size());
  header.level = level;
  writePageHeader(header, frame);
  std::memset(frame + kPageHeaderLength, 0, headerLength - kPageHeaderLength);
  std::memset(frame + storedLength, kFramePadding, frameLength - storedLength);
  return Bytes(frame, frame + frameLength);
}

void writeChildNumbers(std::span<std::uint8_t> frame, const std::vector<std::int32_t>& children) {
  const ZdbPageHeader header = readPageHeader(frame);
  if (header.level == 0 || children.size() != header.recordCount ||
      frame.size() < headerLengthOf(header.level, children.size())) {
    failCheck(kFrameMismatch);
  }
  std::uint8_t* const slots = frame.data() + kPageHeaderLength;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(slots, children.data(), children.size() * kChildSlotLength);
  } else {
    for (std::size_t i = 0; i < children.size(); ++i) {
      codec_bytes::writeU32(static_cast<std::uint32_t>(children[i]), slots + kChildSlotLength * i);
    }
  }
}

Bytes frameAround(ByteView body, std::size_t packedBodyLength, std::uint8_t level, std::size_t recordCount,
                  std::uint16_t sizeEstimate) {
  const std::size_t headerLength = headerLengthOf(level, recordCount);
  ZdbPageHeader header;
  header.storedLength = static_cast<std::uint16_t>(headerLength + body.size());
  header.packedLength = static_cast<std::uint16_t>(headerLength + packedBodyLength);
  header.sizeEstimate = sizeEstimate;
  header.recordCount = static_cast<std::uint16_t>(recordCount);
  header.level = level;
  Bytes frame(roundUpToUnit(header.storedLength), kFramePadding);
  writePageHeader(header, frame.data());
  std::memset(frame.data() + kPageHeaderLength, 0, headerLength - kPageHeaderLength);
  std::memcpy(frame.data() + headerLength, body.data(), body.size());
  return frame;
}

ZdbPageHeader checkedPageHeader(ByteView frame) {
  const ZdbPageHeader h = readPageHeader(frame);
  // The header must describe bytes that are in this frame: child slots and
  // stored bytes inside it, and a compressed body never longer than its expansion.
  const std::size_t headerLength = headerLengthOf(h.level, h.recordCount);
  if (h.storedLength < headerLength || h.storedLength > frame.size() || h.packedLength < h.storedLength) {
    failCheck(kFrameMismatch);
  }
  return h;
}

std::size_t recordBytesOf(const ZdbPageHeader& h) {
  const std::size_t perRecord = h.level > 0 ? 9 : 5;
  const std::size_t overhead = kPageHeaderLength + perRecord * h.recordCount;
  return h.sizeEstimate > overhead ? h.sizeEstimate - overhead : 0;
}

void readChildNumbers(ByteView frame, const ZdbPageHeader& header, std::vector<std::int32_t>& children) {
  const std::size_t count = header.level == 0 ? 0 : header.recordCount;
  children.resize(count);
  const std::uint8_t* slots = frame.data() + kPageHeaderLength;
  if constexpr (std::endian::native == std::endian::little) {
    // The slots are little-endian 32-bit numbers: on this machine, as they lie.
    if (count != 0) std::memcpy(children.data(), slots, kChildSlotLength * count);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      children[i] = static_cast<std::int32_t>(codec_bytes::readU32(slots + kChildSlotLength * i));
    }
  }
}

ZdbPageHeader decodePage(ByteView frame, PageRecords& records, std::vector<std::int32_t>& children) {
  const ZdbPageHeader h = checkedPageHeader(frame);
  const std::size_t headerLength = headerLengthOf(h.level, h.recordCount);

  readChildNumbers(frame, h, children);

  const std::size_t expectedBytes = recordBytesOf(h);
  const ByteView stored = frame.subspan(headerLength, h.storedLength - headerLength);
  if (h.storedLength == h.packedLength) {
    unpackRecords(stored, h.recordCount, expectedBytes, records);
  } else {
    unpackRunLengthRecords(stored, h.packedLength - headerLength, h.recordCount, expectedBytes, records);
  }
  return h;
}

DecodedPage decodePage(ByteView frame) {
  DecodedPage page;
  page.header = decodePage(frame, page.records, page.children);
  return page;
}

}  // namespace zdb
