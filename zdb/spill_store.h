// The private store of changed pages that a long transaction (or stream of
// changes) moved out of memory to keep within its budget: their encoded
// frames in an unlinked temporary file of this process alone (mode 0600, in
// the data file's folder, else in $TMPDIR), found by page number. Nothing
// here is part of the data file: a crash or a rollback simply loses it, and
// the committed state never depends on it. A page read back leaves the store
// (it is changed in memory again); the flush reads the rest from here.
//
// The index keeps four bytes per page number, in two vectors (placed numbers
// and temporary ones): frames are appended, so a page's place in the file is
// its number of 256-byte units there, and the frame's length is its class.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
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
  // the store cannot be made or written (the pages then stay in memory);
  // nothing is entered then. The store is made at the first write, in the
  // folder of `dataFile`.
  bool write(std::span<const Frame> frames, const std::string& dataFile);
  bool holds(std::int32_t number) const { return slotOf(number) != 0; }
  Entry entry(std::int32_t number) const;
  // The frame's bytes into `out` (its length); throws DiskReadFailure when
  // the system cannot read them back.
  void read(const Entry& entry, std::span<std::uint8_t> out) const;
  // The frames of pages `numbers`, in that order, read with one call for
  // each run of them that lies together in the store.
  std::vector<Bytes> readAll(std::span<const std::int32_t> numbers) const;
  void forget(std::int32_t number);
  // The flush notes the parent it found for a page, to find it again
  // without reading the page's first key when the page moves once more.
  void noteParent(std::int32_t number, std::int32_t parent);
  void rekey(std::int32_t from, std::int32_t to);
  std::size_t size() const { return count_; }
  // Forgets every page and gives the file's space back.
  void clear();

 private:
  // A slot holds 1 + the entry's index in entries_, 0 when the page is not here.
  std::uint32_t slotOf(std::int32_t number) const;
  std::uint32_t& slotFor(std::int32_t number);
  bool open(const std::string& dataFile);

  int fd_ = -1;
  std::uint64_t end_ = 0;
  std::vector<std::uint32_t> placed_, temporary_;  // by number, by -number
  struct Stored {
    std::uint32_t unit;    // offset / 256
    std::uint32_t ticket;
    std::int32_t parent;
    std::uint8_t units;
  };
  std::vector<Stored> entries_;
  std::vector<std::uint32_t> freeEntries_;
  std::size_t count_ = 0;
};

}  // namespace zdb
