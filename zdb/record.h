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

namespace key_order {

// The order of two words of key bytes as loaded from memory: the bytes'
// order, the first byte most significant.
template <typename Word>
int ofWords(Word x, Word y) {
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8) {
      x = __builtin_bswap64(x);
      y = __builtin_bswap64(y);
    } else {
      x = __builtin_bswap32(x);
      y = __builtin_bswap32(y);
    }
  }
  return x < y ? -1 : 1;
}

template <typename Word>
Word load(const std::uint8_t* at) {
  Word w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

}  // namespace key_order

// Compare(a, b): the first min(|a|, |b|) bytes as unsigned bytes; when they are
// equal, a is greater only if it is longer. A key on the left therefore compares
// equal to every longer key it is a prefix of. Returns <0, 0 or >0. Inline and
// a word at a time: every search in a page calls it several times, on keys
// that share long prefixes. The bytes past the last whole word are compared
// as the last word of the keys, which overlaps bytes already found equal.
inline int compareKeys(ByteView a, ByteView b) {
  using key_order::load;
  using key_order::ofWords;
  const std::size_t n = std::min(a.size(), b.size());
  const std::uint8_t* p = a.data();
  const std::uint8_t* q = b.data();
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const auto x = load<std::uint64_t>(p + i), y = load<std::uint64_t>(q + i);
      if (x != y) return ofWords(x, y);
    }
    if (i < n) {
      const auto x = load<std::uint64_t>(p + n - 8), y = load<std::uint64_t>(q + n - 8);
      if (x != y) return ofWords(x, y);
    }
  } else if (n >= 4) {
    const auto x = load<std::uint32_t>(p), y = load<std::uint32_t>(q);
    if (x != y) return ofWords(x, y);
    const auto xe = load<std::uint32_t>(p + n - 4), ye = load<std::uint32_t>(q + n - 4);
    if (xe != ye) return ofWords(xe, ye);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    }
  }
  return static_cast<int>(a.size() - n);
}

}  // namespace zdb
