// Where unpacking reads a frame's packed records from: the stored bytes
// themselves, or the run-length code expanded as it is read. Expanding on
// demand writes each byte once, straight into the page's record buffer.
//
// Both refuse to read past their bytes: a damaged frame is internal error
// 1587 (bytes missing, or a code that would produce more than its length).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zdb/internal_error.h"
#include "zdb/record.h"

namespace zdb {

inline constexpr int kPackedBytesDamaged = 1587;

class PlainSource {
 public:
  explicit PlainSource(ByteView packed) : at_(packed.data()), end_(packed.data() + packed.size()) {}

  std::uint8_t byte() {
    if (at_ == end_) failCheck(kPackedBytesDamaged);
    return *at_++;
  }
  void copyTo(std::uint8_t* to, std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) failCheck(kPackedBytesDamaged);
    std::memcpy(to, at_, n);
    at_ += n;
  }
  // Bytes still unread: no record can be longer than what is left.
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// The code alternates literal counts (each followed by its bytes) and repeat
// counts (copies of the last byte produced); it must produce exactly
// `length` bytes, and what follows them is never read.
class RunLengthSource {
 public:
  RunLengthSource(ByteView code, std::size_t length)
      : at_(code.data()), end_(code.data() + code.size()), length_(length), left_(length) {}

  std::uint8_t byte() {
    if (left_ == 0) failCheck(kPackedBytesDamaged);
    if (literals_ == 0 && repeats_ == 0) nextStretch();
    --left_;
    if (literals_ != 0) {
      --literals_;
      return last_ = *at_++;
    }
    --repeats_;
    return last_;
  }
  void copyTo(std::uint8_t* to, std::size_t n) {
    if (n > left_) failCheck(kPackedBytesDamaged);
    while (n != 0) {
      if (literals_ == 0 && repeats_ == 0) nextStretch();
      if (literals_ != 0) {
        const std::size_t k = std::min(n, literals_);
        std::memcpy(to, at_, k);
        at_ += k;
        last_ = to[k - 1];
        literals_ -= k;
        left_ -= k;
        to += k;
        n -= k;
      } else {
        const std::size_t k = std::min(n, repeats_);
        std::memset(to, last_, k);
        repeats_ -= k;
        left_ -= k;
        to += k;
        n -= k;
      }
    }
  }
  std::size_t remaining() const { return left_; }

 private:
  // Counts never exceed a 16-bit frame length; five groups cover any u32 and
  // stop a damaged run of continuation bytes.
  static constexpr int kMaxCountGroups = 5;

  std::size_t count() {
    std::size_t value = 0;
    for (int group = 0; group < kMaxCountGroups; ++group) {
      if (at_ == end_) failCheck(kPackedBytesDamaged);
      const std::uint8_t b = *at_++;
      value |= static_cast<std::size_t>(b & 0x7F) << (7 * group);
      if (!(b & 0x80)) return value;
    }
    failCheck(kPackedBytesDamaged);
  }

  // Reads counts until a stretch with bytes in it starts. Called when the
  // current stretch is used up and bytes are still owed (left_ > 0): a
  // stretch longer than what is owed is damage.
  [[gnu::noinline]] void nextStretch() {
    while (literals_ == 0 && repeats_ == 0) {
      if (literalNext_) {
        literals_ = count();
        if (literals_ > left_ || static_cast<std::size_t>(end_ - at_) < literals_) failCheck(kPackedBytesDamaged);
      } else {
        repeats_ = count();
        if (repeats_ > left_) failCheck(kPackedBytesDamaged);
        if (repeats_ != 0 && left_ == length_) failCheck(kPackedBytesDamaged);  // nothing to repeat
      }
      literalNext_ = !literalNext_;
    }
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::size_t length_;
  std::size_t left_;  // bytes not yet handed out
  std::size_t literals_ = 0, repeats_ = 0;  // what is left of the current stretch
  bool literalNext_ = true;
  std::uint8_t last_ = 0;
};

}  // namespace zdb
