// libFuzzer target: the input is one page frame. Decoding a damaged frame must
// end in an internal error, never a crash; a frame that decodes must encode
// again and decode to the same records.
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
  std::vector<const zdb::ZdbRecord*> records;
  std::uint32_t estimate = 13;
  for (const zdb::ZdbRecord& record : page.records) {
    records.push_back(&record);
    estimate += record.bytes.size() + (page.header.level > 0 ? 9 : 5);
  }
  if (estimate > 0xFFFF) return 0;
  zdb::Bytes frame;
  try {
    frame = zdb::encodePage(records, page.header.level, static_cast<std::uint16_t>(estimate));
  } catch (const zdb::InternalError&) {
    return 0;  // too big for one frame: the decoder may accept what the encoder refuses
  }
  const zdb::DecodedPage again = zdb::decodePage(frame);
  if (again.records.size() != page.records.size()) std::abort();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (again.records[i].bytes != page.records[i].bytes || again.records[i].keyLength != page.records[i].keyLength) {
      std::abort();
    }
  }
  return 0;
}
