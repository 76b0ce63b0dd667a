#include "zdb/key_value.h"

#include <algorithm>
#include <array>

#include "zdb/charset.h"
#include "zdb/record_kinds.h"

namespace zdb {

namespace {

using Span = std::span<std::uint8_t>;

void complement(Span bytes) {
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
}

// The component's bytes in the row; a row shorter than the record (which a
// valid schema never sees) reads as zero bytes.
ByteView storedBytes(const KeyComponent& c, ByteView row) {
  if (c.offset >= row.size()) return {};
  return row.subspan(c.offset, std::min<std::size_t>(c.size, row.size() - c.offset));
}

// The text of a text component, cut at its terminator or count and padded
// with zero bytes to the component's size.
void cutText(std::uint8_t type, Span text) {
  if (type == kCString) {
    const auto nul = std::find(text.begin(), text.end(), 0);
    std::fill(nul, text.end(), 0);
  } else if (type == kPString && !text.empty()) {
    const std::size_t count = std::min<std::size_t>(text[0], text.size() - 1);
    std::copy_n(text.begin() + 1, count, text.begin());
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(count), text.end(), 0);
  }
}

using ByteMap = std::array<std::uint8_t, 256>;

// What a text byte becomes before collation: converted to OEM for an OEM
// table, then upper case for a case-insensitive key. One table for both, so
// that a key's text is passed over once before its weights.
const ByteMap& textMap(charset::CharSet charSet, bool caseInsensitive) {
  static const std::array<ByteMap, 4> maps = [] {
    std::array<ByteMap, 4> built{};
    for (int m = 0; m < 4; ++m) {
      const auto set = m / 2 == 1 ? charset::CharSet::kOem : charset::CharSet::kAnsi;
      for (int c = 0; c < 256; ++c) {
        auto b = static_cast<std::uint8_t>(c);
        if (set == charset::CharSet::kOem) b = charset::ansiToOem(b);
        if (m % 2 == 1) b = charset::toUpper(b, set);
        built[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] = b;
      }
    }
    return built;
  }();
  return maps[(charSet == charset::CharSet::kOem ? 2u : 0u) + (caseInsensitive ? 1u : 0u)];
}

// The weight of each text byte through textMap, and whether it is one of
// the characters that collate to two weights: a key's text is mostly
// weighed in one pass.
struct TextWeights {
  ByteMap weight{};
  std::array<bool, 256> collatesToTwo{};
};

const TextWeights& textWeights(charset::CharSet charSet, bool caseInsensitive) {
  static const std::array<TextWeights, 4> weights = [] {
    std::array<TextWeights, 4> built{};
    for (int m = 0; m < 4; ++m) {
      const auto set = m / 2 == 1 ? charset::CharSet::kOem : charset::CharSet::kAnsi;
      const ByteMap& map = textMap(set, m % 2 == 1);
      for (std::size_t c = 0; c < 256; ++c) {
        built[static_cast<std::size_t>(m)].weight[c] = charset::collationWeight(map[c], set);
        built[static_cast<std::size_t>(m)].collatesToTwo[c] = charset::collatesToTwo(map[c], set);
      }
    }
    return built;
  }();
  return weights[(charSet == charset::CharSet::kOem ? 2u : 0u) + (caseInsensitive ? 1u : 0u)];
}

void collateText(std::uint8_t type, Span text, charset::CharSet charSet, bool caseInsensitive) {
  cutText(type, text);
  const TextWeights& weights = textWeights(charSet, caseInsensitive);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!weights.collatesToTwo[text[i]]) {
      text[i] = weights.weight[text[i]];
      continue;
    }
    // From the first character with two weights on, the weights run ahead
    // of the text: the rest is mapped, then collated on its own (what comes
    // before it took one place a byte).
    const ByteMap& map = textMap(charSet, caseInsensitive);
    const Span rest = text.subspan(i);
    for (std::uint8_t& b : rest) b = map[b];
    charset::collateInPlace(rest, charSet);
    return;
  }
}

