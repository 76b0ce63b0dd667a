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
// `length` bytes, and what follows them is never read. A read inside the
// stretch under way takes a short path; one that crosses stretches walks the
// code from there in local variables.
class RunLengthSource {
 public:
  RunLengthSource(ByteView code, std::size_t length)
      : at_(code.data()), end_(code.data() + code.size()), length_(length), left_(length) {}

  std::uint8_t byte() {
    if (stretch_ == 0) [[unlikely]] enterNextStretch();
    --stretch_;
    --left_;
    if (literal_) last_ = *at_++;
    return last_;
  }
  // As PlainSource::copyTo. Inline: every record of a page is read through it.
  [[gnu::always_inline]] void copyTo(std::uint8_t* to, std::size_t n, const std::uint8_t* roomEnd) {
    // (n - 1 wraps for n == 0, which copyAcross answers.)
    if (n - 1 < stretch_) {
      stretch_ -= n;
      left_ -= n;
      if (literal_) {
        copyLiteral(to, at_, n, roomEnd);
        at_ += n;
        last_ = at_[-1];
      } else {
        fill(to, last_, n, roomEnd);
      }
      return;
    }
    copyAcross(to, n, roomEnd);
  }
  // Passes over n bytes as copyTo would read them: a literal stretch is
  // stepped over, a repeat only counted. A search passes over most of every
  // record before the one it wants, a dozen stretches each in rows of
  // blank-padded fields: whole pairs (wholePair) are passed with one check of
  // the code's end and no look at the literal's bytes.
  [[gnu::always_inline]] void skip(std::size_t n) {
    if (n > left_) failCheck(kPackedBytesDamaged);
    if (n == 0) return;
    left_ -= n;
    if (n <= stretch_) {
      stretch_ -= n;
      if (literal_) {
        at_ += n;
        last_ = at_[-1];
      }
      return;
    }
    n -= stretch_;
    if (literal_) {
      at_ += stretch_;
      if (stretch_ != 0) last_ = at_[-1];
    }
    stretch_ = 0;
    // From a stretch's start the code has n + left_ bytes still to produce:
    // only the stretch the n end in can claim more than that.
    const std::uint8_t* at = at_;
    std::uint8_t last = last_;
    if (literal_) {
      const std::size_t r = readCodeCount(at, end_);
      if (r >= n) return endInRepeat(at, r, n, last);
      n -= r;
    }
    for (;;) {
      if (at < end_) {
        Pair pair;
        while (wholePair(at, pair)) {
          if (pair.literals + pair.repeats >= n) {
            if (pair.literals >= n) return endInLiteral(at + 1, pair.literals, n);
            return endInRepeat(pair.next, pair.repeats, n - pair.literals, at[pair.literals]);
          }
          n -= pair.literals + pair.repeats;
          last = at[pair.literals];
          at = pair.next;
        }
      }
      // Any other pair, a stretch at a time.
      const std::size_t m = readCodeCount(at, end_);
      if (static_cast<std::size_t>(end_ - at) < m) failCheck(kPackedBytesDamaged);
      if (m >= n) return endInLiteral(at, m, n);
      at += m;
      n -= m;
      if (m != 0) last = at[-1];
      const std::size_t r = readCodeCount(at, end_);
      if (r != 0 && left_ + n == length_) failCheck(kPackedBytesDamaged);
      if (r >= n) return endInRepeat(at, r, n, last);
      n -= r;
    }
  }
  std::size_t remaining() const { return left_; }

 private:
  // Fills of up to this many bytes are stores of 32 bytes where the room allows.
  static constexpr std::size_t kShortFill = 128;

  // A pair of stretches at `at` (< end_) that the fast paths take whole: a
  // literal of 1 to 127 bytes and the repeat after it, its count one or two
  // bytes, with more code after them. Anything else, and the last few bytes
  // of the code, are read a stretch at a time.
  struct Pair {
    std::size_t literals, repeats;
    const std::uint8_t* next;  // the count after the pair
  };
  [[gnu::always_inline]] bool wholePair(const std::uint8_t* at, Pair& pair) const {
    const std::size_t m = at[0];
    // (m - 1 wraps for an empty literal, whose last byte is not at[m].)
    if (m - 1 >= 0x7F || m + 4 > static_cast<std::size_t>(end_ - at)) return false;
    const std::uint8_t* const count = at + m + 1;
    std::size_t r = count[0];
    pair.next = count + 1;
    if (r >= 0x80) {
      if (count[1] >= 0x80) return false;
      r = (r & 0x7F) | std::size_t{count[1]} << 7;
      pair.next = count + 2;
    }
    pair.literals = m;
    pair.repeats = r;
    return true;
  }

