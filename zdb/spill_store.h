// The private store of changed pages that a long transaction (or stream of
// changes) moved out of memory to keep within its budget: their encoded
// frames in an unlinked temporary file of this process alone (mode 0600, in
// the data file's folder, else in $TMPDIR), found by page number. Nothing
// here is part of the data file: a crash or a rollback simply loses it, and
// the committed state never depends on it. A page read back leaves the store
// (it is changed in memory again); the flush reads the rest from here.
//
// The index keeps about sixteen bytes per spilled page, in storage that grows
// with them (below): frames are appended in whole 256-byte units, so a page's
// place in the store is a unit number, and the frame's length is its class.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zdb/block_array.h"
#include "zdb/change_order.h"
#include "zdb/record.h"

namespace zdb {

class SpillStore {
 public:
  struct Frame {
    std::int32_t number;
    // The page's place in the order of changes, which names the page by
    // this number (the store keeps its entries by tickets).
    std::uint32_t ticket;
    ByteView bytes;  // a whole frame, 1..59 units
  };
  // No parent noted.
  static constexpr std::int32_t kNoParent = INT32_MIN;
  struct Entry {
    std::uint64_t offset = 0;  // in the store
    std::size_t length = 0;    // bytes
    std::uint32_t ticket = 0;
    std::int32_t parent = kNoParent;
  };

  // The pages' numbers are those `order` gives their tickets.
  explicit SpillStore(const ChangeOrder& order) : order_(order) {}
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;
  ~SpillStore();

  // Appends the frames with as few writes as the system allows. False when
  // the store cannot be made or written (the pages then stay in memory, and
  // the store is not tried again until it is cleared); nothing is entered
  // then. The store is made at the first write, in the folder of `dataFile`.
  bool write(std::span<const Frame> frames, const std::string& dataFile);
  bool holds(std::int32_t number) const { return slotOf(number) != 0; }
  Entry entry(std::int32_t number) const { return entryAt(slotOf(number)); }
  std::optional<Entry> find(std::int32_t number) const;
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
  // Forgets the page; returns the entry it had, if it was here.
  std::optional<Entry> forget(std::int32_t number);
  // The flush notes the parent it found for a page, to find it again
  // without reading the page's first key when the page moves once more.
  void noteParent(std::int32_t number, std::int32_t parent);
  // Page `from` is page `to` now, as the order of changes names it already.
  void rekey(std::int32_t from, std::int32_t to);
  std::size_t size() const { return count_; }
  // Forgets every page and gives the file's space back.
  void clear();

 private:
  // A page's entry, kept by its ticket: a page spilled again, after it was
  // read back, takes its entry again, and tickets of pages not held leave
  // theirs unused (most changed pages are spilled in a long transaction).
  struct Stored {
    std::uint32_t place;  // offset / 256 << 6 | length / 256
    std::int32_t parent;
  };
  // The entry's ticket plus 1; 0 when the page is not here.
  std::uint32_t slotOf(std::int32_t number) const;
  Entry entryAt(std::uint32_t slot) const;
  bool open(const std::string& dataFile);

  // Pages are found by number through an open-addressing table of 4-byte
  // cells, with one and a half to two and a quarter as many cells as pages
  // held (it grows by half again when two thirds are taken). Each holds an
  // entry's slot (0: empty) and, in its top bits, a few bits of the number's
  // hash, so that a search rarely asks the order of changes for a number not
  // its own. Temporary numbers (-1, -2, ...) and placed ones (spread over the
  // whole file) share it, so that placing a spilled page moves nothing but
  // its cell.
  static constexpr unsigned kSlotBits = 26;
  static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static std::uint64_t hashOf(std::int32_t number);
  std::size_t homeOf(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash >> 32) * cells_.size() >> 32);
  }
  std::size_t nextCell(std::size_t at) const { return at + 1 == cells_.size() ? 0 : at + 1; }
  // The cell of page `number`, or kNoCell.
  static constexpr std::size_t kNoCell = SIZE_MAX;
  std::size_t cellOf(std::int32_t number) const;
  std::int32_t numberIn(std::uint32_t cell) const { return order_[(cell & kSlotMask) - 1]; }
  void insertCell(std::int32_t number, std::uint32_t slot);
  void eraseCell(std::size_t at);
  void growCells();

  const ChangeOrder& order_;
  int fd_ = -1;
  bool failed_ = false;
  std::uint64_t end_ = 0;
  std::vector<std::uint32_t> cells_;
  BlockArray<Stored, 4096> entries_;  // by ticket
  std::size_t count_ = 0;
};

}  // namespace zdb
