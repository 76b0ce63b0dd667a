// Frames lately read from one file, kept so that reading one again while the
// file stands unchanged costs no system call. The page cache keeps few pages
// (its eviction rule lets a page go soon after its use, and the pages a
// user's look-ups return to are many more); the frames stay here, in one
// ring of a fixed size that new frames write over from its oldest end. A
// frame found in the older half moves to the newer end, so that frames in use
// stay. A write to the file lets go the frames it overlaps, unless its
// writer keeps what it wrote (the frames a flush wrote home, which its next
// flushes move and write around), and everything that empties the page cache
// (another program's change, a reload of the header, close) empties this as
// well, so a frame kept is the frame on disk. A leaf read to be changed
// (decoded while the file has changes) is not kept: its copy would push out
// frames still in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <map>
#include <span>
#include <vector>

#include "zdb/record.h"

namespace zdb {

class FrameCache {
 public:
  FrameCache() = default;
  // The index takes its nodes from this object's pool.
  FrameCache(const FrameCache&) = delete;
  FrameCache& operator=(const FrameCache&) = delete;

  // About what the embedded databases a user might pick instead keep by default.
  static constexpr std::size_t kBudget = 2u << 20;

  // The frame kept for `offset`, if it has `length` bytes. Valid until the
  // cache next changes.
  std::optional<ByteView> find(std::uint64_t offset, std::size_t length);

  // Room for the `length`-byte frame about to be read at `offset`, kept as
  // that frame once keep() is called; destroyed before, it is forgotten (a
  // read that fails keeps nothing). The frame kept for `offset` before is
  // forgotten either way.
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
  // Keeps `frame`, just written at `offset`, in place of the frames it overlaps.
  void keep(std::uint64_t offset, ByteView frame);

  // Copies into `bytes` what the frames kept hold of the bytes.size() bytes
  // at `offset`, and appends to `missing`, in file order, the stretches they
  // do not hold.
  struct Stretch {
    std::uint64_t offset;
    std::size_t length;
  };
  void copyKept(std::uint64_t offset, std::span<std::uint8_t> bytes, std::vector<Stretch>& missing) const;

  // Forgets every frame that overlaps the `length` bytes at `offset`.
  void forgetRange(std::uint64_t offset, std::size_t length);
  void clear();
  std::size_t heldBytes() const { return heldBytes_; }

 private:
  // A kept frame, by its offset in the file.
  struct Live {
    std::size_t at;  // in the ring
    std::size_t length;
    std::uint64_t placement;  // its number among the placements made
  };
  // The index's nodes of frames forgotten, for the next frames kept: a frame
  // read mostly writes over one, and a flush's frames replace as many. It
  // serves one map, whose nodes are all of one size, and keeps a few hundred
  // (a write that lets many frames go gives the rest back to the heap).
  class NodePool {
   public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();
    void* take(std::size_t size);
    void give(void* node) noexcept;

   private:
    static constexpr std::size_t kKept = 256;
    struct FreeNode {
      FreeNode* next;
    };
    FreeNode* free_ = nullptr;
    std::size_t freeCount_ = 0;
  };
  template <typename T>
  struct PoolAllocator {
    using value_type = T;
    NodePool* pool;
    explicit PoolAllocator(NodePool* p) : pool(p) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : pool(other.pool) {}
    T* allocate(std::size_t n) {
      static_assert(sizeof(T) >= sizeof(void*));
      return n == 1 ? static_cast<T*>(pool->take(sizeof(T))) : std::allocator<T>().allocate(n);
    }
    void deallocate(T* node, std::size_t n) noexcept {
      if (n == 1) {
        pool->give(node);
      } else {
        std::allocator<T>().deallocate(node, n);
      }
    }
    bool operator==(const PoolAllocator& other) const { return pool == other.pool; }
  };
  using LiveFrames =
      std::map<std::uint64_t, Live, std::less<std::uint64_t>, PoolAllocator<std::pair<const std::uint64_t, Live>>>;
  // A placement in the ring, and the frame it holds while that is kept (the
  // index's end once it is not): 16 bytes, as there are thousands.
  struct Placement {
    std::uint32_t at;
    std::uint32_t length;
    LiveFrames::iterator live;
  };
  // The placements in the order made, oldest first, in a ring of slots that
  // doubles when full, so that making and dropping them allocates nothing.
  class Placements {
   public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    Placement& front() { return slots_[first_]; }
    Placement& operator[](std::size_t i) { return slots_[(first_ + i) & (slots_.size() - 1)]; }
    void popFront() {
      first_ = (first_ + 1) & (slots_.size() - 1);
      --count_;
    }
    void pushBack(const Placement& placement) {
      if (count_ == slots_.size()) grow();
      (*this)[count_++] = placement;
    }
    void clear() { first_ = count_ = 0; }

