// How both stores' workloads read what a query handed back: every field of
// a row goes into a checksum, the text without its trailing blanks (the
// engine's fields are blank padded, SQLite's texts are not), eight bytes at
// a time, so that reading costs about the same on both sides and little
// next to what is measured. The rows' checksums are added up, so that two
// stores returning the same rows agree whatever order ties come in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

class RowChecksum {
 public:
  void field(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    size = trimmedSize(p, size);
    mix(size + 1);  // the length separates the fields
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      mix(word);
    }
    if (i < size) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + i, size - i);
      mix(word);
    }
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

  static std::size_t trimmedSize(const std::uint8_t* p, std::size_t size) {
    while (size >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + size - 8, sizeof word);
      if (word != kBlanks) break;
      size -= 8;
    }
    while (size > 0 && p[size - 1] == ' ') --size;
    return size;
  }

  void mix(std::uint64_t word) {
    hash_ = (hash_ ^ word) * 0x100000001B3ull;
    hash_ ^= hash_ >> 29;
  }

  std::uint64_t hash_ = kStart;
};

}  // namespace bench
