// Frames lately read from one file, kept so that reading one again while the
// file stands unchanged costs no system call. The page cache keeps few pages
// (its eviction rule lets a page go soon after its use, and the pages a
// user's look-ups return to are many more); the frames stay here within a
// byte budget, the one read longest ago dropped first. Any write to the file
// and everything that empties the page cache (another program's change, a
// reload of the header, close) empties this as well, so a frame kept is the
// frame on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "zdb/record.h"

namespace zdb {

class FrameCache {
 public:
  // About what the embedded databases a user might pick instead keep by default.
  static constexpr std::size_t kBudget = 2u << 20;

  // The frame kept for `offset`, if it has `length` bytes; it becomes the one
  // read last. Valid until the cache next changes.
  std::optional<ByteView> find(std::uint64_t offset, std::size_t length);

  // Room for the `length`-byte frame about to be read at `offset`, kept as
  // that frame once keep() is called; destroyed before, it is forgotten (a
  // read that fails keeps nothing).
  class Filling {
   public:
    Filling(FrameCache& cache, std::uint64_t offset, std::span<std::uint8_t> bytes)
        : cache_(cache), offset_(offset), bytes_(bytes) {}
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
    ~Filling() {
      if (!kept_) cache_.forget(offset_);
    }
    std::span<std::uint8_t> bytes() const { return bytes_; }
    void keep() { kept_ = true; }

   private:
    FrameCache& cache_;
    std::uint64_t offset_;
    std::span<std::uint8_t> bytes_;
    bool kept_ = false;
  };
  Filling fill(std::uint64_t offset, std::size_t length);

  void clear();
  std::size_t heldBytes() const { return heldBytes_; }

 private:
  struct Frame {
    std::uint64_t offset;
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length;
    std::size_t capacity;
  };
  void forget(std::uint64_t offset);
  // Drops frames read longest ago until `length` more bytes fit the budget;
  // the storage of the last one dropped, if large enough, is handed back.
  std::unique_ptr<std::uint8_t[]> makeRoom(std::size_t length, std::size_t& capacity);

  std::list<Frame> frames_;  // head: read longest ago
  std::unordered_map<std::uint64_t, std::list<Frame>::iterator> byOffset_;
  std::size_t heldBytes_ = 0;  // the storage of the frames kept
};

}  // namespace zdb
