#include "zdb/row_fields.h"

#include <algorithm>

#include "zdb/charset.h"

namespace zdb {

namespace {

// The field's bytes within the row (cut at the row's end, should a caller
// hand a shorter row than the record length).
std::span<std::uint8_t> bytesOf(const FieldDescriptor& f, std::span<std::uint8_t> row) {
  if (f.offset >= row.size()) return {};
  return row.subspan(f.offset, std::min<std::size_t>(f.size, row.size() - f.offset));
}

template <typename Convert>
void convertText(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row, Convert convert) {
  for (const FieldDescriptor& f : fields) {
    if (f.overlay || !isTextType(f.type)) continue;
    std::span<std::uint8_t> bytes = bytesOf(f, row);
    if (f.type != kPString) {
      convert(bytes);
      continue;
    }
    const std::size_t width = f.elementWidth();
    for (std::size_t at = 0; width > 0 && at < bytes.size(); at += width) {
      std::span<std::uint8_t> element = bytes.subspan(at, std::min(width, bytes.size() - at));
      convert(element.subspan(1));
    }
  }
}

}  // namespace

void clearRecord(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  for (const FieldDescriptor& f : fields) {
    if (f.overlay || f.type == kGroup) continue;
    std::span<std::uint8_t> bytes = bytesOf(f, row);
    std::fill(bytes.begin(), bytes.end(), f.type == kString ? ' ' : 0);
  }
}

void convertRowToOem(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  convertText(fields, row, [](std::span<std::uint8_t> text) { charset::ansiToOem(text); });
}

void convertRowToAnsi(const std::vector<FieldDescriptor>& fields, std::span<std::uint8_t> row) {
  convertText(fields, row, [](std::span<std::uint8_t> text) { charset::oemToAnsi(text); });
}

}  // namespace zdb
