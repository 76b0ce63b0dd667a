// Record packing: each record after the first repeats only what differs from
// its predecessor in the page (lengths, and the leading bytes they share).
#include <algorithm>
#include <bit>
#include <cstring>

#include "zdb/codec_bytes.h"
#include "zdb/internal_error.h"
#include "zdb/packed_source.h"
#include "zdb/page_codec.h"
#include "zdb/record_heads.h"

namespace zdb {

namespace {

constexpr int kPackingDamaged = kPackedBytesDamaged;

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

// The records' bytes come straight from `in` into their buffer, sized once
// from the hint: a sound page's estimate gives its records' length exactly.
template <typename Source>
void unpackFrom(Source& in, std::size_t count, std::size_t expectedBytes, PageRecords& records) {
  const std::size_t packedSize = in.remaining();
  checkRecordCount(count, packedSize);

  records.clearKeepingStorage();
  // No record shares more than 63 bytes: a hint beyond that is damage. The
  // room past the last record keeps its copies wide too.
  records.reserve(count, std::clamp(expectedBytes, packedSize, packedSize + kMaxShared * count) +
                             std::max(kWideCopy, PageRecords::kAppendRoom));
  RecordHeads heads;
  for (std::size_t i = 0; i < count; ++i) {
    const RecordHead head = heads.next(in);
    std::uint8_t* const rest = records.appendSharing(head.shared, head.totalLength, head.keyLength);
    in.copyTo(rest, head.totalLength - head.shared, records.roomEnd());
  }
  if (in.remaining() != 0) failCheck(kPackingDamaged);
}

}  // namespace

std::size_t packedBound(const PageRecords& records) {
  // And room for one wide copy past the last record.
  return records.totalLength() + kMaxRecordOverhead * records.size() + kWideCopy;
}

std::size_t packRecords(const PageRecords& records, std::uint8_t* out) {
  const std::uint8_t* const outEnd = out + packedBound(records);
  std::uint8_t* to = out;
  RecordView previous;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RecordView record = records[i];

    // The flag byte goes first; its bits are settled as the lengths are written.
    std::uint8_t* flagAt = to++;
    std::uint8_t flag = 0;
    const bool first = i == 0;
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

    // Key entries leave short suffixes: one wide copy where both sides have room.
    const std::size_t rest = record.totalLength() - shared;
    const std::uint8_t* from = record.bytes.data() + shared;
    if (rest <= kWideCopy && records.roomEnd() - from >= static_cast<std::ptrdiff_t>(kWideCopy) &&
        outEnd - to >= static_cast<std::ptrdiff_t>(kWideCopy)) {
      std::memcpy(to, from, kWideCopy);
    } else if (rest != 0) {
      std::memcpy(to, from, rest);
    }
    to += rest;
    previous = record;
  }
  return static_cast<std::size_t>(to - out);
}

void unpackRecords(ByteView packed, std::size_t count, std::size_t expectedBytes, PageRecords& records) {
  PlainSource in(packed);
  unpackFrom(in, count, expectedBytes, records);
}

void unpackRunLengthRecords(ByteView code, std::size_t packedSize, std::size_t count, std::size_t expectedBytes,
                            PageRecords& records) {
  RunLengthSource in(code, packedSize);
  unpackFrom(in, count, expectedBytes, records);
}

}  // namespace zdb
