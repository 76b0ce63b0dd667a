// The run-length code over packed records: alternating literal and repeat
// counts (base 128, least significant group first), each literal stretch
// ending with the byte that a following repeat copies.
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

namespace zdb {

namespace {

constexpr std::size_t kShortestRun = 4;
constexpr int kCodeDamaged = 1587;
// Counts never exceed a 16-bit frame length; five groups cover any u32 and
// stop a damaged run of continuation bytes.
constexpr int kMaxCountGroups = 5;

void appendCount(Bytes& out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
}

std::size_t runLengthAt(ByteView input, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < input.size() && input[end] == input[pos]) ++end;
  return end - pos;
}

class CodeReader {
 public:
  explicit CodeReader(ByteView code) : code_(code) {}

  std::uint64_t count() {
    std::uint64_t value = 0;
    for (int group = 0; group < kMaxCountGroups; ++group) {
      const std::uint8_t b = byte();
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * group);
      if (!(b & 0x80)) return value;
    }
    failCheck(kCodeDamaged);
  }
  ByteView take(std::size_t n) {
    if (code_.size() - pos_ < n) failCheck(kCodeDamaged);
    ByteView v = code_.subspan(pos_, n);
    pos_ += n;
    return v;
  }

 private:
  std::uint8_t byte() { return take(1)[0]; }

  ByteView code_;
  std::size_t pos_ = 0;
};

}  // namespace

bool compressRun(ByteView input, Bytes& out) {
  out.clear();
  bool wroteRun = false;
  std::size_t literalStart = 0;
  std::size_t pos = 0;
  while (pos < input.size()) {
    const std::size_t run = runLengthAt(input, pos);
    if (run < kShortestRun) {
      pos += run;
      continue;
    }
    // The run's first byte closes the literals; the repeat count copies it.
    const std::size_t literals = pos + 1 - literalStart;
    appendCount(out, literals);
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(literalStart),
               input.begin() + static_cast<std::ptrdiff_t>(pos + 1));
    appendCount(out, run - 1);
    wroteRun = true;
    pos += run;
    literalStart = pos;
  }
  if (!wroteRun) return false;
  appendCount(out, input.size() - literalStart);
  out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(literalStart), input.end());
  return true;
}

Bytes expandRun(ByteView code, std::size_t expectedLength) {
  CodeReader in(code);
  Bytes out;
  out.reserve(expectedLength);
  while (out.size() < expectedLength) {
    const std::uint64_t literals = in.count();
    if (literals > expectedLength - out.size()) failCheck(kCodeDamaged);
    const ByteView bytes = in.take(static_cast<std::size_t>(literals));
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (out.size() == expectedLength) break;

    const std::uint64_t repeats = in.count();
    if (repeats > expectedLength - out.size()) failCheck(kCodeDamaged);
    if (repeats == 0) continue;
    if (out.empty()) failCheck(kCodeDamaged);  // nothing to repeat
    const std::uint8_t last = out.back();
    out.insert(out.end(), static_cast<std::size_t>(repeats), last);
  }
  return out;
}

}  // namespace zdb
