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

// Short copies are done sixteen bytes wide when the room allows: most
// stretches in a page are short (field bytes between runs of blanks, key
// suffixes), and a call to memcpy or memset would cost more than the bytes.
inline constexpr std::size_t kWideCopy = 16;

class PlainSource {
 public:
  explicit PlainSource(ByteView packed) : at_(packed.data()), end_(packed.data() + packed.size()) {}

  std::uint8_t byte() {
    if (at_ == end_) failCheck(kPackedBytesDamaged);
    return *at_++;
  }
  // Writes n bytes at `to`; the room up to roomEnd (>= to + n) may be
  // written as well.
  void copyTo(std::uint8_t* to, std::size_t n, const std::uint8_t* roomEnd) {
    const auto left = static_cast<std::size_t>(end_ - at_);
    if (left < n) failCheck(kPackedBytesDamaged);
    if (n <= kWideCopy && left >= kWideCopy && roomEnd - to >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::memcpy(to, at_, kWideCopy);
    } else {
      std::memcpy(to, at_, n);
    }
    at_ += n;
  }
  // Passes over n bytes, refusing them as copyTo would.
  void skip(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) failCheck(kPackedBytesDamaged);
    at_ += n;
  }
  // Bytes still unread: no record can be longer than what is left.
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// A count of the run-length code at `at`, which it passes. Counts never
// exceed a 16-bit frame length; five groups cover any u32 and stop a damaged
// run of continuation bytes.
inline std::size_t readCodeCount(const std::uint8_t*& at, const std::uint8_t* end) {
  constexpr int kMaxCountGroups = 5;
  if (at != end && *at < 0x80) return *at++;
  std::size_t value = 0;
  for (int group = 0; group < kMaxCountGroups; ++group) {
    if (at == end) failCheck(kPackedBytesDamaged);
    const std::uint8_t b = *at++;
    value |= static_cast<std::size_t>(b & 0x7F) << (7 * group);
    if (!(b & 0x80)) return value;
  }
  failCheck(kPackedBytesDamaged);
}

// The code alternates literal counts (each followed by its bytes) and repeat
// counts (copies of the last byte produced); it must produce exactly
// `length` bytes, and what follows them is never read.
class RunLengthSource {
 public:
  RunLengthSource(ByteView code, std::size_t length)
      : at_(code.data()), end_(code.data() + code.size()), length_(length), left_(length), unclaimed_(length) {}

  std::uint8_t byte() {
    if (left_ == 0) failCheck(kPackedBytesDamaged);
    --left_;
    while (literals_ == 0 && repeats_ == 0) nextStretch();
    if (literals_ != 0) {
      --literals_;
      return last_ = *at_++;
    }
    --repeats_;
    return last_;
  }
  // As PlainSource::copyTo. Inline: every record of a page is read through
  // it. Past the stretch under way, stretches are taken in pairs as skip
  // takes them, checked as nextStretch checks them.
  [[gnu::always_inline]] void copyTo(std::uint8_t* to, std::size_t n, const std::uint8_t* roomEnd) {
    if (n > left_) failCheck(kPackedBytesDamaged);
    left_ -= n;
    if (literals_ != 0) {
      const std::size_t k = std::min(n, literals_);
      copyLiteral(to, at_, k, roomEnd);
      at_ += k;
      last_ = to[k - 1];
      literals_ -= k;
      to += k;
      n -= k;
    } else {
      const std::size_t k = std::min(n, repeats_);
      fill(to, last_, k, roomEnd);
      repeats_ -= k;
      to += k;
      n -= k;
    }
    if (n == 0) return;
    // As in skip: n + left_ bytes are still to produce at a stretch's start,
    // none of them produced yet when that is the whole length.
    const std::uint8_t* at = at_;
    if (!literalNext_ && copyRepeat(at, to, n, roomEnd)) return;
    for (;;) {
      const std::size_t m = readCodeCount(at, end_);
      if (static_cast<std::size_t>(end_ - at) < m) failCheck(kPackedBytesDamaged);
      const std::size_t k = std::min(m, n);
      copyLiteral(to, at, k, roomEnd);
      if (m >= n) {
        if (m > left_ + n) failCheck(kPackedBytesDamaged);
        at_ = at + n;
        last_ = to[n - 1];
        literals_ = m - n;
        unclaimed_ = left_ - literals_;
        literalNext_ = false;
        return;
      }
      at += m;
      to += m;
      n -= m;
      if (m != 0) last_ = to[-1];
      if (copyRepeat(at, to, n, roomEnd)) return;
    }
  }
  // Passes over n bytes as copyTo would read them: a literal stretch is
  // stepped over, a repeat only counted. Stretches are taken in pairs, a
  // literal and the repeat after it, without stopping at each: a search
  // passes over most of every record before the one it wants. Called after
  // a record's head was read, so a byte was produced and a repeat may come.
  void skip(std::size_t n) {
    if (n > left_) failCheck(kPackedBytesDamaged);
    left_ -= n;
    // What is left of the stretch under way.
    if (literals_ != 0) {
      const std::size_t k = std::min(n, literals_);
      at_ += k;
      last_ = at_[-1];
      literals_ -= k;
      n -= k;
    } else {
      const std::size_t k = std::min(n, repeats_);
      repeats_ -= k;
      n -= k;
    }
    if (n == 0) return;
    // At the start of a stretch the code has still n + left_ bytes to
    // produce: only the stretch the n end in can claim more than that, and
    // what no stretch claims yet follows from where they end.
    const std::uint8_t* at = at_;
    std::uint8_t last = last_;
    if (!literalNext_) {
      const std::size_t m = readCodeCount(at, end_);
      if (m >= n) {
        endInRepeat(at, m, n);
        return;
      }
      n -= m;
    }
    for (;;) {
      const std::size_t m = readCodeCount(at, end_);
      if (static_cast<std::size_t>(end_ - at) < m) failCheck(kPackedBytesDamaged);
      if (m >= n) {
        if (m > left_ + n) failCheck(kPackedBytesDamaged);
        at_ = at + n;
        last_ = at_[-1];
        literals_ = m - n;
        unclaimed_ = left_ - literals_;
        literalNext_ = false;
        return;
      }
      at += m;
      n -= m;
      // (at[-1] lies in the code: a stretch without bytes has its count there.)
      const std::uint8_t end = at[-1];
      last = m != 0 ? end : last;
      const std::size_t r = readCodeCount(at, end_);
      if (r >= n) {
        last_ = last;
        endInRepeat(at, r, n);
        return;
      }
      n -= r;
    }
  }
  std::size_t remaining() const { return left_; }

