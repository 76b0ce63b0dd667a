#include "zdb/frame_cache.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zdb/page_codec.h"

namespace zdb {

std::optional<ByteView> FrameCache::find(std::uint64_t offset, std::size_t length) {
  const auto it = live_.find(offset);
  if (it == live_.end() || it->second.length != length) return std::nullopt;
  const std::size_t at = it->second.at;
  if (inNewerHalf(at)) return ByteView(ring_.get() + at, length);
  // Its new room may overlap its old one.
  thread_local std::array<std::uint8_t, kMaxFrameLength> moving;
  std::memcpy(moving.data(), ring_.get() + at, length);
  forget(offset);
  const std::span<std::uint8_t> moved = place(offset, length);
  std::memcpy(moved.data(), moving.data(), length);
  return moved;
}

FrameCache::Filling FrameCache::fill(std::uint64_t offset, std::size_t length) {
  forgetRange(offset, length);
  return Filling(*this, offset, place(offset, length));
}

bool FrameCache::inNewerHalf(std::size_t at) const {
  // How many more bytes the ring takes before the frame at `at` is written over.
  const std::size_t ahead = (at + kBudget - head_) % kBudget;
  return ahead >= kBudget / 2;
}

void FrameCache::keep(std::uint64_t offset, ByteView frame) {
  // A frame written again where it is kept, lately, takes its old room.
  if (const auto it = live_.find(offset); it != live_.end() && it->second.length == frame.size() && inNewerHalf(it->second.at)) {
    std::memcpy(ring_.get() + it->second.at, frame.data(), frame.size());
    return;
  }
  forgetRange(offset, frame.size());
  std::memcpy(place(offset, frame.size()).data(), frame.data(), frame.size());
}

void FrameCache::copyKept(std::uint64_t offset, std::span<std::uint8_t> bytes, std::vector<Stretch>& missing) const {
  const std::uint64_t end = offset + bytes.size();
  std::uint64_t copied = offset;  // every byte below is copied or missing
  for (auto it = firstOverlapping(offset); it != live_.end() && it->first < end; ++it) {
    const std::uint64_t frameEnd = std::min<std::uint64_t>(end, it->first + it->second.length);
    if (it->first > copied) missing.push_back({copied, static_cast<std::size_t>(it->first - copied)});
    const std::uint64_t from = std::max(copied, it->first);
    std::memcpy(bytes.data() + (from - offset), ring_.get() + it->second.at + (from - it->first), frameEnd - from);
    copied = frameEnd;
  }
  if (copied < end) missing.push_back({copied, static_cast<std::size_t>(end - copied)});
}

std::span<std::uint8_t> FrameCache::place(std::uint64_t offset, std::size_t length) {
  if (!ring_) ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBudget);
  if (head_ + length > kBudget) {
    // The frames past the head are the oldest; the ring starts over below them.
    while (!placements_.empty() && placements_.front().at >= head_) dropOldest();
    head_ = 0;
  }
  // Frames behind the head were placed after it last passed: they stay.
  while (!placements_.empty() && placements_.front().at >= head_ && placements_.front().at < head_ + length) {
    dropOldest();
  }
  const Placed placed{offset, head_, length};
  placements_.push_back(placed);
  live_[offset] = placed;
  heldBytes_ += length;
  head_ += length;
  return std::span<std::uint8_t>(ring_.get() + placed.at, length);
}

void FrameCache::dropOldest() {
  const Placed oldest = placements_.front();
  placements_.pop_front();
  const auto it = live_.find(oldest.offset);
  if (it != live_.end() && it->second.at == oldest.at) {
    heldBytes_ -= oldest.length;
    live_.erase(it);
  }
}

void FrameCache::forget(std::uint64_t offset) {
  const auto it = live_.find(offset);
  if (it == live_.end()) return;
  heldBytes_ -= it->second.length;
  live_.erase(it);
}

std::map<std::uint64_t, FrameCache::Placed>::const_iterator FrameCache::firstOverlapping(std::uint64_t offset) const {
  // Kept frames do not overlap: only the one that starts last below offset may reach it.
  auto it = live_.lower_bound(offset);
  if (it != live_.begin() && std::prev(it)->first + std::prev(it)->second.length > offset) --it;
  return it;
}

void FrameCache::forgetRange(std::uint64_t offset, std::size_t length) {
  for (auto it = firstOverlapping(offset); it != live_.end() && it->first < offset + length;) {
    heldBytes_ -= it->second.length;
    it = live_.erase(it);
  }
}

void FrameCache::clear() {
  placements_.clear();
  live_.clear();
  heldBytes_ = 0;
  head_ = 0;
}

}  // namespace zdb
