// Little-endian integers as the page codec stores them in frames.
#pragma once

#include <cstdint>

namespace zdb::codec_bytes {

inline std::uint16_t readU16(const std::uint8_t* p) {
  // The bytes widen to int before the shift, so 34 12 reads as 0x1234 whatever the host's byte
  // order.
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t readU32(const std::uint8_t* p) {
  // The casts come first because a top byte of 0x80 or more, shifted as int, would reach the sign
  // bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void writeU16(std::uint16_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeU32(std::uint32_t v, std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace zdb::codec_bytes