void reverseFlipSign(Span bytes) {
  std::reverse(bytes.begin(), bytes.end());
  if (!bytes.empty()) bytes[0] ^= 0x80;
}

void encodeReal(Span bytes) {
  std::reverse(bytes.begin(), bytes.end());
  if (bytes.empty()) return;
  if ((bytes[0] & 0x80) == 0) {
    bytes[0] |= 0x80;
  } else {
    complement(bytes);
  }
}

void encodePackedDecimal(Span bytes) {
  if (bytes.empty()) return;
  if ((bytes[0] & 0xF0) != 0) {  // negative: the sign sits in the high half
    bytes[0] &= 0x0F;
    complement(bytes);
  }
  bytes[0] ^= 0x80;
}

// Appends the component's bytes to `out`, encoded where they stand.
void appendComponent(const KeyComponent& c, charset::CharSet charSet, bool caseInsensitive, ByteView row, Bytes& out) {
  const std::size_t at = out.size();
  const ByteView stored = storedBytes(c, row);
  out.resize(at + c.size, 0);
  std::copy(stored.begin(), stored.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  const Span bytes = Span(out).subspan(at);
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
    case kPString: collateText(c.type, bytes, charSet, caseInsensitive); break;
    default: break;  // every other type: the bytes as stored
  }
  if (c.descending) complement(bytes);
}

void appendKeyValue(const KeyDescriptor& key, ByteView row, Bytes& out) {
  for (const KeyComponent& c : key.components) {
    appendComponent(c, key.charSet, key.has(kKeyCaseInsensitive), row, out);
  }
}

std::size_t valueLength(const KeyDescriptor& key) {
  std::size_t length = 0;
  for (const KeyComponent& c : key.components) length += c.size;
  return length;
}

}  // namespace

Bytes componentValue(const KeyComponent& c, charset::CharSet charSet, bool caseInsensitive, ByteView row) {
  Bytes bytes;
  appendComponent(c, charSet, caseInsensitive, row, bytes);
  return bytes;
}

Bytes keyValue(const KeyDescriptor& key, ByteView row) {
  Bytes value;
  value.reserve(valueLength(key));
  appendKeyValue(key, row, value);
  return value;
}

bool isBlank(const KeyDescriptor& key, ByteView row) {
  return std::all_of(key.components.begin(), key.components.end(), [row](const KeyComponent& c) {
    const ByteView bytes = storedBytes(c, row);
    const bool cut = bytes.size() < c.size;  // the missing bytes read as zeros
    if (c.type == kString || c.type == kGroup) {
      return !cut && std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == ' '; });
    }
    if (c.type == kCString || c.type == kPString) return c.size == 0 || bytes.empty() || bytes[0] == 0;
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
  });
}

bool sameComponents(const KeyDescriptor& key, ByteView a, ByteView b) {
  return std::all_of(key.components.begin(), key.components.end(), [a, b](const KeyComponent& c) {
    const ByteView x = storedBytes(c, a);
    const ByteView y = storedBytes(c, b);
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  });
}

ZdbRecord makeEntry(const KeyDescriptor& key, std::uint32_t table, ByteView row, std::uint32_t recordNumber) {
  ZdbRecord entry;
  entry.bytes.reserve(kIdLength + 1 + valueLength(key) + kIdLength);
  fillEntry(entry, key, table, row, recordNumber);
  return entry;
}

void fillEntry(ZdbRecord& entry, const KeyDescriptor& key, std::uint32_t table, ByteView row, std::uint32_t recordNumber) {
  const ZdbId tableId = idBytes(table);
  const ZdbId recordId = idBytes(recordNumber);
  entry.bytes.assign(tableId.begin(), tableId.end());
  entry.bytes.push_back(key.number);
  appendKeyValue(key, row, entry.bytes);
  entry.bytes.insert(entry.bytes.end(), recordId.begin(), recordId.end());
  entry.keyLength = static_cast<std::uint16_t>(key.has(kKeyDuplicates) ? entry.bytes.size() : entry.bytes.size() - 4);
}

}  // namespace zdb
