#include "zdb/stored_records.h"

#include <algorithm>
#include <array>

#include "zdb/packed_source.h"
#include "zdb/record_heads.h"

namespace zdb {

namespace {

bool isAt(ByteView recordKey, ByteView key, KeyBound bound) {
  return bound == KeyBound::kAbove ? compareKeys(recordKey, key) > 0 : compareKeys(key, recordKey) <= 0;
}

// Buffers as long as the longest record, and the room wide copies may use.
using RecordBuffer = std::array<std::uint8_t, kMaxRecordLength + kWideCopy>;

}  // namespace

template <typename Source>
StoredRecords::Search StoredRecords::searchFrom(Scan<Source> scan, ByteView key, KeyBound bound) {
  // The leading bytes of the record read last; the whole record once found.
  thread_local RecordBuffer leading;
  if (scan.next == 0) {
    checkRecordCount(recordCount_, scan.in.remaining());
  } else {
    std::copy(lastLeading_.begin(), lastLeading_.end(), leading.begin());
  }
  for (std::size_t i = scan.next; i < recordCount_; ++i) {
    const RecordHead head = scan.heads.next(scan.in);
    // The next record shares at most 63 bytes, all inside what is kept.
    const std::size_t kept = std::min(head.totalLength, std::max(kMaxShared, std::size_t{head.keyLength}));
    scan.in.copyTo(leading.data() + head.shared, kept - head.shared, leading.data() + leading.size());
    const std::size_t rest = head.totalLength - kept;
    if (isAt(ByteView(leading.data(), head.keyLength), key, bound)) {
      lastFound_.assign(leading.data(), leading.data() + head.keyLength);
      lastLeading_.assign(leading.data(), leading.data() + kept);
      scan.in.copyTo(leading.data() + kept, rest, leading.data() + leading.size());
      scan.next = i + 1;
      resume_ = scan;
      return Search{i, RecordView{ByteView(leading.data(), head.totalLength), head.keyLength}};
    }
    scan.in.skip(rest);
  }
  if (scan.in.remaining() != 0) failCheck(kPackedBytesDamaged);
  resume_ = std::monostate{};
  return Search{recordCount_, std::nullopt};
}

void StoredRecords::hold(ByteView frame, const ZdbPageHeader& header) {
  const std::size_t headerLength = headerLengthOf(header.level, header.recordCount);
  const ByteView body = frame.subspan(headerLength, header.storedLength - headerLength);
  stored_.assign(body.begin(), body.end());
  packedSize_ = header.packedLength - headerLength;
  recordCount_ = header.recordCount;
  recordBytes_ = recordBytesOf(header);
  coded_ = header.storedLength != header.packedLength;
  held_ = true;
  searches_ = 0;
  resume_ = std::monostate{};
}

StoredRecords::Search StoredRecords::find(ByteView key, KeyBound bound) {
  Search result;
  if (bound == KeyBound::kAbove && foundLast(key)) {
    if (const auto* coded = std::get_if<Scan<RunLengthSource>>(&resume_)) {
      result = searchFrom(*coded, key, bound);
    } else {
      result = searchFrom(std::get<Scan<PlainSource>>(resume_), key, bound);
    }
  } else if (coded_) {
    result = searchFrom(Scan<RunLengthSource>{RunLengthSource(stored_, packedSize_), {}, 0}, key, bound);
  } else {
    result = searchFrom(Scan<PlainSource>{PlainSource(stored_), {}, 0}, key, bound);
  }
  ++searches_;
  return result;
}

void StoredRecords::decodeInto(PageRecords& records) {
  if (coded_) {
    unpackRunLengthRecords(stored_, packedSize_, recordCount_, recordBytes_, records);
  } else {
    unpackRecords(stored_, recordCount_, recordBytes_, records);
  }
  held_ = false;
  stored_.clear();
}

void StoredRecords::releaseStorage() {
  held_ = false;
  Bytes().swap(stored_);
}

}  // namespace zdb
