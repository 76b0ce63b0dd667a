// Record packing: each record after the first repeats only what differs from
// its predecessor in the page (lengths, and the leading bytes they share).
#include <algorithm>
#include <bit>
#include <cstring>

#include "zdb/codec_bytes.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

namespace zdb {

namespace {

constexpr std::uint8_t kNewTotalLength = 0x80;
constexpr std::uint8_t kNewKeyLength = 0x40;
constexpr std::size_t kMaxShared = 63;  // what the low six bits of the flag hold

constexpr int kPackingDamaged = 1587;

// Besides its own bytes a record takes a flag byte and at most two lengths.
constexpr std::size_t kMaxRecordOverhead = 5;

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Compared eight bytes at a time: neighbours share long key prefixes.
std::size_t sharedPrefixLength(ByteView a, ByteView b) {
  const std::size_t limit = std::min({kMaxShared, a.size(), b.size()});
  std::size_t n = 0;
  while (n + 8 <= limit) {
    if (const std::uint64_t diff = load64(a.data() + n) ^ load64(b.data() + n); diff != 0) {
      if constexpr (std::endian::native == std::endian::little) return n + std::countr_zero(diff) / 8;
      break;
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Reads the damaged-frame-safe way: every step checks the bytes are there.
class PackedReader {
 public:
  explicit PackedReader(ByteView packed) : packed_(packed) {}

  std::uint8_t byte() {
    need(1);
    return packed_[pos_++];
  }
  std::uint16_t u16() {
    need(2);
    const std::uint16_t v = codec_bytes::readU16(packed_.data() + pos_);
    pos_ += 2;
    return v;
  }
  ByteView take(std::size_t n) {
    need(n);
    ByteView v = packed_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  bool atEnd() const { return pos_ == packed_.size(); }

 private:
  void need(std::size_t n) const {
    if (packed_.size() - pos_ < n) failCheck(kPackingDamaged);
  }

  ByteView packed_;
  std::size_t pos_ = 0;
};

}  // namespace

std::size_t packedBound(const PageRecords& records) {
  return records.totalLength() + kMaxRecordOverhead * records.size();
}

std::size_t packRecords(const PageRecords& records, std::uint8_t* out) {
  std::uint8_t* to = out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RecordView record = records[i];

    // The flag byte goes first; its bits are settled as the lengths are written.
    std::uint8_t* flagAt = to++;
    std::uint8_t flag = 0;
    const bool first = i == 0;
    const RecordView previous = first ? RecordView{} : records[i - 1];
    if (first || record.totalLength() != previous.totalLength()) {
      flag |= kNewTotalLength;
      codec_bytes::writeU16(static_cast<std::uint16_t>(record.totalLength()), to);
      to += 2;
    }
    if (first || record.keyLength != previous.keyLength) {
      flag |= kNewKeyLength;
      codec_bytes::writeU16(record.keyLength, to);
      to += 2;
    }
    const std::size_t shared = first ? 0 : sharedPrefixLength(record.bytes, previous.bytes);
    *flagAt = static_cast<std::uint8_t>(flag | shared);

    const std::size_t rest = record.totalLength() - shared;
    if (rest != 0) std::memcpy(to, record.bytes.data() + shared, rest);
    to += rest;
  }
  return static_cast<std::size_t>(to - out);
}

PageRecords unpackRecords(ByteView packed, std::size_t count, std::size_t expectedBytes) {
  // Every record takes at least its flag byte: a count beyond that is damage,
  // caught before anything is reserved for it.
  if (count > packed.size()) failCheck(kPackingDamaged);

  PackedReader in(packed);
  PageRecords records;
  // No record shares more than 63 bytes: a hint beyond that is damage.
  records.reserve(count, std::clamp(expectedBytes, packed.size(), packed.size() + kMaxShared * count));
  std::size_t totalLength = 0;
  std::uint16_t keyLength = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool first = i == 0;
    const std::size_t previousLength = first ? 0 : totalLength;
    const std::uint8_t flag = in.byte();
    if (flag & kNewTotalLength) {
      totalLength = in.u16();
    } else if (first) {
      failCheck(kPackingDamaged);
    }
    if (flag & kNewKeyLength) {
      keyLength = in.u16();
    } else if (first) {
      failCheck(kPackingDamaged);
    }
    const std::size_t shared = flag & kMaxShared;
    if (totalLength > kMaxRecordLength || keyLength > totalLength || shared > totalLength ||
        shared > previousLength) {
      failCheck(kPackingDamaged);
    }
    records.appendSharing(shared, in.take(totalLength - shared), keyLength);
  }
  if (!in.atEnd()) failCheck(kPackingDamaged);
  return records;
}

}  // namespace zdb
