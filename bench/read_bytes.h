// How both stores' workloads read what a query handed back: every byte,
// eight at a time, so that the reading costs the same on both sides and
// little next to what is measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bench {

inline std::uint64_t sumOfBytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    sum += word;
  }
  for (; i < size; ++i) sum += p[i];
  return sum;
}

}  // namespace bench
