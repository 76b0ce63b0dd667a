// The run-length code over packed records: alternating literal and repeat
// counts (base 128, least significant group first), each literal stretch
// ending with the byte that a following repeat copies.
//
// Both directions run on every flushed and every loaded page, so runs are
// found eight bytes at a time and the output is written into a buffer sized
// once, never byte by byte.
#include <algorithm>
#include <bit>
#include <cstring>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

namespace zdb {

namespace {

constexpr std::size_t kShortestRun = 4;
constexpr int kCodeDamaged = 1587;
// Counts never exceed a 16-bit frame length; five groups cover any u32 and
// stop a damaged run of continuation bytes.
constexpr int kMaxCountGroups = 5;

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// 0x80 in each byte of `v` that is zero, 0 in every other byte.
std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLowBits) + kLowBits) | v | kLowBits); }

// The first position from `pos` where four equal bytes start, or `size`. The
// first such position is always where a maximal run starts, as the code wants.
std::size_t nextRunStart(const std::uint8_t* in, std::size_t pos, std::size_t size) {
  // Bytes pos..pos+8 answer for the six starts pos..pos+5 (little-endian:
  // byte i of a word is position pos + i).
  for (; pos + 9 <= size; pos += 6) {
    const std::uint64_t equalToNext = zeroBytes(load64(in + pos) ^ load64(in + pos + 1));
    const std::uint64_t fourEqual = equalToNext & (equalToNext >> 8) & (equalToNext >> 16);
    if (fourEqual) return pos + static_cast<std::size_t>(std::countr_zero(fourEqual)) / 8;
  }
  for (; pos + kShortestRun <= size; ++pos) {
    if (in[pos] == in[pos + 1] && in[pos] == in[pos + 2] && in[pos] == in[pos + 3]) return pos;
  }
  return size;
}

// Where the run of the byte at `pos` ends.
std::size_t runEnd(const std::uint8_t* in, std::size_t pos, std::size_t size) {
  const std::uint8_t b = in[pos];
  const std::uint64_t all = kEveryByte * b;
  std::size_t end = pos + 1;
  for (; end + 8 <= size; end += 8) {
    const std::uint64_t differ = load64(in + end) ^ all;
    if (differ) return end + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
  }
  while (end < size && in[end] == b) ++end;
  return end;
}

std::size_t countWidth(std::size_t n) {
  std::size_t width = 1;
  for (; n >= 0x80; n >>= 7) ++width;
  return width;
}

std::uint8_t* putCount(std::uint8_t* out, std::size_t n) {
  while (n >= 0x80) {
    *out++ = static_cast<std::uint8_t>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *out++ = static_cast<std::uint8_t>(n);
  return out;
}

// The longest code of `n` input bytes. A run of r >= 4 bytes after L literals
// costs width(L + 1) + L + 1 + width(r - 1) <= L + r + width(n) - 2 bytes, and
// there are at most n / 4 runs; the last literal count adds width(n).
std::size_t codeBound(std::size_t n) {
  const std::size_t width = countWidth(n);
  return n + (n / kShortestRun) * (width > 2 ? width - 2 : 0) + width;
}

std::uint8_t* putLiterals(std::uint8_t* out, const std::uint8_t* from, std::size_t count) {
  out = putCount(out, count);
  std::memcpy(out, from, count);
  return out + count;
}

class CodeReader {
 public:
  explicit CodeReader(ByteView code) : at_(code.data()), end_(code.data() + code.size()) {}

  std::uint64_t count() {
    std::uint64_t value = 0;
    for (int group = 0; group < kMaxCountGroups; ++group) {
      if (at_ == end_) failCheck(kCodeDamaged);
      const std::uint8_t b = *at_++;
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * group);
      if (!(b & 0x80)) return value;
    }
    failCheck(kCodeDamaged);
  }
  const std::uint8_t* take(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) failCheck(kCodeDamaged);
    const std::uint8_t* bytes = at_;
    at_ += n;
    return bytes;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

}  // namespace

bool compressRun(ByteView input, Bytes& out) {
  const std::uint8_t* in = input.data();
  const std::size_t size = input.size();
  out.resize(codeBound(size));
  std::uint8_t* put = out.data();
  bool wroteRun = false;
  std::size_t literalStart = 0;
  for (std::size_t pos = nextRunStart(in, 0, size); pos < size; pos = nextRunStart(in, pos, size)) {
    // The run's first byte closes the literals; the repeat count copies it.
    const std::size_t end = runEnd(in, pos, size);
    put = putLiterals(put, in + literalStart, pos + 1 - literalStart);
    put = putCount(put, end - pos - 1);
    wroteRun = true;
    pos = literalStart = end;
  }
  if (!wroteRun) return false;
  put = putLiterals(put, in + literalStart, size - literalStart);
  out.resize(static_cast<std::size_t>(put - out.data()));
  return true;
}

Bytes expandRun(ByteView code, std::size_t expectedLength) {
  CodeReader in(code);
  Bytes out(expectedLength);
  std::uint8_t* put = out.data();
  std::size_t left = expectedLength;
  while (left > 0) {
    const std::uint64_t literals = in.count();
    if (literals > left) failCheck(kCodeDamaged);
    std::memcpy(put, in.take(static_cast<std::size_t>(literals)), static_cast<std::size_t>(literals));
    put += literals;
    left -= static_cast<std::size_t>(literals);
    if (left == 0) break;

    const std::uint64_t repeats = in.count();
    if (repeats > left) failCheck(kCodeDamaged);
    if (repeats == 0) continue;
    if (put == out.data()) failCheck(kCodeDamaged);  // nothing to repeat
    std::memset(put, put[-1], static_cast<std::size_t>(repeats));
    put += repeats;
    left -= static_cast<std::size_t>(repeats);
  }
  return out;
}

}  // namespace zdb