  // Reads the counts that start the next stretch that has bytes. A stretch
  // longer than what the code has still to produce is damage, and so is a
  // repeat before any byte.
  void enterNextStretch() {
    if (left_ == 0) failCheck(kPackedBytesDamaged);
    do {
      const std::size_t n = readCodeCount(at_, end_);
      if (n > left_) failCheck(kPackedBytesDamaged);
      if (literal_) {
        if (n != 0 && left_ == length_) failCheck(kPackedBytesDamaged);
      } else if (static_cast<std::size_t>(end_ - at_) < n) {
        failCheck(kPackedBytesDamaged);
      }
      literal_ = !literal_;
      stretch_ = n;
    } while (stretch_ == 0);
  }
  // copyTo across stretches: n + left_ bytes are still to produce at a
  // stretch's start, none of them produced yet when that is the whole length.
  // Whole pairs are copied as skip passes them, in wide copies and fills
  // where the room allows; the pair the n end in, and any other, a stretch
  // at a time. Inline, as skip: the search that calls them keeps the
  // source's state at hand between records (W3s 14 M instructions fewer).
  [[gnu::always_inline]] void copyAcross(std::uint8_t* to, std::size_t n, const std::uint8_t* roomEnd) {
    if (n > left_) failCheck(kPackedBytesDamaged);
    if (n == 0) return;
    left_ -= n;
    // What is left of the stretch under way, all of it.
    const std::size_t k = stretch_;
    if (literal_) {
      copyLiteral(to, at_, k, roomEnd);
      at_ += k;
      if (k != 0) last_ = at_[-1];
    } else {
      fill(to, last_, k, roomEnd);
    }
    to += k;
    n -= k;
    stretch_ = 0;
    const std::uint8_t* at = at_;
    std::uint8_t last = last_;
    bool repeatNext = literal_;
    for (;;) {
      if (!repeatNext) {
        Pair pair;
        while (at < end_ && wholePair(at, pair) && pair.literals + pair.repeats < n) {
          copyLiteral(to, at + 1, pair.literals, roomEnd);
          last = at[pair.literals];
          fill(to + pair.literals, last, pair.repeats, roomEnd);
          to += pair.literals + pair.repeats;
          n -= pair.literals + pair.repeats;
          at = pair.next;
        }
        const std::size_t m = readCodeCount(at, end_);
        if (static_cast<std::size_t>(end_ - at) < m) failCheck(kPackedBytesDamaged);
        if (m >= n) {
          copyLiteral(to, at, n, roomEnd);
          return endInLiteral(at, m, n);
        }
        copyLiteral(to, at, m, roomEnd);
        at += m;
        to += m;
        n -= m;
        if (m != 0) last = at[-1];
      }
      repeatNext = false;
      const std::size_t r = readCodeCount(at, end_);
      if (r != 0 && left_ + n == length_) failCheck(kPackedBytesDamaged);
      if (r >= n) {
        fill(to, last, n, roomEnd);
        return endInRepeat(at, r, n, last);
      }
      fill(to, last, r, roomEnd);
      to += r;
      n -= r;
    }
  }
  // Writes k literal bytes from `from` at `to`, 16 or 32 wide when the room
  // and the code allow.
  [[gnu::always_inline]] void copyLiteral(std::uint8_t* to, const std::uint8_t* from, std::size_t k,
                                          const std::uint8_t* roomEnd) const {
    constexpr std::size_t kTwice = 2 * kWideCopy;
    const std::ptrdiff_t room = std::min(roomEnd - to, end_ - from);
    if (k <= kWideCopy && room >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::memcpy(to, from, kWideCopy);
    } else if (k <= kTwice && room >= static_cast<std::ptrdiff_t>(kTwice)) {
      std::memcpy(to, from, kTwice);
    } else {
      std::memcpy(to, from, k);
    }
  }
  // Writes k copies of b at `to`, 32 at a time when the room allows.
  [[gnu::always_inline]] static void fill(std::uint8_t* to, std::uint8_t b, std::size_t k, const std::uint8_t* roomEnd) {
    constexpr std::size_t kStep = 2 * kWideCopy;
    if (k <= kShortFill && roomEnd - to >= static_cast<std::ptrdiff_t>(kShortFill)) {
      std::uint8_t copies[kStep];
      std::memset(copies, b, kStep);
      for (std::size_t i = 0; i < k; i += kStep) std::memcpy(to + i, copies, kStep);
    } else {
      std::memset(to, b, k);
    }
  }
  // Ends a read n bytes into a literal stretch of m (>= n) whose bytes start at `at`.
  void endInLiteral(const std::uint8_t* at, std::size_t m, std::size_t n) {
    if (m > left_ + n) failCheck(kPackedBytesDamaged);
    at_ = at + n;
    last_ = at_[-1];
    stretch_ = m - n;
    literal_ = true;
  }
  // Ends a read n bytes into a repeat stretch of m (>= n) of `last`, whose count ends at `at`.
  void endInRepeat(const std::uint8_t* at, std::size_t m, std::size_t n, std::uint8_t last) {
    if (m > left_ + n) failCheck(kPackedBytesDamaged);
    at_ = at;
    last_ = last;
    stretch_ = m - n;
    literal_ = false;
  }

  const std::uint8_t* at_;  // in a literal, its next byte; else the next count
  const std::uint8_t* end_;
  std::size_t length_;
  std::size_t left_;         // bytes not yet handed out
  std::size_t stretch_ = 0;  // what is left of the stretch under way
  bool literal_ = false;     // whether that stretch is a literal (else a repeat, or none yet)
  std::uint8_t last_ = 0;
};

}  // namespace zdb
