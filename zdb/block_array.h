// An array that grows a fixed block at a time, for the tables that grow with
// the changed pages of a long transaction: unlike a vector doubling its
// storage it never holds its contents twice while it grows, nor room for
// half as much again as it holds, and what it holds never moves.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zdb {

template <typename T, std::size_t kBlockLength>
class BlockArray {
  static_assert((kBlockLength & (kBlockLength - 1)) == 0, "blocks of a power of two");

 public:
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i / kBlockLength][i % kBlockLength]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlockLength][i % kBlockLength]; }
  void push_back(const T& value) {
    if (size_ == blocks_.size() * kBlockLength) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockLength));
    (*this)[size_++] = value;
  }
  // At least `size` long, the elements added left as they are made.
  void extendTo(std::size_t size) {
    while (blocks_.size() * kBlockLength < size) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockLength));
    if (size_ < size) size_ = size;
  }
  // Empties it, keeping the first block for what comes next.
  void clear() {
    if (blocks_.size() > 1) blocks_.resize(1);
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace zdb
