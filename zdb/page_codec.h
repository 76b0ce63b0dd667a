// Turning a page's records into frame bytes and back: record packing with
// shared prefixes, then a run-length code, kept only when it saves a whole
// 256-byte unit. These bytes are the file format.
#pragma once

#include <cstdint>
#include <vector>

#include "zdb/record.h"

namespace zdb {

inline constexpr std::size_t kPageHeaderLength = 13;
inline constexpr std::size_t kPageUnit = 256;
inline constexpr std::size_t kMaxFrameLength = 59 * kPageUnit;  // 15104
inline constexpr std::uint8_t kFramePadding = 0xB0;

// The 13-byte page header (little-endian fields).
struct ZdbPageHeader {
  std::uint32_t homeOffset = 0;
  std::uint16_t storedLength = 0;
  std::uint16_t packedLength = 0;
  std::uint16_t sizeEstimate = 0;
  std::uint16_t recordCount = 0;
  std::uint8_t level = 0;
};

ZdbPageHeader readPageHeader(ByteView frame);
void writePageHeader(const ZdbPageHeader& header, std::uint8_t* frame);

// sizeEstimate = 13 + sum(totalLength + 5), + 4 per record on an index page.
std::size_t sizeEstimateOf(const std::vector<const ZdbRecord*>& records, std::uint8_t level);

// Record packing (bytes written after the header and child numbers).
Bytes packRecords(const std::vector<const ZdbRecord*>& records);
// Unpacks `count` records; must consume `packed` exactly (internal error 1587).
std::vector<ZdbRecord> unpackRecords(ByteView packed, std::size_t count);

// The run-length code. compressRun returns false (and leaves `out` unspecified)
// when the input has no run of four or more equal bytes.
bool compressRun(ByteView input, Bytes& out);
// Expands exactly `expectedLength` bytes; a code that does not produce them is
// internal error 1587.
Bytes expandRun(ByteView code, std::size_t expectedLength);

// encodePage: a frame of k * 256 bytes (k = 1..59), padded with 0xB0. The
// child page numbers of an index page are left as zero slots: they are written
// when the frame is written (the page may still move). homeOffset is 0 here.
// Internal errors 1644 (packed longer than sizeEstimate), 1662 (over 15104).
Bytes encodePage(const std::vector<const ZdbRecord*>& records, std::uint8_t level, std::uint16_t sizeEstimate);

struct DecodedPage {
  ZdbPageHeader header;
  std::vector<ZdbRecord> records;
  std::vector<std::int32_t> children;  // index pages: one per record
};
// Decodes a frame; a damaged frame is an internal error, never a crash.
DecodedPage decodePage(ByteView frame);

}  // namespace zdb
