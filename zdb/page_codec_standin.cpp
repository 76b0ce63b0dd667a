// Stand-in for the page codec until the real one lands: record packing
// without compression. Frames it writes are valid uncompressed frames.
#include <algorithm>

#include "zdb/byte_order.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

namespace zdb {

ZdbPageHeader readPageHeader(ByteView f) {
  // This one check covers every read below, since f[12] is the last of the 13 header bytes.
  if (f.size() < kPageHeaderLength) failCheck(1587);
  ZdbPageHeader h;
  h.homeOffset = getU32(f.data());
  h.storedLength = getU16(f.data() + 4);
  h.packedLength = getU16(f.data() + 6);
  h.sizeEstimate = getU16(f.data() + 8);
  h.recordCount = getU16(f.data() + 10);
  h.level = f[12];
  return h;
}

void writePageHeader(const ZdbPageHeader& h, std::uint8_t* f) {
  putU32(f, h.homeOffset);
  putU16(f + 4, h.storedLength);
  putU16(f + 6, h.packedLength);
  putU16(f + 8, h.sizeEstimate);
  putU16(f + 10, h.recordCount);
  f[12] = h.level;
}

// Each record is coded against the one before it, so order matters and a record cannot be unpacked
// alone. A first record of 10 bytes takes 15: flag, two lengths of 2 bytes each, then all 10
// bytes.
Bytes packRecords(const std::vector<const ZdbRecord*>& records) {
  Bytes out;
  const ZdbRecord* prev = nullptr;
  for (const ZdbRecord* r : records) {
    // The flag byte goes first but is known only after the comparisons below, so its place is held
    // with a zero and filled in later.
    const std::size_t flagAt = out.size();
    out.push_back(0);
    std::uint8_t flag = 0;
    if (!prev || prev->totalLength() != r->totalLength()) {
      flag |= 0x80;
      out.push_back(static_cast<std::uint8_t>(r->totalLength()));
      out.push_back(static_cast<std::uint8_t>(r->totalLength() >> 8));
    }
    if (!prev || prev->keyLength != r->keyLength) {
      flag |= 0x40;
      out.push_back(static_cast<std::uint8_t>(r->keyLength));
      out.push_back(static_cast<std::uint8_t>(r->keyLength >> 8));
    }
    std::size_t shared = 0;
    if (prev) {
      // The shared count has only the flag's low six bits, hence 63; the two lengths keep the
      // comparison inside both records.
      const std::size_t limit = std::min<std::size_t>({63, r->totalLength(), prev->totalLength()});
      while (shared < limit && r->bytes[shared] == prev->bytes[shared]) ++shared;
    }
    flag |= static_cast<std::uint8_t>(shared);
    out[flagAt] = flag;
    out.insert(out.end(), r->bytes.begin() + static_cast<std::ptrdiff_t>(shared), r->bytes.end());
    prev = r;
  }
  return out;
}

std::vector<ZdbRecord> unpackRecords(ByteView packed, std::size_t count) {
  std::vector<ZdbRecord> out;
  std::size_t at = 0;
  // `at` never passes packed.size(), so the subtraction cannot wrap.
  auto need = [&](std::size_t n) {
    if (packed.size() - at < n) failCheck(1587);
  };
  // Both lengths stay in force from record to record until a flag bit replaces them.
  std::size_t total = 0, key = 0;
  for (std::size_t i = 0; i < count; ++i) {
    need(1);
    const std::uint8_t flag = packed[at++];
    if (flag & 0x80) { need(2); total = getU16(packed.data() + at); at += 2; }
    if (flag & 0x40) { need(2); key = getU16(packed.data() + at); at += 2; }
    // The first record has no earlier lengths to inherit, so it must carry both.
    if (i == 0 && (flag & 0xC0) != 0xC0) failCheck(1587);
    const std::size_t shared = flag & 0x3F;
    // Without these bounds, total - shared could wrap and the prefix copy could run past the
    // previous record.
    if (shared > total || (shared > 0 && (out.empty() || shared > out.back().totalLength())) || key > total) failCheck(1587);
    ZdbRecord r;
    r.keyLength = static_cast<std::uint16_t>(key);
    if (shared) r.bytes.assign(out.back().bytes.begin(), out.back().bytes.begin() + static_cast<std::ptrdiff_t>(shared));
    need(total - shared);
    r.bytes.insert(r.bytes.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                   packed.begin() + static_cast<std::ptrdiff_t>(at + total - shared));
    at += total - shared;
    out.push_back(std::move(r));
  }
  // Leftover bytes mean the count and the packed data disagree.
  if (at != packed.size()) failCheck(1587);
  return out;
}

Bytes encodePage(const std::vector<const ZdbRecord*>& records, std::uint8_t level, std::uint16_t sizeEstimate) {
  const std::size_t h = kPageHeaderLength + (level > 0 ? 4 * records.size() : 0);
  Bytes frame(h, 0);
  const Bytes packed = packRecords(records);
  frame.insert(frame.end(), packed.begin(), packed.end());
  // The estimate is a 16-bit number, so passing this check also means the length fits the header
  // fields it is cast to below.
  if (frame.size() > sizeEstimate) failCheck(1644);
  const std::size_t units = (frame.size() + kPageUnit - 1) / kPageUnit;
  if (units * kPageUnit > kMaxFrameLength) failCheck(1662);
  ZdbPageHeader ph;
  // Equal lengths mark the body as uncompressed, which decodePage here requires. They leave out
  // the padding: a 300-byte frame stores 300 and is padded to 512.
  ph.storedLength = ph.packedLength = static_cast<std::uint16_t>(frame.size());
  ph.sizeEstimate = sizeEstimate;
  ph.recordCount = static_cast<std::uint16_t>(records.size());
  ph.level = level;
  writePageHeader(ph, frame.data());
  frame.resize(std::max<std::size_t>(units, 1) * kPageUnit, kFramePadding);
  return frame;
}

DecodedPage decodePage(ByteView frame) {
  DecodedPage d;
  d.header = readPageHeader(frame);
  const std::size_t h = kPageHeaderLength + (d.header.level > 0 ? 4 * std::size_t{d.header.recordCount} : 0);
  // Together these bounds put the child slots and the packed bytes inside the frame, and keep
  // packedLength - h from wrapping.
  if (d.header.storedLength != d.header.packedLength || d.header.packedLength < h || d.header.storedLength > frame.size()) {
    failCheck(1587);
  }
  for (std::size_t i = 0; d.header.level > 0 && i < d.header.recordCount; ++i) {
    d.children.push_back(static_cast<std::int32_t>(getU32(frame.data() + kPageHeaderLength + 4 * i)));
  }
  // The view stops at packedLength because unpackRecords must consume its input exactly and would
  // fail on padding.
  d.records = unpackRecords(frame.subspan(h, d.header.packedLength - h), d.header.recordCount);
  return d;
}

}  // namespace zdb
