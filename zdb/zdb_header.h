// ZdbHeader: the first 512 bytes of a ZDB file. Its first six bytes read like
// a page frame's (home offset, size), so the header travels through the
// pending area like any frame. All fields are little-endian except lastId,
// which is kept most significant byte first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zdb {

inline constexpr std::size_t kHeaderLength = 512;
inline constexpr int kSizeClasses = 59;  // classes 1..59; entry 0 stays 0
inline constexpr std::array<std::uint8_t, 4> kZdbSignature = {0x74, 0x4F, 0x70, 0x53};

struct ZdbHeader {
  std::uint32_t homeOffset = 0;
  std::uint16_t frameSize = kHeaderLength;
  std::uint32_t pendingStart = 0;
  std::uint32_t pendingEnd = 0;
  std::array<std::uint8_t, 4> signature = kZdbSignature;
  std::array<std::uint8_t, 4> lastId{};  // big-endian counter
  std::uint32_t changeCount = 0;
  std::int32_t rootPage = -1;
  std::array<std::int32_t, 60> regionStart{};
  std::array<std::int32_t, 60> regionEnd{};

  bool hasPendingArea() const { return pendingStart != pendingEnd; }
  // Both bounds at the committed end: no pending area.
  void clearPendingArea();
};

// The header of a file that has never been written: signature, size 512,
// every region empty, change count 1, no tree.
ZdbHeader newFileHeader();

std::array<std::uint8_t, kHeaderLength> encodeHeader(const ZdbHeader& header);
ZdbHeader decodeHeader(const std::uint8_t* bytes);  // 512 bytes

// What every operation on a shared file checks of the header on disk, to
// see whether the file changed since it was read: decoded from the header's
// bytes without its region table.
struct ZdbHeaderState {
  std::array<std::uint8_t, 4> signature{};
  std::uint32_t changeCount = 0;
  std::uint32_t pendingStart = 0;
  std::uint32_t pendingEnd = 0;

  bool hasPendingArea() const { return pendingStart != pendingEnd; }
};
ZdbHeaderState decodeHeaderState(const std::uint8_t* bytes);  // 512 bytes

bool carriesSignature(const ZdbHeader& header);

// What makes the region table unusable, if anything: a region with a negative
// bound, an end below its start or off its class grid, or one that overlaps
// the region below. Placement and compaction count on none of these.
std::optional<std::string> regionFault(const ZdbHeader& header);

// Committed end of data: 512 + 256 * E[n], n the highest non-empty class.
std::uint64_t fileEnd(const ZdbHeader& header);

}  // namespace zdb
