#include "zdb/key_value.h"

#include <algorithm>

#include "zdb/charset.h"
#include "zdb/record_kinds.h"

namespace zdb {

namespace {

void complement(Bytes& bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
}

// The component's bytes in the row; a row shorter than the record (which a
// valid schema never sees) reads as zero bytes.
Bytes storedBytes(const KeyComponent& c, ByteView row) {
  Bytes bytes(c.size, 0);
  if (c.offset < row.size()) {
    const std::size_t n = std::min<std::size_t>(c.size, row.size() - c.offset);
    std::copy_n(row.begin() + c.offset, n, bytes.begin());
  }
  return bytes;
}

// The text of a text component, cut at its terminator or count and padded
// with zero bytes to the component's size.
Bytes textBytes(std::uint8_t type, Bytes stored) {
  if (type == kCString) {
    const auto nul = std::find(stored.begin(), stored.end(), 0);
    std::fill(nul, stored.end(), 0);
  } else if (type == kPString && !stored.empty()) {
    const std::size_t count = std::min<std::size_t>(stored[0], stored.size() - 1);
    std::copy_n(stored.begin() + 1, count, stored.begin());
    std::fill(stored.begin() + static_cast<std::ptrdiff_t>(count), stored.end(), 0);
  }
  return stored;
}

Bytes collatedText(std::uint8_t type, Bytes stored, charset::CharSet charSet, bool caseInsensitive) {
  Bytes text = textBytes(type, std::move(stored));
  if (charSet == charset::CharSet::kOem) charset::ansiToOem(text);
  if (caseInsensitive) {
    for (std::uint8_t& c : text) c = charset::toUpper(c, charSet);
  }
  return charset::collate(text, charSet);
}

void reverseFlipSign(Bytes& bytes) {
  std::reverse(bytes.begin(), bytes.end());
  if (!bytes.empty()) bytes[0] ^= 0x80;
}

void encodeReal(Bytes& bytes) {
  std::reverse(bytes.begin(), bytes.end());
  if (bytes.empty()) return;
  if ((bytes[0] & 0x80) == 0) {
    bytes[0] |= 0x80;
  } else {
    complement(bytes);
  }
}

void encodePackedDecimal(Bytes& bytes) {
  if (bytes.empty()) return;
  if ((bytes[0] & 0xF0) != 0) {  // negative: the sign sits in the high half
    bytes[0] &= 0x0F;
    complement(bytes);
  }
  bytes[0] ^= 0x80;
}

}  // namespace

Bytes componentValue(const KeyComponent& c, charset::CharSet charSet, bool caseInsensitive, ByteView row) {
  Bytes bytes = storedBytes(c, row);
  switch (c.type) {
    case kShort:
    case kLong: reverseFlipSign(bytes); break;
    case kUShort:
    case kULong: std::reverse(bytes.begin(), bytes.end()); break;
    case kSReal:
    case kReal: encodeReal(bytes); break;
    case kDecimal: encodePackedDecimal(bytes); break;
    case kString:
    case kCString:
    case kPString: bytes = collatedText(c.type, std::move(bytes), charSet, caseInsensitive); break;
    default: break;  // every other type: the bytes as stored
  }
  if (c.descending) complement(bytes);
  return bytes;
}

Bytes keyValue(const KeyDescriptor& key, ByteView row) {
  Bytes value;
  for (const KeyComponent& c : key.components) {
    const Bytes bytes = componentValue(c, key.charSet, key.has(kKeyCaseInsensitive), row);
    value.insert(value.end(), bytes.begin(), bytes.end());
  }
  return value;
}

bool isBlank(const KeyDescriptor& key, ByteView row) {
  return std::all_of(key.components.begin(), key.components.end(), [row](const KeyComponent& c) {
    const Bytes bytes = storedBytes(c, row);
    if (c.type == kString || c.type == kGroup) {
      return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == ' '; });
    }
    if (c.type == kCString || c.type == kPString) return bytes.empty() || bytes[0] == 0;
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
  });
}

ZdbRecord makeEntry(const KeyDescriptor& key, std::uint32_t table, ByteView row, std::uint32_t recordNumber) {
  const ZdbId tableId = idBytes(table);
  const ZdbId recordId = idBytes(recordNumber);
  ZdbRecord entry;
  entry.bytes.assign(tableId.begin(), tableId.end());
  entry.bytes.push_back(key.number);
  const Bytes value = keyValue(key, row);
  entry.bytes.insert(entry.bytes.end(), value.begin(), value.end());
  entry.bytes.insert(entry.bytes.end(), recordId.begin(), recordId.end());
  entry.keyLength = static_cast<std::uint16_t>(key.has(kKeyDuplicates) ? entry.bytes.size() : entry.bytes.size() - 4);
  return entry;
}

}  // namespace zdb
