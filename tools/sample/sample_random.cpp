#include "tools/sample/sample_random.h"

namespace sample {

namespace {

// SplitMix64: one multiply-xorshift round per number, good enough to make
// sample data look random, and the same everywhere.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

}  // namespace

SampleRandom::SampleRandom(std::uint64_t seed, std::uint32_t stream, std::uint64_t item)
    : state_(mix(seed + kGolden) ^ mix((static_cast<std::uint64_t>(stream) << 48) ^ item ^ kGolden)) {}

std::uint64_t SampleRandom::next() {
  state_ += kGolden;
  return mix(state_);
}

std::uint32_t SampleRandom::below(std::uint32_t bound) {
  return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
}

std::int32_t SampleRandom::between(std::int32_t from, std::int32_t to) {
  return from + static_cast<std::int32_t>(below(static_cast<std::uint32_t>(to - from + 1)));
}

bool SampleRandom::percent(std::uint32_t chance) { return below(100) < chance; }

std::uint32_t SampleRandom::skewedBelow(std::uint32_t bound) {
  // The product of two uniform draws: index i comes up about -ln(i/bound) times as often.
  const std::uint64_t a = below(bound);
  const std::uint64_t b = below(bound);
  return static_cast<std::uint32_t>(a * b / bound);
}

}  // namespace sample
