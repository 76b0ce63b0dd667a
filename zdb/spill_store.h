// The private store of changed pages that a long transaction (or stream of
// changes) moved out of memory to keep within its budget: their encoded
// frames in an unlinked temporary file of this process alone (mode 0600, in
// the data file's folder, else in $TMPDIR), found by page number. Nothing
// here is part of the data file: a crash or a rollback simply loses it, and
// the committed state never depends on it. A page read back leaves the store
// (it is changed in memory again); the flush reads the rest from here.
//
// The index keeps twelve bytes per spilled page and finds them by number
// (below): frames are appended in whole 256-byte units, so a page's place in
// the store is a unit number, and the frame's length is its class.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zdb/record.h"

namespace zdb {

class SpillStore {
 public:
  struct Frame {
    std::int32_t number;
    std::uint32_t ticket;  // the page's place in the order of changes
    ByteView bytes;        // a whole frame, 1..59 units
  };
  // No parent noted.
  static constexpr std::int32_t kNoParent = INT32_MIN;
  struct Entry {
    std::uint64_t offset = 0;  // in the store
    std::size_t length = 0;    // bytes
    std::uint32_t ticket = 0;
    std::int32_t parent = kNoParent;
  };

  SpillStore() = default;
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;
  ~SpillStore();

  // Appends the frames with as few writes as the system allows. False when
  // the store cannot be made or written (the pages then stay in memory, and
  // the store is not tried again until it is cleared); nothing is entered
  // then. The store is made at the first write, in the folder of `dataFile`.
  bool write(std::span<const Frame> frames, const std::string& dataFile);
  bool holds(std::int32_t number) const { return slotOf(number) != 0; }
  Entry entry(std::int32_t number) const;
  // The frame's bytes into `out` (its length); throws DiskReadFailure when
  // the system cannot read them back.
  void read(const Entry& entry, std::span<std::uint8_t> out) const;
  // Frames read back together, in one buffer: each a view into it, valid
  // while the object lives, whose bytes may be changed in place.
  class Frames {
   public:
    std::size_t size() const { return views_.size(); }
    std::span<std::uint8_t> operator[](std::size_t i) const { return views_[i]; }

   private:
    friend class SpillStore;
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::vector<std::span<std::uint8_t>> views_;
  };
  // The frames of pages `numbers`, in that order, read with one call for
  // each run of them that lies together in the store.
  Frames readAll(std::span<const std::int32_t> numbers) const;
  void forget(std::int32_t number);
  // The flush notes the parent it found for a page, to find it again
  // without reading the page's first key when the page moves once more.
  void noteParent(std::int32_t number, std::int32_t parent);
  void rekey(std::int32_t from, std::int32_t to);
  std::size_t size() const { return count_; }
  // Forgets every page and gives the file's space back.
  void clear();

 private:
  // The entry's index in entries_, plus 1; 0 when the page is not here.
  std::uint32_t slotOf(std::int32_t number) const;
  void setSlot(std::int32_t number, std::uint32_t slot);
  bool open(const std::string& dataFile);

  // Placed numbers spread over the whole file (a class-k page takes k of
  // them): they are found through a small open-addressing table, with as
  // many slots as spilled pages need. Temporary numbers are dense (-1, -2,
  // ...): a vector indexed by -number - 1.
  class PlacedSlots {
   public:
    std::uint32_t find(std::int32_t number) const;
    void set(std::int32_t number, std::uint32_t slot);  // 0 removes
   private:
    struct Cell {
      std::int32_t number;
      std::uint32_t slot;  // 0: empty
    };
    std::size_t home(std::int32_t number) const {
      return (static_cast<std::uint32_t>(number) * 2654435761u) & (cells_.size() - 1);
    }
    void erase(std::size_t at);
    void grow();
    std::vector<Cell> cells_;
    std::size_t used_ = 0;
  };

  int fd_ = -1;
  bool failed_ = false;
  std::uint64_t end_ = 0;
  PlacedSlots placed_;
  std::vector<std::uint32_t> temporary_;
  struct Stored {
    std::uint32_t place;  // offset / 256 << 6 | length / 256
    std::uint32_t ticket;
    std::int32_t parent;
  };
  std::vector<Stored> entries_;
  std::vector<std::uint32_t> freeEntries_;
  std::size_t count_ = 0;
};

}  // namespace zdb
