#include "zdb/page_records.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "zdb/internal_error.h"

namespace zdb {

PageRecords::PageRecords(const PageRecords& other) : slots_(other.slots_), unchanged_(other.unchanged_) {
  reserve(0, other.liveBytes_);
  for (Slot& s : slots_) {
    s.offset = appendBytes(ByteView(other.keyAt(s), s.totalLength));
  }
}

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

std::size_t PageRecords::firstAtOrAbove(ByteView key) const {
  std::size_t low = 0, high = slots_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Slot& s = slots_[mid];
    if (compareKeys(key, ByteView(keyAt(s), s.keyLength)) <= 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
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
  changedAt(at, 2);
}

void PageRecords::replace(std::size_t at, ByteView bytes, std::uint16_t keyLength) {
  checkRecordLength(bytes);
  changedAt(at, 2);
  Slot& s = slots_[at];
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
  upper.reserve(slots_.size() - at, upperBytes);
  for (std::size_t i = at; i < slots_.size(); ++i) {
    const RecordView r = (*this)[i];
    upper.append(r.bytes, r.keyLength);
  }
  slots_.resize(at);
  changedAt(at, 0);
  liveBytes_ -= upperBytes;
  compact();
  return upper;
}

void PageRecords::compactIfWasteful() {
  if (used_ - liveBytes_ > liveBytes_) compact();
}

void PageRecords::compact() {
  PageRecords live;
  live.unchanged_ = unchanged_;
  live.slots_ = std::move(slots_);
  live.slots_.shrink_to_fit();
  live.reserve(0, liveBytes_);
  for (Slot& s : live.slots_) s.offset = live.appendBytes(ByteView(keyAt(s), s.totalLength));
  *this = std::move(live);
}

}  // namespace zdb
