#include "zdb/frame_cache.h"

namespace zdb {

std::optional<ByteView> FrameCache::find(std::uint64_t offset, std::size_t length) {
  const auto it = byOffset_.find(offset);
  if (it == byOffset_.end() || it->second->length != length) return std::nullopt;
  frames_.splice(frames_.end(), frames_, it->second);
  return ByteView(it->second->bytes.get(), length);
}

std::unique_ptr<std::uint8_t[]> FrameCache::makeRoom(std::size_t length, std::size_t& capacity) {
  std::unique_ptr<std::uint8_t[]> reusable;
  capacity = 0;
  while (!frames_.empty() && heldBytes_ + length > kBudget) {
    Frame& oldest = frames_.front();
    heldBytes_ -= oldest.capacity;
    if (oldest.capacity >= length) {
      reusable = std::move(oldest.bytes);
      capacity = oldest.capacity;
    }
    byOffset_.erase(oldest.offset);
    frames_.pop_front();
  }
  return reusable;
}

FrameCache::Filling FrameCache::fill(std::uint64_t offset, std::size_t length) {
  forget(offset);
  std::size_t capacity = 0;
  std::unique_ptr<std::uint8_t[]> bytes = makeRoom(length, capacity);
  if (!bytes) {
    bytes = std::make_unique_for_overwrite<std::uint8_t[]>(length);
    capacity = length;
  }
  std::uint8_t* data = bytes.get();
  frames_.push_back(Frame{offset, std::move(bytes), length, capacity});
  byOffset_.emplace(offset, std::prev(frames_.end()));
  heldBytes_ += capacity;
  return Filling(*this, offset, std::span<std::uint8_t>(data, length));
}

void FrameCache::forget(std::uint64_t offset) {
  const auto it = byOffset_.find(offset);
  if (it == byOffset_.end()) return;
  heldBytes_ -= it->second->capacity;
  frames_.erase(it->second);
  byOffset_.erase(it);
}

void FrameCache::clear() {
  frames_.clear();
  byOffset_.clear();
  heldBytes_ = 0;
}

}  // namespace zdb
