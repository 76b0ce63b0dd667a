#include "zdb/zdb_header.h"

#include <algorithm>

#include "zdb/byte_order.h"

namespace zdb {

ZdbHeader newFileHeader() {
  ZdbHeader h;
  h.changeCount = 1;
  h.rootPage = -1;
  return h;
}

std::array<std::uint8_t, kHeaderLength> encodeHeader(const ZdbHeader& h) {
  std::array<std::uint8_t, kHeaderLength> b{};
  putU32(b.data() + 0, h.homeOffset);
  putU16(b.data() + 4, h.frameSize);
  putU32(b.data() + 6, h.pendingStart);
  putU32(b.data() + 10, h.pendingEnd);
  std::copy(h.signature.begin(), h.signature.end(), b.begin() + 14);
  putU16(b.data() + 18, 0);
  std::copy(h.lastId.begin(), h.lastId.end(), b.begin() + 20);
  putU32(b.data() + 24, h.changeCount);
  putU32(b.data() + 28, static_cast<std::uint32_t>(h.rootPage));
  for (int i = 0; i < 60; ++i) {
    putU32(b.data() + 32 + 4 * i, static_cast<std::uint32_t>(h.regionStart[i]));
    putU32(b.data() + 272 + 4 * i, static_cast<std::uint32_t>(h.regionEnd[i]));
  }
  return b;
}

ZdbHeader decodeHeader(const std::uint8_t* b) {
  ZdbHeader h;
  h.homeOffset = getU32(b + 0);
  h.frameSize = getU16(b + 4);
  h.pendingStart = getU32(b + 6);
  h.pendingEnd = getU32(b + 10);
  std::copy(b + 14, b + 18, h.signature.begin());
  std::copy(b + 20, b + 24, h.lastId.begin());
  h.changeCount = getU32(b + 24);
  h.rootPage = static_cast<std::int32_t>(getU32(b + 28));
  for (int i = 0; i < 60; ++i) {
    h.regionStart[i] = static_cast<std::int32_t>(getU32(b + 32 + 4 * i));
    h.regionEnd[i] = static_cast<std::int32_t>(getU32(b + 272 + 4 * i));
  }
  return h;
}

bool carriesSignature(const ZdbHeader& header) { return header.signature == kZdbSignature; }

std::uint64_t fileEnd(const ZdbHeader& h) {
  for (int k = kSizeClasses; k >= 1; --k) {
    if (h.regionStart[k] != h.regionEnd[k]) return kHeaderLength + 256ull * static_cast<std::uint32_t>(h.regionEnd[k]);
  }
  return kHeaderLength;
}

}  // namespace zdb
