/*
 * Keeps the slots in key order while the record bytes lie in the buffer in whatever order they
 * were written. An insert puts its bytes at the buffer's end and its slot at the index the caller
 * names, so the binary searches hold only if callers pass the index that keeps the order. Erasing
 * or replacing can leave dead bytes behind. Copying, splitting and compacting share one routine
 * that gathers the live bytes into a fresh buffer and repoints the slots.
 */
#include "zdb/page_records.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zdb/internal_error.h"

namespace zdb {

PageRecords::PageRecords(const PageRecords& other) : slots_(other.slots_), unchanged_(other.unchanged_) {
  takeBytesOfSlots(other.bytes_.get(), other.liveBytes_);
}

// The counts are zeroed along with the moved buffer, so the source is left a valid empty set
// rather than one claiming room it no longer has.
PageRecords::PageRecords(PageRecords&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      slots_(std::move(other.slots_)),
      liveBytes_(std::exchange(other.liveBytes_, 0)),
      unchanged_(std::exchange(other.unchanged_, {})) {
  other.slots_.clear();
}

PageRecords& PageRecords::operator=(PageRecords other) noexcept {
  std::swap(bytes_, other.bytes_);
  std::swap(used_, other.used_);
  std::swap(capacity_, other.capacity_);
  std::swap(slots_, other.slots_);
  std::swap(liveBytes_, other.liveBytes_);
  std::swap(unchanged_, other.unchanged_);
  return *this;
}

// Equal keys send the search right: for keys 10, 20, 20, 30 and key 20 this gives 3, where
// firstAtOrAbove gives 1.
std::size_t PageRecords::firstAbove(ByteView key) const {
  std::size_t low = 0, high = slots_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Slot& s = slots_[mid];
    if (compareKeys(ByteView(keyAt(s), s.keyLength), key) > 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

std::size_t PageRecords::firstAtOrAbove(ByteView key) const { return firstAtOrAboveWithin(key, 0, slots_.size()); }

std::size_t PageRecords::firstAtOrAboveWithin(ByteView key, std::size_t low, std::size_t high) const {
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (keyAtOrBelow(key, mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

std::size_t PageRecords::firstAtOrAboveNear(ByteView key, std::size_t near) const {
  const std::size_t n = slots_.size();
  if (n == 0) return 0;
  near = std::min(near, n - 1);
  // Steps of 1, 2, 4, ... away from `near` until they pass the answer, then
  // a plain search between the last two.
  std::size_t step = 1;
  if (keyAtOrBelow(key, near)) {
    std::size_t high = near;
    for (;; step *= 2) {
      // Stepping further would take the unsigned index below zero.
      if (high < step) return firstAtOrAboveWithin(key, 0, high);
      const std::size_t probe = high - step;
      if (!keyAtOrBelow(key, probe)) return firstAtOrAboveWithin(key, probe + 1, high);
      high = probe;
    }
  }
  // With near 10 and the answer at 15 of 100, the probes are 11, 13 and 17, and the search is left
  // with 14 to 17.
  for (std::size_t below = near;; step *= 2) {
    const std::size_t probe = below + step;
    if (probe >= n) return firstAtOrAboveWithin(key, below + 1, n);
    if (keyAtOrBelow(key, probe)) return firstAtOrAboveWithin(key, below + 1, probe);
    below = probe;
  }
}

void PageRecords::reserve(std::size_t count, std::size_t bytes) {
  slots_.reserve(count);
  if (bytes <= capacity_) return;
  auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  if (used_ != 0) std::memcpy(larger.get(), bytes_.get(), used_);
  bytes_ = std::move(larger);
  capacity_ = bytes;
}

namespace {

// A slot holds the length in 16 bits, so this must come before the narrowing casts in insert and
// replace.
void checkRecordLength(ByteView bytes) {
  if (bytes.size() > kMaxRecordLength) failCheck(809);
}

}  // namespace

std::uint32_t PageRecords::appendBytes(ByteView bytes) {
  const std::uint32_t offset = grow(bytes.size());
  if (!bytes.empty()) std::memcpy(bytes_.get() + offset, bytes.data(), bytes.size());
  liveBytes_ += bytes.size();
  return offset;
}

void PageRecords::insert(std::size_t at, ByteView bytes, std::uint16_t keyLength) {
  checkRecordLength(bytes);
  const Slot slot{appendBytes(bytes), keyLength, static_cast<std::uint16_t>(bytes.size())};
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(at), slot);
  // Called once the slot is in, as it counts from the new size. Inserting at 4 among 10 records
  // leaves at most 4 unchanged in front and 11 - 4 - 2 = 5 at the end.
  changedAt(at, 2);
}

void PageRecords::replace(std::size_t at, ByteView bytes, std::uint16_t keyLength) {
  checkRecordLength(bytes);
  changedAt(at, 2);
  Slot& s = slots_[at];
  // The old length comes off first; either branch then adds the new one, appendBytes doing so
  // itself.
  liveBytes_ -= s.totalLength;
  if (bytes.size() <= s.totalLength) {
    // Fits where the old record lay (the bytes may even be the same).
    if (!bytes.empty()) std::memmove(bytes_.get() + s.offset, bytes.data(), bytes.size());
    liveBytes_ += bytes.size();
  } else {
    s.offset = appendBytes(bytes);
  }
  s.keyLength = keyLength;
  s.totalLength = static_cast<std::uint16_t>(bytes.size());
  compactIfWasteful();
}

void PageRecords::erase(std::size_t at) {
  liveBytes_ -= slots_[at].totalLength;
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(at));
  changedAt(at, 1);
  compactIfWasteful();
}

void PageRecords::clear() { *this = PageRecords(); }

PageRecords PageRecords::splitOff(std::size_t at) {
  PageRecords upper;
  std::size_t upperBytes = 0;
  for (std::size_t i = at; i < slots_.size(); ++i) upperBytes += slots_[i].totalLength;
  upper.slots_.assign(slots_.begin() + static_cast<std::ptrdiff_t>(at), slots_.end());
  // Must precede compact(), which replaces the buffer these offsets still refer to.
  upper.takeBytesOfSlots(bytes_.get(), upperBytes);
  slots_.resize(at);
  changedAt(at, 0);
  // compact() sizes its new buffer by this count.
  liveBytes_ -= upperBytes;
  compact();
  return upper;
}

void PageRecords::compactIfWasteful() {
  // With 1000 bytes used, 500 live ones are left alone and 499 trigger the rewrite.
  if (used_ - liveBytes_ > liveBytes_) compact();
}

void PageRecords::compact() {
  PageRecords live;
  // Moving bytes does not alter how records pack, so the counts survive the assignment below.
  live.unchanged_ = unchanged_;
  live.slots_ = std::move(slots_);
  live.slots_.shrink_to_fit();
  live.takeBytesOfSlots(bytes_.get(), liveBytes_);
  *this = std::move(live);
}

void PageRecords::takeBytesOfSlots(const std::uint8_t* from, std::size_t total) {
  reserve(0, total);
  std::size_t written = 0;
  for (std::size_t i = 0; i < slots_.size();) {
    // The records that follow each other in `from` too (records appended
    // in key order do) go in one copy.
    const std::uint32_t start = slots_[i].offset;
    // Offsets 0, 10, 30 with lengths 10, 20, 5 form one run of 35 bytes.
    std::uint32_t end = start + slots_[i].totalLength;
    std::size_t next = i + 1;
    while (next < slots_.size() && slots_[next].offset == end) end += slots_[next++].totalLength;
    if (end != start) std::memcpy(bytes_.get() + written, from + start, end - start);
    for (; i < next; ++i) slots_[i].offset = static_cast<std::uint32_t>(written + (slots_[i].offset - start));
    written += end - start;
  }
  used_ = liveBytes_ = written;
}

}  // namespace zdb
