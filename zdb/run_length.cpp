// The run-length code over packed records: alternating literal and repeat
// counts (base 128, least significant group first), each literal stretch
// ending with the byte that a following repeat copies.
//
// Every flushed page is coded, so runs are found sixteen bytes at a time
// (eight without SSE2) and the code is written into the caller's buffer,
// never byte by byte; a page read is expanded stretch by stretch, each in
// one copy or fill.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstring>
#include <optional>

#include "zdb/internal_error.h"
#include "zdb/packed_source.h"
#include "zdb/page_codec.h"

namespace zdb {

namespace {

constexpr std::size_t kShortestRun = 4;

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Longer runs are expanded by one call to memset.
constexpr std::size_t kShortFill = 64;

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

#if defined(__SSE2__)
constexpr std::size_t kPairs = 16;
// Bit i set where byte i equals byte i + 1 (reads kPairs + 1 bytes).
std::uint32_t equalToNext(const std::uint8_t* p) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
}
#else
constexpr std::size_t kPairs = 8;
std::uint32_t equalToNext(const std::uint8_t* p) {
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t v = load64(p) ^ load64(p + 1);
  // 0x80 in each byte that is zero, then those top bits gathered into one byte.
  const std::uint64_t zero = ~(((v & kLowBits) + kLowBits) | v | kLowBits);
  return static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56);
}
#endif

// The first position from `pos` where four equal bytes start, or `size`. The
// first such position is always where a maximal run starts, as the code wants.
std::size_t nextRunStart(const std::uint8_t* in, std::size_t pos, std::size_t size) {
  // A block of pairs answers for the starts whose three pairs lie inside it;
  // two blocks at once pass twice the bytes for one test.
  for (; pos + 2 * kPairs + 1 <= size; pos += 2 * kPairs - 2) {
    const std::uint64_t pairs = equalToNext(in + pos) | std::uint64_t{equalToNext(in + pos + kPairs)} << kPairs;
    const std::uint64_t fourEqual = pairs & (pairs >> 1) & (pairs >> 2);
    if (fourEqual) return pos + static_cast<std::size_t>(std::countr_zero(fourEqual));
  }
  for (; pos + kPairs + 1 <= size; pos += kPairs - 2) {
    const std::uint32_t pairs = equalToNext(in + pos);
    const std::uint32_t fourEqual = pairs & (pairs >> 1) & (pairs >> 2);
    if (fourEqual) return pos + static_cast<std::size_t>(std::countr_zero(fourEqual));
  }
  for (; pos + kShortestRun <= size; ++pos) {
    if (in[pos] == in[pos + 1] && in[pos] == in[pos + 2] && in[pos] == in[pos + 3]) return pos;
  }
  return size;
}

// Where the run of the byte at `pos` ends. Most runs end within a word;
// runs of blanks that do not are passed over 32 bytes at a time.
std::size_t runEnd(const std::uint8_t* in, std::size_t pos, std::size_t size) {
  const std::uint8_t b = in[pos];
  const std::uint64_t all = kEveryByte * b;
  std::size_t end = pos + 1;
  if (end + 8 <= size) {
    if (const std::uint64_t differ = load64(in + end) ^ all; differ != 0) {
      return end + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
    }
    end += 8;
    for (; end + 32 <= size; end += 32) {
      const std::uint64_t differ = (load64(in + end) ^ all) | (load64(in + end + 8) ^ all) |
                                   (load64(in + end + 16) ^ all) | (load64(in + end + 24) ^ all);
      if (differ != 0) break;
    }
  }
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

// Field bytes between runs are often short: one wide copy where the input
// has the bytes (the output always has the room, see codeBound).
std::uint8_t* putLiterals(std::uint8_t* out, const std::uint8_t* from, std::size_t count,
                          const std::uint8_t* inputEnd) {
  out = putCount(out, count);
  if (count <= kWideCopy && inputEnd - from >= static_cast<std::ptrdiff_t>(kWideCopy)) {
    std::memcpy(out, from, kWideCopy);
  } else {
    std::memcpy(out, from, count);
  }
  return out + count;
}

}  // namespace

