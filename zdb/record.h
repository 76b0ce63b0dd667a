// ZdbRecord: the unit stored in the file's one B-tree, a byte string whose first
// keyLength bytes are its key and the rest its data. Records order by key only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>
#include <vector>

namespace zdb {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A record of 15094 bytes or more is internal error 809.
inline constexpr std::size_t kMaxRecordLength = 15093;

struct ZdbRecord {
  Bytes bytes;                   // key, then data
  std::uint16_t keyLength = 0;

  std::size_t totalLength() const { return bytes.size(); }
  ByteView key() const { return ByteView(bytes).first(keyLength); }
  ByteView data() const { return ByteView(bytes).subspan(keyLength); }
};

// Compare(a, b): the first min(|a|, |b|) bytes as unsigned bytes; when they are
// equal, a is greater only if it is longer. A key on the left therefore compares
// equal to every longer key it is a prefix of. Returns <0, 0 or >0. Inline and
// eight bytes at a time: every search in a page calls it several times, on
// keys that share long prefixes.
inline int compareKeys(ByteView a, ByteView b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return static_cast<int>(a.size() - n);
}

}  // namespace zdb
