// libFuzzer target: the input is one page frame. Decoding a damaged frame must
// end in an internal error, never a crash; a frame that decodes must encode
// again and decode to the same records.
#include <algorithm>
#include <cstdlib>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zdb::DecodedPage page;
  try {
    page = zdb::decodePage(zdb::ByteView(data, size));
  } catch (const zdb::InternalError&) {
    return 0;
  }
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
    const zdb::RecordView before = page.records[i], after = again.records[i];
    if (!std::equal(before.bytes.begin(), before.bytes.end(), after.bytes.begin(), after.bytes.end()) ||
        before.keyLength != after.keyLength) {
      std::abort();
    }
  }
  return 0;
}