// The longest code of `n` input bytes, and room for one wide copy past it.
// A run of r >= 4 bytes after L literals costs width(L + 1) + L + 1 +
// width(r - 1) <= L + r + width(n) - 2 bytes, and there are at most n / 4
// runs; the last literal count adds width(n).
std::size_t codeBound(std::size_t n) {
  const std::size_t width = countWidth(n);
  return n + (n / kShortestRun) * (width > 2 ? width - 2 : 0) + width + kWideCopy;
}

std::optional<std::size_t> compressRun(ByteView input, std::uint8_t* out, std::size_t limit) {
  return compressRunFrom(input, {}, out, limit);
}

std::optional<std::size_t> compressRunFrom(ByteView input, CodeResume from, std::uint8_t* out, std::size_t limit) {
  const std::uint8_t* in = input.data();
  const std::size_t size = input.size();
  if (from.codeLength > limit) return std::nullopt;
  std::uint8_t* put = out + from.codeLength;
  bool wroteRun = from.inputPosition != 0;
  std::size_t literalStart = from.inputPosition;
  // One call of nextRunStart, so that it is inlined.
  for (std::size_t pos = literalStart;;) {
    pos = nextRunStart(in, pos, size);
    if (pos == size) break;
    // The run's first byte closes the literals; the repeat count copies it.
    const std::size_t end = runEnd(in, pos, size);
    put = putLiterals(put, in + literalStart, pos + 1 - literalStart, in + size);
    put = putCount(put, end - pos - 1);
    // The code only grows: once past the limit it cannot be kept.
    if (static_cast<std::size_t>(put - out) > limit) return std::nullopt;
    wroteRun = true;
    pos = literalStart = end;
  }
  if (!wroteRun) return std::nullopt;
  put = putLiterals(put, in + literalStart, size - literalStart, in + size);
  const auto length = static_cast<std::size_t>(put - out);
  if (length > limit) return std::nullopt;
  return length;
}

CodeResume lastRunEndBefore(ByteView code, std::size_t position) {
  CodeResume found;
  const std::uint8_t* at = code.data();
  const std::uint8_t* const codeEnd = at + code.size();
  std::size_t produced = 0;
  // Literal count and literals, then a repeat count: after each repeat the
  // coder stood where it starts again, no literals pending. The byte that
  // ended the run must come before `position` too: the coder looked at it.
  while (at != codeEnd) {
    const std::size_t literals = readCodeCount(at, codeEnd);
    if (literals > static_cast<std::size_t>(codeEnd - at)) failCheck(kPackedBytesDamaged);
    at += literals;
    produced += literals;
    if (at == codeEnd || produced >= position) break;
    produced += readCodeCount(at, codeEnd);
    if (produced >= position) break;
    found = {produced, static_cast<std::size_t>(at - code.data())};
  }
  return found;
}

void expandRun(ByteView code, std::uint8_t* out, std::size_t length) {
  const std::uint8_t* at = code.data();
  const std::uint8_t* const codeEnd = at + code.size();
  std::uint8_t* to = out;
  std::uint8_t* const end = out + length;
  // Literal count and literals, then a repeat count, until the output is complete.
  while (to != end) {
    const std::size_t literals = readCodeCount(at, codeEnd);
    if (literals > static_cast<std::size_t>(end - to) || literals > static_cast<std::size_t>(codeEnd - at)) {
      failCheck(kPackedBytesDamaged);
    }
    // Most stretches between runs are short: one wide copy where the code has the bytes.
    if (literals <= kWideCopy && codeEnd - at >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::memcpy(to, at, kWideCopy);
    } else {
      std::memcpy(to, at, literals);
    }
    to += literals;
    at += literals;
    if (to == end) break;

    const std::size_t repeats = readCodeCount(at, codeEnd);
    if (repeats > static_cast<std::size_t>(end - to)) failCheck(kPackedBytesDamaged);
    if (repeats != 0) {
      if (to == out) failCheck(kPackedBytesDamaged);  // nothing yet to repeat
      // Runs of blanks in fields are short enough to fill in a few wide pieces.
      const std::uint8_t b = to[-1];
      if (repeats <= kShortFill) {
        for (std::size_t i = 0; i < repeats; i += kWideCopy) std::memset(to + i, b, kWideCopy);
      } else {
        std::memset(to, b, repeats);
      }
      to += repeats;
    }
  }
}

}  // namespace zdb