 private:
  // Copies a repeat stretch within copyTo: whether the n bytes end in it
  // (the stretch's state then kept), else `at`, `to` and n move past it.
  [[gnu::always_inline]] bool copyRepeat(const std::uint8_t*& at, std::uint8_t*& to, std::size_t& n,
                                         const std::uint8_t* roomEnd) {
    const std::size_t r = readCodeCount(at, end_);
    if (r != 0 && left_ + n == length_) failCheck(kPackedBytesDamaged);
    fill(to, last_, std::min(r, n), roomEnd);
    if (r >= n) {
      endInRepeat(at, r, n);
      return true;
    }
    to += r;
    n -= r;
    return false;
  }
  // Writes k literal bytes from `from` at `to`, sixteen wide when the room
  // and the code allow.
  [[gnu::always_inline]] void copyLiteral(std::uint8_t* to, const std::uint8_t* from, std::size_t k,
                                          const std::uint8_t* roomEnd) const {
    if (k <= kWideCopy && roomEnd - to >= static_cast<std::ptrdiff_t>(kWideCopy) &&
        end_ - from >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::memcpy(to, from, kWideCopy);
    } else {
      std::memcpy(to, from, k);
    }
  }
  // Writes k copies of b at `to`, sixteen wide when the room allows.
  [[gnu::always_inline]] static void fill(std::uint8_t* to, std::uint8_t b, std::size_t k, const std::uint8_t* roomEnd) {
    if (k <= kWideCopy && roomEnd - to >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::uint8_t copies[kWideCopy];
      std::memset(copies, b, kWideCopy);
      std::memcpy(to, copies, kWideCopy);
    } else {
      std::memset(to, b, k);
    }
  }

  std::size_t count() { return readCodeCount(at_, end_); }

  // Ends a skip n bytes into a repeat stretch of m (>= n), at `at`.
  void endInRepeat(const std::uint8_t* at, std::size_t m, std::size_t n) {
    if (m > left_ + n) failCheck(kPackedBytesDamaged);
    at_ = at;
    repeats_ = m - n;
    unclaimed_ = left_ - repeats_;
    literalNext_ = true;
  }

  // Reads the count that starts the next stretch. A stretch longer than
  // what the code has still to produce is damage, and so is a repeat before
  // any byte.
  void nextStretch() {
    const std::size_t n = count();
    if (n > unclaimed_) failCheck(kPackedBytesDamaged);
    if (literalNext_) {
      if (static_cast<std::size_t>(end_ - at_) < n) failCheck(kPackedBytesDamaged);
      literals_ = n;
    } else {
      if (n != 0 && unclaimed_ == length_) failCheck(kPackedBytesDamaged);
      repeats_ = n;
    }
    unclaimed_ -= n;
    literalNext_ = !literalNext_;
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::size_t length_;
  std::size_t left_;       // bytes not yet handed out
  std::size_t unclaimed_;  // bytes no stretch read so far accounts for
  std::size_t literals_ = 0, repeats_ = 0;  // what is left of the current stretch
  bool literalNext_ = true;
  std::uint8_t last_ = 0;
};

}  // namespace zdb
