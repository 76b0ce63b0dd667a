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
#include <deque>
#include <memory>
#include <optional>
#include <map>
#include <span>
#include <vector>

#include "zdb/record.h"

namespace zdb {

class FrameCache {
 public:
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
  using LiveFrames = std::map<std::uint64_t, Live>;
  // A placement in the ring, and the frame it holds while that is kept.
  struct Placement {
    std::size_t at;
    std::size_t length;
    std::optional<LiveFrames::iterator> live;
  };
  // Room for `length` bytes at the head, writing over the oldest frames.
  void makeRoom(std::size_t length);
  // Keeps the frame at `offset` in the room made for it; `after` is the
  // first frame kept past it.
  std::span<std::uint8_t> place(std::uint64_t offset, std::size_t length, LiveFrames::const_iterator after);
  void dropOldest();
  // The frame placed at `at` in the ring is among the newer half of its bytes.
  bool inNewerHalf(std::size_t at) const;
  void forget(std::uint64_t offset);
  // Forgets the frames that overlap the `length` bytes at `offset`; returns
  // the first frame kept past them.
  LiveFrames::iterator forgetOverlapping(std::uint64_t offset, std::size_t length);
  // Forgets a kept frame; returns the one after it.
  LiveFrames::iterator erase(LiveFrames::iterator frame);
  // The first kept frame that ends past `offset`.
  LiveFrames::iterator firstOverlapping(std::uint64_t offset);
  LiveFrames::const_iterator firstOverlapping(std::uint64_t offset) const;

  std::unique_ptr<std::uint8_t[]> ring_;  // made at the first frame kept
  std::size_t head_ = 0;                  // where the next frame goes
  // Every placement in the order made, live or forgotten: the front is the
  // next written over, and placement number firstPlacement_.
  std::deque<Placement> placements_;
  std::uint64_t firstPlacement_ = 0;
  // By offset, in order for the writes that overlap them; no two overlap.
  LiveFrames live_;
  // The node of a frame written over, for the next frame kept: a frame read
  // mostly writes over one, and its entry costs no allocation then.
  LiveFrames::node_type spare_;
  std::size_t heldBytes_ = 0;  // of the live frames
};

}  // namespace zdb