   private:
    void grow();

    std::vector<Placement> slots_;  // a power of two of them, or none
    std::size_t first_ = 0;
    std::size_t count_ = 0;
  };
  // Keeps a frame at `offset` in room made at the head, in place of the
  // frames it overlaps and those the room writes over; `lowerBound` is the
  // first frame kept at or past `offset`.
  std::span<std::uint8_t> replace(std::uint64_t offset, std::size_t length, LiveFrames::iterator lowerBound);
  // Room for `length` bytes at the head, writing over the oldest frames;
  // `after` moves past a frame written over.
  void makeRoom(std::size_t length, LiveFrames::iterator& after);
  // Keeps the frame at `offset` in the room made for it; `after` is the
  // first frame kept past it.
  std::span<std::uint8_t> place(std::uint64_t offset, std::size_t length, LiveFrames::const_iterator after);
  void dropOldest(LiveFrames::iterator& after);
  // The frame placed at `at` in the ring is among the newer half of its bytes.
  bool inNewerHalf(std::size_t at) const;
  void forget(std::uint64_t offset);
  // Forgets the frames that overlap the `length` bytes at `offset`; returns
  // the first frame kept past them.
  LiveFrames::iterator forgetOverlapping(std::uint64_t offset, std::size_t length, LiveFrames::iterator lowerBound);
  // Forgets a kept frame; returns the one after it.
  LiveFrames::iterator erase(LiveFrames::iterator frame);
  // The first kept frame at or past `offset`: the one a miss of find() left, or searched.
  LiveFrames::iterator lowerBound(std::uint64_t offset);
  // The first kept frame that ends past `offset`, from the first at or past it.
  template <typename Frames, typename Iterator>
  static Iterator firstOverlapping(Frames& frames, std::uint64_t offset, Iterator lowerBound) {
    // Kept frames do not overlap: only the one that starts last below offset may reach it.
    if (lowerBound != frames.begin()) {
      const auto before = std::prev(lowerBound);
      if (before->first + before->second.length > offset) return before;
    }
    return lowerBound;
  }
  LiveFrames::const_iterator firstOverlapping(std::uint64_t offset) const;

  std::unique_ptr<std::uint8_t[]> ring_;  // made at the first frame kept
  std::size_t head_ = 0;                  // where the next frame goes
  // Every placement in the order made, live or forgotten: the front is the
  // next written over, and placement number firstPlacement_.
  Placements placements_;
  std::uint64_t firstPlacement_ = 0;
  NodePool nodes_;  // outlives the index
  // By offset, in order for the writes that overlap them; no two overlap.
  LiveFrames live_{PoolAllocator<std::pair<const std::uint64_t, Live>>(&nodes_)};
  // Where find() last missed, until the frames kept next change.
  struct Miss {
    std::uint64_t offset;
    LiveFrames::iterator lowerBound;
  };
  std::optional<Miss> lastMiss_;
  std::size_t heldBytes_ = 0;  // of the live frames
};

}  // namespace zdb
