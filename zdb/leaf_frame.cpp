/*
 * Searches one leaf page in its stored form, without unpacking all its records. hold copies the
 * page body and the header's counts, and each find then walks the records from the first,
 * rebuilding their prefix-shared keys until one meets the bound. decodeInto unpacks the whole page
 * instead and ends the hold, so another hold must come before the next search.
 */
#include "zdb/leaf_frame.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zdb/packed_source.h"
#include "zdb/record_heads.h"

namespace zdb {

namespace {

// With keys 10, 20, 30 and a search for 20, kAbove stops at 30, the other bound at 20.
bool isAt(ByteView recordKey, ByteView key, KeyBound bound) {
  return bound == KeyBound::kAbove ? compareKeys(recordKey, key) > 0 : compareKeys(key, recordKey) <= 0;
}

// Buffers as long as the longest record, and the room wide copies may use.
using RecordBuffer = std::array<std::uint8_t, kMaxRecordLength + kWideCopy>;

template <typename Source>
LeafFrame::Search findIn(Source in, std::size_t count, ByteView key, KeyBound bound) {
  checkRecordCount(count, in.remaining());
  thread_local RecordBuffer leading;  // the leading bytes of the record read last
  // The returned record views this buffer, so a later search on the same thread may overwrite it.
  thread_local RecordBuffer found;
  RecordHeads heads;
  LeafFrame::Search result{count, std::nullopt};
  for (std::size_t i = 0; i < count; ++i) {
    const RecordHead head = heads.next(in);
    // The next record shares at most 63 bytes, all inside what is kept.
    const std::size_t kept = std::min(head.totalLength, std::max(kMaxShared, std::size_t{head.keyLength}));
    // The first head.shared bytes are still there from the record before. With 5 shared, a 12-byte
    // key and 100 bytes in all, 63 are kept: 58 are read here and 37 are left as rest.
    in.copyTo(leading.data() + head.shared, kept - head.shared, leading.data() + leading.size());
    const std::size_t rest = head.totalLength - kept;
    if (isAt(ByteView(leading.data(), head.keyLength), key, bound)) {
      std::memcpy(found.data(), leading.data(), kept);
      in.copyTo(found.data() + kept, rest, found.data() + found.size());
      return LeafFrame::Search{i, RecordView{ByteView(found.data(), head.totalLength), head.keyLength}};
    }
    in.skip(rest);
  }
  // Checked only when no record matched, as a match returns before the bytes are used up.
  if (in.remaining() != 0) failCheck(kPackedBytesDamaged);
  return result;
}

}  // namespace

void LeafFrame::hold(ByteView frame, const ZdbPageHeader& header) {
  const ByteView body = frame.subspan(kPageHeaderLength, header.storedLength - kPageHeaderLength);
  stored_.assign(body.begin(), body.end());
  packedSize_ = header.packedLength - kPageHeaderLength;
  recordCount_ = header.recordCount;
  recordBytes_ = recordBytesOf(header);
  coded_ = header.storedLength != header.packedLength;
  held_ = true;
  searches_ = 0;
  lastFound_.clear();
}

LeafFrame::Search LeafFrame::find(ByteView key, KeyBound bound) {
  const Search result = coded_ ? findIn(RunLengthSource(stored_, packedSize_), recordCount_, key, bound)
                               : findIn(PlainSource(stored_), recordCount_, key, bound);
  ++searches_;
  if (result.record) {
    const ByteView found = result.record->key();
    lastFound_.assign(found.begin(), found.end());
  } else {
    lastFound_.clear();
  }
  return result;
}

void LeafFrame::decodeInto(PageRecords& records) {
  if (coded_) {
    unpackRunLengthRecords(stored_, packedSize_, recordCount_, recordBytes_, records);
  } else {
    unpackRecords(stored_, recordCount_, recordBytes_, records);
  }
  held_ = false;
  stored_.clear();
}

void LeafFrame::releaseStorage() {
  held_ = false;
  // Swapping gives the memory back, where the clear in decodeInto keeps the capacity for the next
  // hold.
  Bytes().swap(stored_);
}

}  // namespace zdb
