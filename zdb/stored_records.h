// A page's records as its frame stores them (packed, perhaps run-length
// coded), kept as they were read until the records are needed. Most reads
// want one record of a page they will not come back to before it is
// evicted (rows and comments lie on thousands of leaves, their index pages
// in the hundreds, and the cache keeps a hundred pages). Finding that record
// in the stored bytes passes over the others instead of unpacking them: of
// each it reads only as far as its key, to compare (and the bytes the next
// record repeats, when it repeats more than that).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "zdb/packed_source.h"
#include "zdb/page_codec.h"
#include "zdb/page_records.h"
#include "zdb/record.h"
#include "zdb/record_heads.h"

namespace zdb {

enum class KeyBound {
  kAbove,      // compareKeys(record key, key) > 0
  kAtOrAbove,  // compareKeys(key, record key) <= 0
};

class StoredRecords {
 public:
  struct Search {
    std::size_t index;                 // of the record found; the record count when none
    std::optional<RecordView> record;  // valid until the next search on this thread
  };

  bool held() const { return held_; }
  // Whether key is that of the record the last search found: a walk asks
  // next for the record after it, which lies in this page or the next, and
  // the search reads on from where the last one stopped.
  bool foundLast(ByteView key) const { return held_ && resume_.index() != 0 && std::ranges::equal(key, lastFound_); }
  std::size_t searches() const { return searches_; }
  std::size_t recordCount() const { return recordCount_; }

  // Keeps the stored records of a frame whose header was checked.
  void hold(ByteView frame, const ZdbPageHeader& header);
  // Holds them where the frame lies, without a copy: for a search made at
  // once, before anything can let the frame go (a leaf read for one record).
  void lend(ByteView frame, const ZdbPageHeader& header);
  // The first record whose key lies above key (or at or above it). The
  // records are read, and checked as decoding checks them (1587), up to the
  // one found: the rest are read when the page is decoded, or by the next
  // search if it asks for the record after the one found (foundLast).
  Search find(ByteView key, KeyBound bound);
  // As find, for a search made once, whose frame is let go at once (a row
  // read through a leaf not cached): it keeps no memory of where it
  // stopped, so foundLast() is false after it.
  Search findOnce(ByteView key, KeyBound bound);
  // Decodes every record into `records` and lets the frame go, keeping its
  // buffer for the next frame held. After a failure the frame is still held.
  void decodeInto(PageRecords& records);
  // Lets the frame go undecoded, keeping the buffer (the page is reused).
  void clearKeepingStorage() {
    held_ = false;
    lent_.reset();
    stored_.clear();
  }
  // Gives the buffer back as well.
  void releaseStorage();
  // The frame these records came in (frameAround), without decoding them.
  Bytes frame(std::uint8_t level, std::uint16_t sizeEstimate) const {
    return frameAround(body(), packedSize_, level, recordCount_, sizeEstimate);
  }
  // The bytes its buffers hold.
  std::size_t storageBytes() const { return stored_.capacity() + lastFound_.capacity() + lastLeading_.capacity(); }

 private:
  // How far a search has read: the code, the lengths in force, the record next.
  template <typename Source>
  struct Scan {
    Source in;
    RecordHeads heads;
    std::size_t next = 0;
  };
  // `remember`: whether the search keeps where it stopped, for find's next.
  template <typename Source>
  Search searchFrom(Scan<Source> scan, ByteView key, KeyBound bound, bool remember);
  Search searchFromStart(ByteView key, KeyBound bound, bool remember);
  // What follows the page header: packed records or their code.
  ByteView body() const { return lent_ ? *lent_ : ByteView(stored_); }
  // Takes the header's counts; returns the frame's body.
  ByteView take(ByteView frame, const ZdbPageHeader& header);

  Bytes stored_;                  // the body, when held
  std::optional<ByteView> lent_;  // the body where its frame lies, when lent
  // Where the last search stopped, just after the record it found (none when
  // it found nothing), that record's key and the leading bytes the record
  // after it may share.
  std::variant<std::monostate, Scan<PlainSource>, Scan<RunLengthSource>> resume_;
  Bytes lastFound_;
  Bytes lastLeading_;
  std::size_t packedSize_ = 0;
  std::size_t recordCount_ = 0;
  std::size_t recordBytes_ = 0;
  std::size_t searches_ = 0;
  bool coded_ = false;
  bool held_ = false;
};

}  // namespace zdb
