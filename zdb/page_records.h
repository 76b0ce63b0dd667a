// PageRecords: the ordered records of one page, held in one byte buffer with
// a small slot per record (offset, key length, total length). A page loaded
// from disk costs a few allocations instead of one per record, and keys are
// searched where they lie.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#include "zdb/record.h"

namespace zdb {

// A record as it lies in a page; valid until the page's records change.
struct RecordView {
  ByteView bytes;  // key, then data
  std::uint16_t keyLength = 0;

  std::size_t totalLength() const { return bytes.size(); }
  ByteView key() const { return bytes.first(keyLength); }
  ByteView data() const { return bytes.subspan(keyLength); }
  ZdbRecord toRecord() const { return ZdbRecord{Bytes(bytes.begin(), bytes.end()), keyLength}; }
};

class PageRecords {
 public:
  PageRecords() = default;
  PageRecords(const PageRecords& other);
  PageRecords(PageRecords&& other) noexcept;
  PageRecords& operator=(PageRecords other) noexcept;

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  RecordView operator[](std::size_t i) const {
    const Slot& s = slots_[i];
    return RecordView{ByteView(bytes_.get() + s.offset, s.totalLength), s.keyLength};
  }
  // The data of record i, to be changed where it lies (its length stays).
  std::span<std::uint8_t> dataOf(std::size_t i) {
    changedAt(i, 2);
    const Slot& s = slots_[i];
    return std::span<std::uint8_t>(bytes_.get() + s.offset + s.keyLength, s.totalLength - s.keyLength);
  }
  RecordView front() const { return (*this)[0]; }
  RecordView back() const { return (*this)[size() - 1]; }
  // The sum of the records' total lengths.
  std::size_t totalLength() const { return liveBytes_; }

  // Index of the first record whose key is above key (compareKeys(record, key) > 0).
  std::size_t firstAbove(ByteView key) const;
  // Index of the first record whose key is at or above key (compareKeys(key, record) <= 0).
  std::size_t firstAtOrAbove(ByteView key) const;
  // The same, searched outward from index `near` first: a few comparisons
  // when the answer lies close to it (the records of a row go next to those
  // written before them), about twice a plain search's when it lies far.
  std::size_t firstAtOrAboveNear(ByteView key, std::size_t near) const;

  void reserve(std::size_t count, std::size_t bytes);
  // insert and replace refuse a record of 15094 bytes or more (internal error
  // 809); the bytes they are given must not lie in this set.
  void insert(std::size_t at, ByteView bytes, std::uint16_t keyLength);
  void append(ByteView bytes, std::uint16_t keyLength) { insert(size(), bytes, keyLength); }
  // Room past the last record that keeps appendSharing's copies of shared
  // prefixes (at most 63 bytes) wide.
  static constexpr std::size_t kAppendRoom = 64;
  // Appends a record of `total` bytes whose first `shared` repeat those of
  // the last record (shared <= its length) and returns where its other bytes
  // go. Inline: decoding a page calls it for every record.
  [[gnu::always_inline]] std::uint8_t* appendSharing(std::size_t shared, std::size_t total, std::uint16_t keyLength) {
    const std::uint32_t offset = grow(total);
    // After growing: the shared bytes are copied from where they now lie.
    std::uint8_t* to = bytes_.get() + offset;
    if (shared != 0) {
      const std::uint8_t* previous = bytes_.get() + slots_.back().offset;
      // Sixteen bytes at a time when there is room. The previous record may
      // end inside a piece: the bytes it then carries past `shared` are
      // overwritten by the record's own, so only the overlap must be allowed.
      if (roomEnd() - to >= static_cast<std::ptrdiff_t>(kAppendRoom)) {
        for (std::size_t i = 0; i < shared; i += 16) std::memmove(to + i, previous + i, 16);
      } else {
        std::memcpy(to, previous, shared);
      }
    }
    liveBytes_ += total;
    slots_.push_back(Slot{offset, keyLength, static_cast<std::uint16_t>(total)});
    return to + shared;
  }
  // The end of the buffer's room: bytes between the last record and here are
  // free to be written (and overwritten by the next records appended).
  const std::uint8_t* roomEnd() const { return bytes_.get() + capacity_; }
  void replace(std::size_t at, ByteView bytes, std::uint16_t keyLength);
  void erase(std::size_t at);
  void clear();
  // Drops every record but keeps the buffers, to be filled again.
  void clearKeepingStorage() {
    slots_.clear();
    used_ = liveBytes_ = 0;
    unchanged_ = {};
  }
  // How many records, from the first and from the last, pack as they did at
  // the last markEncoded(): a frame made then still holds their bytes (a
  // record packs against the one before it: one changed changes how the
  // next packs too).
  std::size_t unchangedSinceEncoded() const { return std::min(unchanged_.first, slots_.size()); }
  std::size_t unchangedAtEndSinceEncoded() const { return std::min(unchanged_.last, slots_.size()); }
  void markEncoded() { unchanged_ = {slots_.size(), slots_.size()}; }
  std::size_t byteCapacity() const { return capacity_; }
  std::size_t slotCapacity() const { return slots_.capacity(); }
  // Moves the records from `at` on into a new set: the upper half of a split.
  PageRecords splitOff(std::size_t at);

 private:
  struct Slot {
    std::uint32_t offset;
    std::uint16_t keyLength;
    std::uint16_t totalLength;
  };

  const std::uint8_t* keyAt(const Slot& s) const { return bytes_.get() + s.offset; }
  bool keyAtOrBelow(ByteView key, std::size_t i) const {
    const Slot& s = slots_[i];
    return compareKeys(key, ByteView(keyAt(s), s.keyLength)) <= 0;
  }
  // The first index in [low, high) whose record is at or above key, the one
  // at high being so (or high the end).
  std::size_t firstAtOrAboveWithin(ByteView key, std::size_t low, std::size_t high) const;
  // The records from `at` on changed or moved, those from at + reach on
  // (as they stand now) only moved.
  void changedAt(std::size_t at, std::size_t reach) {
    unchanged_.first = std::min(unchanged_.first, at);
    unchanged_.last = std::min(unchanged_.last, slots_.size() > at + reach ? slots_.size() - at - reach : 0);
  }
  // Makes room for n more bytes at the end of the buffer; returns their offset.
  std::uint32_t grow(std::size_t n) {
    // Half again as much: a changed page stays in memory until it is written.
    if (used_ + n > capacity_) reserve(0, std::max(used_ + n, capacity_ + capacity_ / 2));
    const auto offset = static_cast<std::uint32_t>(used_);
    used_ += n;
    return offset;
  }
  std::uint32_t appendBytes(ByteView bytes);
  // Removed and replaced records leave their bytes behind; once they outweigh
  // the live ones the buffer is rewritten, so memory stays near the live size.
  void compactIfWasteful();
  void compact();
  // Fills an empty buffer with the bytes of the records the slots name in
  // `from` (`total` of them), one after another in slot order, and points
  // the slots there.
  void takeBytesOfSlots(const std::uint8_t* from, std::size_t total);

  // Not a vector: bytes about to be overwritten are not zeroed first.
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t used_ = 0, capacity_ = 0;
  std::vector<Slot> slots_;  // in key order
  std::size_t liveBytes_ = 0;  // used_ less the bytes of removed records
  struct Unchanged {
    std::size_t first = 0, last = 0;
  } unchanged_;  // see unchangedSinceEncoded
};

}  // namespace zdb
