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

// Where the first of the 8 bytes at a and b differ; 8 if none does.
std::size_t firstDifferenceIn8(const std::uint8_t* a, const std::uint8_t* b) {
  const std::uint64_t diff = load64(a) ^ load64(b);
  return diff == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(diff)) / 8;
}

// Compared eight bytes at a time: neighbours share long key prefixes. What
// is left past the last whole word is compared in the word that ends at the
// limit (at most 63 bytes), whose first bytes are known to be equal.
std::size_t sharedPrefixLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  if (std::endian::native != std::endian::little || limit < 8) {
    std::size_t n = 0;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }
  std::size_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    if (const std::size_t d = firstDifferenceIn8(a + n, b + n); d != 8) return n + d;
  }
  if (n == limit) return n;
  return limit - 8 + firstDifferenceIn8(a + limit - 8, b + limit - 8);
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
  return packRecords(records, 0, records.size(), out);
}

std::size_t packRecords(const PageRecords& records, std::size_t from, std::size_t end, std::uint8_t* out) {
  // Locals, not the set's members: every byte written could alias them.
  const std::uint8_t* const roomEnd = records.roomEnd();
  std::uint8_t* to = out;
  RecordView previous = from == 0 ? RecordView{} : records[from - 1];
  for (std::size_t i = from; i < end; ++i) {
    const RecordView record = records[i];
    const std::size_t totalLength = record.totalLength();

    // The flag byte goes first; its bits are settled as the lengths are written.
    std::uint8_t* flagAt = to++;
    std::uint8_t flag = 0;
    const bool first = i == 0;
    if (first || totalLength != previous.totalLength()) {
      flag |= kNewTotalLength;
      codec_bytes::writeU16(static_cast<std::uint16_t>(totalLength), to);
      to += 2;
    }
    if (first || record.keyLength != previous.keyLength) {
      flag |= kNewKeyLength;
      codec_bytes::writeU16(record.keyLength, to);
      to += 2;
    }
    // Bounds taken by value: std::min's references would go through memory.
    const std::size_t shorter = totalLength < previous.totalLength() ? totalLength : previous.totalLength();
    const std::size_t limit = shorter < kMaxShared ? shorter : kMaxShared;
    const std::size_t shared = first ? 0 : sharedPrefixLength(record.bytes.data(), previous.bytes.data(), limit);
    *flagAt = static_cast<std::uint8_t>(flag | shared);

    // Key entries leave short suffixes: one wide copy where the record's
    // buffer has the bytes. The output always has the room: packedBound
    // leaves kWideCopy bytes past the last record.
    const std::size_t rest = totalLength - shared;
    const std::uint8_t* from = record.bytes.data() + shared;
    if (rest <= kWideCopy && roomEnd - from >= static_cast<std::ptrdiff_t>(kWideCopy)) {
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
  // Expanded whole first, each stretch in one copy or fill: rows are mostly
  // short fields between runs of blanks, and reading them record by record
  // through the code costs more than a second pass over the bytes.
  thread_local Bytes expanded;
  if (expanded.size() < packedSize + kWideCopy) expanded.resize(packedSize + kWideCopy);
  expandRun(code, expanded.data(), packedSize);
  PlainSource in(ByteView(expanded.data(), packedSize));
  unpackFrom(in, count, expectedBytes, records);
}

}  // namespace zdb
