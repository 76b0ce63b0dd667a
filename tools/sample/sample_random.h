// SampleRandom: the small, seeded random source of the sample data. Every
// item of a sample (contact 17, appointment 4, ...) draws from a stream of its
// own derived from the seed, the kind of item and its number, so any item can
// be made again on its own, in any process, and comes out the same on every
// machine (no standard-library distribution, whose results differ between
// libraries, is involved).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sample {

class SampleRandom {
 public:
  SampleRandom(std::uint64_t seed, std::uint32_t stream, std::uint64_t item);

  std::uint64_t next();
  // 0 .. bound-1 (bound > 0).
  std::uint32_t below(std::uint32_t bound);
  // from .. to, both included.
  std::int32_t between(std::int32_t from, std::int32_t to);
  bool percent(std::uint32_t chance);
  // Low indices far more often than high ones: for names some of which are
  // common and many rare.
  std::uint32_t skewedBelow(std::uint32_t bound);

  template <typename T>
  const T& pick(std::span<const T> choices) {
    return choices[below(static_cast<std::uint32_t>(choices.size()))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace sample
