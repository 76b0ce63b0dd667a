#include "zdb/stored_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "zdb/packed_source.h"
#include "zdb/record_heads.h"

namespace zdb {

namespace {

// The leading bytes a and b have in common among their first n.
std::size_t commonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(x ^ y) / 8;
      break;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The search key against the records in turn, each of which repeats the
// leading bytes of the one before: a record that repeats the byte where the
// one before differed from the key compares as that one did, without a look.
class KeyProbe {
 public:
  KeyProbe(ByteView key, KeyBound bound) : key_(key), bound_(bound) {}

  // Whether a record that repeats `shared` bytes of the one before lies
  // below the key as that one did, decided by a byte it repeats: its own
  // bytes need no look.
  bool belowAsBefore(std::size_t keyLength, std::size_t shared) const {
    // Key bytes repeated from the record before (agreed_ never passes its key).
    return settled_ && agreed_ < std::min(shared, keyLength);
  }
  // Whether the record's key (the first keyLength bytes at `bytes`) lies
  // above the key, or at or above it; `shared`: the bytes it repeats. Asked
  // only of a record belowAsBefore leaves open: the bytes it repeats agree
  // with the key as far as the record before did, and are not compared again.
  bool reaches(const std::uint8_t* bytes, std::size_t keyLength, std::size_t shared) {
    const std::size_t from = std::min(agreed_, std::min(shared, keyLength));
    const std::size_t n = std::min(keyLength, key_.size());
    agreed_ = from + commonPrefix(bytes + from, key_.data() + from, n - from);
    settled_ = agreed_ < n;
    if (settled_) return bytes[agreed_] > key_[agreed_];
    // Equal as far as both go: as compareKeys, the lengths decide.
    return bound_ == KeyBound::kAbove ? keyLength > key_.size() : key_.size() <= keyLength;
  }

 private:
  ByteView key_;
  KeyBound bound_;
  std::size_t agreed_ = 0;  // leading bytes the last record had in common with the key
  bool settled_ = false;    // whether a byte there differed
};

// Buffers as long as the longest record, and the room wide copies may use.
using RecordBuffer = std::array<std::uint8_t, kMaxRecordLength + kWideCopy>;

}  // namespace

template <typename Source>
StoredRecords::Search StoredRecords::searchFrom(Scan<Source> scan, ByteView key, KeyBound bound, bool remember) {
  // The leading bytes of the record read last; the whole record once found.
  thread_local RecordBuffer leading;
  // A record passed over is read only as far as its key (not at all when
  // the bytes it repeats decide it): the next one rarely repeats more. When
  // it does, the bytes it repeats are read again from where the code of the
  // one before stood after what was read of it (`held`).
  std::size_t held = 0;
  Source heldEnd = scan.in;
  if (scan.next == 0) {
    checkRecordCount(recordCount_, scan.in.remaining());
  } else {
    // What the record found last kept covers all the next one can repeat.
    std::copy(lastLeading_.begin(), lastLeading_.end(), leading.begin());
    held = lastLeading_.size();
  }
  std::uint8_t* const room = leading.data() + leading.size();
  KeyProbe probe(key, bound);
  const std::size_t count = recordCount_;
  for (std::size_t i = scan.next; i < count; ++i) {
    const RecordHead head = scan.heads.next(scan.in);
    if (head.shared > held) {
      Source again = heldEnd;
      again.copyTo(leading.data() + held, head.shared - held, room);
    }
    if (probe.belowAsBefore(head.keyLength, head.shared)) {
      held = head.shared;
      heldEnd = scan.in;
      scan.in.skip(head.totalLength - head.shared);
      continue;
    }
    const std::size_t read = std::max(head.shared, std::size_t{head.keyLength});
    scan.in.copyTo(leading.data() + head.shared, read - head.shared, room);
    if (probe.reaches(leading.data(), head.keyLength, head.shared)) {
      scan.in.copyTo(leading.data() + read, head.totalLength - read, room);
      if (remember) {
        // The next record shares at most 63 bytes, all inside what is kept.
        const std::size_t kept = std::min(head.totalLength, std::max(kMaxShared, std::size_t{head.keyLength}));
        lastFound_.assign(leading.data(), leading.data() + head.keyLength);
        lastLeading_.assign(leading.data(), leading.data() + kept);
        scan.next = i + 1;
        resume_ = scan;
      } else {
        resume_ = std::monostate{};
      }
      return Search{i, RecordView{ByteView(leading.data(), head.totalLength), head.keyLength}};
    }
    held = read;
    heldEnd = scan.in;
    scan.in.skip(head.totalLength - read);
  }
  if (scan.in.remaining() != 0) failCheck(kPackedBytesDamaged);
  resume_ = std::monostate{};
  return Search{recordCount_, std::nullopt};
}

ByteView StoredRecords::take(ByteView frame, const ZdbPageHeader& header) {
  const std::size_t headerLength = headerLengthOf(header.level, header.recordCount);
  packedSize_ = header.packedLength - headerLength;
  recordCount_ = header.recordCount;
  recordBytes_ = recordBytesOf(header);
  coded_ = header.storedLength != header.packedLength;
  held_ = true;
  searches_ = 0;
  resume_ = std::monostate{};
  return frame.subspan(headerLength, header.storedLength - headerLength);
}

void StoredRecords::hold(ByteView frame, const ZdbPageHeader& header) {
  const ByteView body = take(frame, header);
  stored_.assign(body.begin(), body.end());
  lent_.reset();
}

void StoredRecords::lend(ByteView frame, const ZdbPageHeader& header) {
  lent_ = take(frame, header);
  stored_.clear();
}

StoredRecords::Search StoredRecords::searchFromStart(ByteView key, KeyBound bound, bool remember) {
  const Search found =
      coded_ ? searchFrom(Scan<RunLengthSource>{RunLengthSource(body(), packedSize_), {}, 0}, key, bound, remember)
             : searchFrom(Scan<PlainSource>{PlainSource(body()), {}, 0}, key, bound, remember);
  ++searches_;
  return found;
}

StoredRecords::Search StoredRecords::find(ByteView key, KeyBound bound) {
  if (!(bound == KeyBound::kAbove && foundLast(key))) return searchFromStart(key, bound, true);
  const auto* coded = std::get_if<Scan<RunLengthSource>>(&resume_);
  const Search found = coded ? searchFrom(*coded, key, bound, true)
                             : searchFrom(std::get<Scan<PlainSource>>(resume_), key, bound, true);
  ++searches_;
  return found;
}

StoredRecords::Search StoredRecords::findOnce(ByteView key, KeyBound bound) { return searchFromStart(key, bound, false); }

void StoredRecords::decodeInto(PageRecords& records) {
  if (coded_) {
    unpackRunLengthRecords(body(), packedSize_, recordCount_, recordBytes_, records);
  } else {
    unpackRecords(body(), recordCount_, recordBytes_, records);
  }
  held_ = false;
  lent_.reset();
  stored_.clear();
}

void StoredRecords::releaseStorage() {
  held_ = false;
  lent_.reset();
  Bytes().swap(stored_);
}

}  // namespace zdb
