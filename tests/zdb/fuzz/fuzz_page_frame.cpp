// libFuzzer target: the input is one page frame. Decoding a damaged frame must
// end in an internal error, never a crash; a frame that decodes must encode
// again and decode to the same records. Searching the frame's records where
// they lie must never crash either, and on a frame that decodes to records in
// key order, a walk through them must meet the records decoding gives.
#include <algorithm>
#include <cstdlib>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/stored_records.h"

namespace {

bool sameRecord(const zdb::RecordView& a, const zdb::RecordView& b) {
  return std::equal(a.bytes.begin(), a.bytes.end(), b.bytes.begin(), b.bytes.end()) && a.keyLength == b.keyLength;
}

bool inKeyOrder(const zdb::PageRecords& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (zdb::compareKeys(records[i].key(), records[i - 1].key()) <= 0) return false;
  }
  return true;
}

// `decoded`: what decoding the frame gave, or null when it failed.
void walkStoredRecords(zdb::ByteView frame, const zdb::DecodedPage* decoded) {
  zdb::ZdbPageHeader header;
  try {
    header = zdb::checkedPageHeader(frame);
  } catch (const zdb::InternalError&) {
    return;
  }
  const bool compare = decoded != nullptr && inKeyOrder(decoded->records);
  zdb::StoredRecords stored;
  stored.hold(frame, header);
  try {
    std::size_t i = 0;
    for (auto at = stored.find({}, zdb::KeyBound::kAtOrAbove); at.record; ++i) {
      if (compare && (i >= decoded->records.size() || at.index != i || !sameRecord(*at.record, decoded->records[i]))) {
        std::abort();
      }
      const zdb::Bytes key(at.record->key().begin(), at.record->key().end());
      at = stored.find(key, zdb::KeyBound::kAbove);
    }
    if (compare && i != decoded->records.size()) std::abort();
  } catch (const zdb::InternalError&) {
    if (decoded != nullptr) std::abort();  // the whole frame decodes: reading it cannot fail
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zdb::ByteView input(data, size);
  zdb::DecodedPage page;
  try {
    page = zdb::decodePage(input);
  } catch (const zdb::InternalError&) {
    walkStoredRecords(input, nullptr);
    return 0;
  }
  walkStoredRecords(input, &page);
  const std::size_t estimate = zdb::sizeEstimateOf(page.records, page.header.level);
  if (estimate > 0xFFFF) return 0;
  zdb::Bytes frame;
  try {
    frame = zdb::encodePage(page.records, page.header.level, static_cast<std::uint16_t>(estimate));
  } catch (const zdb::InternalError&) {
    return 0;  // too big for one frame: the decoder may accept what the encoder refuses
  }
  const zdb::DecodedPage again = zdb::decodePage(frame);
  if (again.records.size() != page.records.size()) std::abort();
  for (std::size_t i = 0; i < page.records.size(); ++i) {
    if (!sameRecord(page.records[i], again.records[i])) std::abort();
  }
  return 0;
}
