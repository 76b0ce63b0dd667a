// The 512-byte file header encoded and decoded (zdb_header.h).

#include "zdb/zdb_header.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zdb/codec_bytes.h"

namespace zdb {

namespace {

using RegionTable = std::array<std::int32_t, 60>;

// A region table is 60 little-endian words: on a little-endian host it lies
// in the header as it lies in memory, and every flush encodes the header.
void writeRegionTable(const RegionTable& table, std::uint8_t* to) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(to, table.data(), sizeof table);
  } else {
    for (std::size_t i = 0; i < table.size(); ++i) codec_bytes::writeU32(static_cast<std::uint32_t>(table[i]), to + 4 * i);
  }
}

void readRegionTable(const std::uint8_t* from, RegionTable& table) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(table.data(), from, sizeof table);
  } else {
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(codec_bytes::readU32(from + 4 * i));
  }
}

}  // namespace

// Both pending bounds keep their default 0, so hasPendingArea is false. The root of -1 makes
// takeHeader start the temporary counter at -1, so the first number it hands out is -2.
ZdbHeader newFileHeader() {
  ZdbHeader h;
  h.changeCount = 1;
  h.rootPage = -1;
  return h;
}

// The two region tables take 240 bytes each, so 32 + 240 = 272 and 272 + 240 = 512 fill the header
// exactly. An offset changed here must change in the decoders too.
std::array<std::uint8_t, kHeaderLength> encodeHeader(const ZdbHeader& h) {
  std::array<std::uint8_t, kHeaderLength> b{};
  codec_bytes::writeU32(h.homeOffset, b.data() + 0);
  codec_bytes::writeU16(h.frameSize, b.data() + 4);
  codec_bytes::writeU32(h.pendingStart, b.data() + 6);
  codec_bytes::writeU32(h.pendingEnd, b.data() + 10);
  std::copy(h.signature.begin(), h.signature.end(), b.begin() + 14);
  // Bytes 18 and 19 are written as zero and ignored by decodeHeader.
  codec_bytes::writeU16(0, b.data() + 18);
  std::copy(h.lastId.begin(), h.lastId.end(), b.begin() + 20);
  codec_bytes::writeU32(h.changeCount, b.data() + 24);
  codec_bytes::writeU32(static_cast<std::uint32_t>(h.rootPage), b.data() + 28);
  writeRegionTable(h.regionStart, b.data() + 32);
  writeRegionTable(h.regionEnd, b.data() + 272);
  return b;
}

ZdbHeaderState decodeHeaderState(const std::uint8_t* b) {
  ZdbHeaderState s;
  s.pendingStart = codec_bytes::readU32(b + 6);
  s.pendingEnd = codec_bytes::readU32(b + 10);
  std::copy(b + 14, b + 18, s.signature.begin());
  s.changeCount = codec_bytes::readU32(b + 24);
  return s;
}

// Decoding accepts whatever the bytes hold; carriesSignature and regionFault are separate checks
// for the caller to make.
ZdbHeader decodeHeader(const std::uint8_t* b) {
  const ZdbHeaderState state = decodeHeaderState(b);
  ZdbHeader h;
  h.homeOffset = codec_bytes::readU32(b + 0);
  h.frameSize = codec_bytes::readU16(b + 4);
  h.pendingStart = state.pendingStart;
  h.pendingEnd = state.pendingEnd;
  h.signature = state.signature;
  std::copy(b + 20, b + 24, h.lastId.begin());
  h.changeCount = state.changeCount;
  h.rootPage = static_cast<std::int32_t>(codec_bytes::readU32(b + 28));
  readRegionTable(b + 32, h.regionStart);
  readRegionTable(b + 272, h.regionEnd);
  return h;
}

// Takes the end from the region table, so the regions must have their final bounds before this is
// called.
void ZdbHeader::clearPendingArea() { pendingStart = pendingEnd = static_cast<std::uint32_t>(fileEnd(*this)); }

bool carriesSignature(const ZdbHeader& header) { return header.signature == kZdbSignature; }

std::optional<std::string> regionFault(const ZdbHeader& h) {
  if (h.regionStart[0] != 0 || h.regionEnd[0] != 0) return "region entry 0 is not zero";
  for (int k = 1; k <= kSizeClasses; ++k) {
    const std::int32_t s = h.regionStart[k], e = h.regionEnd[k];
    // Class 3 with bounds 6..12 passes, as 6 % 3 is 0; 6..11 fails, as 5 % 3 is 2. An empty region
    // (s equal to e) passes.
    if (s < 0 || e < s || (e - s) % k != 0) {
      return "region " + std::to_string(k) + " has bounds " + std::to_string(s) + ".." + std::to_string(e);
    }
    // Comparing neighbours is enough, because each end is already known not to lie below its
    // start. Gaps between regions are allowed.
    if (h.regionEnd[k - 1] > s) return "region " + std::to_string(k - 1) + " overlaps region " + std::to_string(k);
  }
  return std::nullopt;
}

std::uint64_t fileEnd(const ZdbHeader& h) {
  for (int k = kSizeClasses; k >= 1; --k) {
    // With class 3 the highest non-empty one and ending at 12, the result is 512 + 256 * 12 =
    // 3584. The 64-bit factor keeps the product from wrapping at 32 bits.
    if (h.regionStart[k] != h.regionEnd[k]) return kHeaderLength + 256ull * static_cast<std::uint32_t>(h.regionEnd[k]);
  }
  return kHeaderLength;
}

}  // namespace zdb
