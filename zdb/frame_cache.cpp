#include "zdb/frame_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zdb {

std::optional<ByteView> FrameCache::find(std::uint64_t offset, std::size_t length) {
  const auto it = lowerBound(offset);
  if (it == live_.end() || it->first != offset) {
    // The fill or keep that follows a miss takes up the search from here.
    lastMiss_ = {offset, it};
    return std::nullopt;
  }
  if (it->second.length != length) return std::nullopt;
  const std::size_t at = it->second.at;
  if (inNewerHalf(at)) return ByteView(ring_.get() + at, length);
  // Forgetting and making room write no bytes: the frame is still where it
  // was, and its new room may overlap that.
  const std::span<std::uint8_t> moved = replace(offset, length, it);
  std::memmove(moved.data(), ring_.get() + at, length);
  return moved;
}

FrameCache::Filling FrameCache::fill(std::uint64_t offset, std::size_t length) {
  return Filling(*this, offset, replace(offset, length, lowerBound(offset)));
}

bool FrameCache::inNewerHalf(std::size_t at) const {
  // How many more bytes the ring takes before the frame at `at` is written over.
  const std::size_t ahead = (at + kBudget - head_) % kBudget;
  return ahead >= kBudget / 2;
}

void FrameCache::keep(std::uint64_t offset, ByteView frame) {
  const auto it = lowerBound(offset);
  // A frame written again where it is kept, lately, takes its old room.
  if (it != live_.end() && it->first == offset && it->second.length == frame.size() && inNewerHalf(it->second.at)) {
    std::memcpy(ring_.get() + it->second.at, frame.data(), frame.size());
    return;
  }
  std::memcpy(replace(offset, frame.size(), it).data(), frame.data(), frame.size());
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

std::span<std::uint8_t> FrameCache::replace(std::uint64_t offset, std::size_t length, LiveFrames::iterator lowerBound) {
  // Forgetting the frames the new one overlaps and those its room writes over
  // forgets the same frames in either order; this one keeps the search's place.
  LiveFrames::iterator after = forgetOverlapping(offset, length, lowerBound);
  makeRoom(length, after);
  return place(offset, length, after);
}

void FrameCache::makeRoom(std::size_t length, LiveFrames::iterator& after) {
  if (!ring_) ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBudget);
  if (head_ + length > kBudget) {
    // The frames past the head are the oldest; the ring starts over below them.
    while (!placements_.empty() && placements_.front().at >= head_) dropOldest(after);
    head_ = 0;
  }
  // Frames behind the head were placed after it last passed: they stay.
  while (!placements_.empty() && placements_.front().at >= head_ && placements_.front().at < head_ + length) {
    dropOldest(after);
  }
}

std::span<std::uint8_t> FrameCache::place(std::uint64_t offset, std::size_t length, LiveFrames::const_iterator after) {
  const Live live{head_, length, firstPlacement_ + placements_.size()};
  const LiveFrames::iterator it = live_.emplace_hint(after, offset, live);
  placements_.pushBack({static_cast<std::uint32_t>(head_), static_cast<std::uint32_t>(length), it});
  lastMiss_.reset();
  heldBytes_ += length;
  head_ += length;
  return std::span<std::uint8_t>(ring_.get() + live.at, length);
}

void FrameCache::dropOldest(LiveFrames::iterator& after) {
  const Placement oldest = placements_.front();
  placements_.popFront();
  ++firstPlacement_;
  if (oldest.live == live_.end()) return;
  heldBytes_ -= oldest.length;
  lastMiss_.reset();
  if (oldest.live == after) ++after;
  live_.erase(oldest.live);
}

FrameCache::LiveFrames::iterator FrameCache::erase(LiveFrames::iterator frame) {
  heldBytes_ -= frame->second.length;
  lastMiss_.reset();
  placements_[frame->second.placement - firstPlacement_].live = live_.end();
  return live_.erase(frame);
}

void FrameCache::forget(std::uint64_t offset) {
  const auto it = lowerBound(offset);
  if (it != live_.end() && it->first == offset) erase(it);
}

FrameCache::LiveFrames::iterator FrameCache::lowerBound(std::uint64_t offset) {
  if (lastMiss_ && lastMiss_->offset == offset) return lastMiss_->lowerBound;
  return live_.lower_bound(offset);
}

FrameCache::LiveFrames::const_iterator FrameCache::firstOverlapping(std::uint64_t offset) const {
  return firstOverlapping(live_, offset, live_.lower_bound(offset));
}

FrameCache::LiveFrames::iterator FrameCache::forgetOverlapping(std::uint64_t offset, std::size_t length,
                                                               LiveFrames::iterator lowerBound) {
  auto it = firstOverlapping(live_, offset, lowerBound);
  while (it != live_.end() && it->first < offset + length) it = erase(it);
  return it;
}

void FrameCache::forgetRange(std::uint64_t offset, std::size_t length) {
  forgetOverlapping(offset, length, lowerBound(offset));
}

FrameCache::NodePool::~NodePool() {
  while (free_) ::operator delete(std::exchange(free_, free_->next));
}

void* FrameCache::NodePool::take(std::size_t size) {
  if (!free_) return ::operator new(size);
  --freeCount_;
  return std::exchange(free_, free_->next);
}

void FrameCache::NodePool::give(void* node) noexcept {
  if (freeCount_ == kKept) {
    ::operator delete(node);
    return;
  }
  ++freeCount_;
  free_ = new (node) FreeNode{free_};
}

void FrameCache::Placements::grow() {
  std::vector<Placement> grown(std::max<std::size_t>(64, 2 * slots_.size()));
  for (std::size_t i = 0; i < count_; ++i) grown[i] = (*this)[i];
  slots_ = std::move(grown);
  first_ = 0;
}

void FrameCache::clear() {
  placements_.clear();
  firstPlacement_ = 0;
  lastMiss_.reset();
  live_.clear();
  heldBytes_ = 0;
  head_ = 0;
}

}  // namespace zdb
