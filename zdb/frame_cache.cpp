#include "zdb/frame_cache.h"

#include <algorithm>
#include <cstring>

namespace zdb {

std::optional<ByteView> FrameCache::find(std::uint64_t offset, std::size_t length) {
  const auto it = live_.find(offset);
  if (it == live_.end() || it->second.length != length) return std::nullopt;
  const std::size_t at = it->second.at;
  if (inNewerHalf(at)) return ByteView(ring_.get() + at, length);
  // Making room writes no bytes: the frame is still where it was, and its
  // new room may overlap that.
  makeRoom(length);
  const auto after = forgetOverlapping(offset, length);
  const std::span<std::uint8_t> moved = place(offset, length, after);
  std::memmove(moved.data(), ring_.get() + at, length);
  return moved;
}

FrameCache::Filling FrameCache::fill(std::uint64_t offset, std::size_t length) {
  // The room first: what it writes over may be what the frame would overlap.
  makeRoom(length);
  const auto after = forgetOverlapping(offset, length);
  return Filling(*this, offset, place(offset, length, after));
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
  makeRoom(frame.size());
  const auto after = forgetOverlapping(offset, frame.size());
  std::memcpy(place(offset, frame.size(), after).data(), frame.data(), frame.size());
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

void FrameCache::makeRoom(std::size_t length) {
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
}

std::span<std::uint8_t> FrameCache::place(std::uint64_t offset, std::size_t length, LiveFrames::const_iterator after) {
  const Live live{head_, length, firstPlacement_ + placements_.size()};
  LiveFrames::iterator it;
  if (spare_) {
    spare_.key() = offset;
    spare_.mapped() = live;
    it = live_.insert(after, std::move(spare_));
  } else {
    it = live_.emplace_hint(after, offset, live);
  }
  placements_.push_back({head_, length, it});
  heldBytes_ += length;
  head_ += length;
  return std::span<std::uint8_t>(ring_.get() + live.at, length);
}

void FrameCache::dropOldest() {
  const Placement oldest = placements_.front();
  placements_.pop_front();
  ++firstPlacement_;
  if (!oldest.live) return;
  heldBytes_ -= oldest.length;
  if (spare_) {
    live_.erase(*oldest.live);
  } else {
    spare_ = live_.extract(*oldest.live);
  }
}

FrameCache::LiveFrames::iterator FrameCache::erase(LiveFrames::iterator frame) {
  heldBytes_ -= frame->second.length;
  placements_[frame->second.placement - firstPlacement_].live.reset();
  return live_.erase(frame);
}

void FrameCache::forget(std::uint64_t offset) {
  const auto it = live_.find(offset);
  if (it != live_.end()) erase(it);
}

FrameCache::LiveFrames::iterator FrameCache::firstOverlapping(std::uint64_t offset) {
  // Kept frames do not overlap: only the one that starts last below offset may reach it.
  auto it = live_.lower_bound(offset);
  if (it != live_.begin() && std::prev(it)->first + std::prev(it)->second.length > offset) --it;
  return it;
}

FrameCache::LiveFrames::const_iterator FrameCache::firstOverlapping(std::uint64_t offset) const {
  return const_cast<FrameCache*>(this)->firstOverlapping(offset);
}

FrameCache::LiveFrames::iterator FrameCache::forgetOverlapping(std::uint64_t offset, std::size_t length) {
  auto it = firstOverlapping(offset);
  while (it != live_.end() && it->first < offset + length) it = erase(it);
  return it;
}

void FrameCache::forgetRange(std::uint64_t offset, std::size_t length) { forgetOverlapping(offset, length); }

void FrameCache::clear() {
  placements_.clear();
  firstPlacement_ = 0;
  live_.clear();
  heldBytes_ = 0;
  head_ = 0;
}

}  // namespace zdb
