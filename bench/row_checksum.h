// How both stores' workloads read what a query handed back: every field of
// a row goes into a checksum, the text without its trailing blanks (the
// engine's fields are blank padded, SQLite's texts are not), eight bytes at
// a time, so that reading costs about the same on both sides and little
// next to what is measured. The rows' checksums are added up, so that two
// stores returning the same rows agree whatever order ties come in.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

// The trimming reads a word's last byte as its highest.
static_assert(std::endian::native == std::endian::little);

class RowChecksum {
 public:
  void field(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    size = trimmedSize(p, size);
    mix(size + 1);  // the length separates the fields
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) mix(load(p + i));
    if (i < size) mix(loadShort(p + i, size - i));
  }

  // The row's checksum, never 0; the next row starts afresh.
  std::uint64_t endRow() {
    const std::uint64_t row = hash_ | 1;
    hash_ = kStart;
    return row;
  }

 private:
  static constexpr std::uint64_t kStart = 0x9E3779B97F4A7C15ull;
  static constexpr std::uint64_t kBlanks = 0x2020202020202020ull;

  static std::uint64_t load(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The n (< 8) bytes at p as the low bytes of a word, the rest zero, read
  // without a call to memcpy: two overlapping loads, or three single bytes.
  static std::uint64_t loadShort(const std::uint8_t* p, std::size_t n) {
    if (n >= 4) {
      std::uint32_t low, high;
      std::memcpy(&low, p, sizeof low);
      std::memcpy(&high, p + n - 4, sizeof high);
      return low | std::uint64_t{high} << (8 * (n - 4));
    }
    if (n == 0) return 0;
    return std::uint64_t{p[0]} | std::uint64_t{p[n / 2]} << (8 * (n / 2)) | std::uint64_t{p[n - 1]} << (8 * (n - 1));
  }

  // The size without trailing blanks, a word at a time: the highest byte of
  // a word that is not a blank ends the text.
  static std::size_t trimmedSize(const std::uint8_t* p, std::size_t size) {
    while (size >= 8) {
      const std::uint64_t notBlank = load(p + size - 8) ^ kBlanks;
      if (notBlank != 0) return size - static_cast<std::size_t>(std::countl_zero(notBlank) / 8);
      size -= 8;
    }
    if (size == 0) return 0;
    const std::uint64_t notBlank = loadShort(p, size) ^ (kBlanks >> (8 * (8 - size)));
    return notBlank == 0 ? 0 : 8 - static_cast<std::size_t>(std::countl_zero(notBlank) / 8);
  }

  void mix(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x100000001B3ull;
    hash_ ^= hash_ >> 29;
  }

  std::uint64_t hash_ = kStart;
};

}  // namespace bench
