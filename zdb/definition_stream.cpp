/*
 * Converts a table's schema into a definition, the definition into a byte stream, and the stream
 * into numbered blocks, and takes the same path back from blocks to definition. The stream opens
 * with five 16-bit words, the last three of them counts, followed by the fields, memos and keys in
 * that order. Writer and reader must agree on each entry's layout, because nothing in the stream
 * marks where an entry starts. Damaged input yields an empty optional rather than a partial
 * result. The comparison at the end decides whether a stored definition fits the one the
 * application declares.
 */
#include "zdb/definition_stream.h"

#include <algorithm>

#include "zdb/byte_reader.h"
#include "zdb/error_codes.h"
#include "zdb/record_kinds.h"

namespace zdb {

namespace {

class StreamWriter {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  // Characters are followed by a zero, so "AB" becomes 41 42 00. A leading zero therefore means
  // there are no characters, and a second byte tells empty from missing. The text must hold no
  // zero byte itself, since the reader stops at the first one.
  void text(const StoredText& t) {
    if (!t.has_value() || t->empty()) {
      u8(0);
      u8(t.has_value() ? 0 : 1);
      return;
    }
    bytes.insert(bytes.end(), t->begin(), t->end());
    u8(0);
  }
  Bytes bytes;
};

class StreamReader : public ByteReader {
 public:
  using ByteReader::ByteReader;

  // Empty (00 00) and missing (00 01) texts read back as different values.
  bool text(StoredText& t) {
    // This view does not advance the reader; only u8 and take below consume bytes.
    const ByteView rest = this->rest();
    if (rest.empty()) return false;
    if (rest[0] == 0) {
      std::uint8_t nul = 0, marker = 0;
      if (!u8(nul) || !u8(marker) || marker > 1) return false;
      t = marker == 1 ? StoredText{} : StoredText{std::string{}};
      return true;
    }
    const auto nul = std::find(rest.begin(), rest.end(), 0);
    if (nul == rest.end()) return false;
    ByteView chars;
    // Cannot fail, as the zero was found within the remaining bytes. The zero itself is left for
    // the u8 below.
    take(static_cast<std::size_t>(nul - rest.begin()), chars);
    t = std::string(chars.begin(), chars.end());
    std::uint8_t terminator = 0;
    return u8(terminator);
  }
};

// The type, read first, decides which trailing values follow. Reading them for another type would
// shift everything after this field.
bool readField(StreamReader& in, DefinitionField& f) {
  if (!in.u8(f.type) || !in.u16(f.offset) || !in.text(f.name) || !in.u16(f.elementCount) || !in.u16(f.size) ||
      !in.u16(f.overlay) || !in.u16(f.number)) {
    return false;
  }
  if (isTextType(f.type)) return in.u16(f.declaredLength) && in.text(f.picture);
  if (isDecimalType(f.type)) return in.u8(f.decimalDigits) && in.u8(f.decimalPlaces);
  return true;
}

bool readMemo(StreamReader& in, DefinitionMemo& m) {
  return in.text(m.name) && in.text(m.externalName) && in.u16(m.size) && in.u16(m.flags);
}

bool readKey(StreamReader& in, DefinitionKey& k) {
  std::uint16_t count = 0;
  if (!in.text(k.name) || !in.text(k.externalName) || !in.u8(k.flags) || !in.u16(count)) return false;
  // A component takes four bytes, so a count of 3 needs 12 more. Checking before the resize keeps
  // a damaged count from allocating for data that is not there.
  if (count * 4u > in.remaining()) return false;
  k.components.resize(count);
  for (DefinitionComponent& c : k.components) {
    if (!in.u16(c.field) || !in.u16(c.direction)) return false;
  }
  return true;
}

template <typename T, typename Read>
bool readAll(StreamReader& in, std::vector<T>& items, Read read) {
  for (T& item : items) {
    if (!read(in, item)) return false;
  }
  return true;
}

// Name, declared length, picture and decimal digits are left out, so a change in those alone still
// counts as the same field.
bool sameField(const DefinitionField& a, const DefinitionField& b) {
  return a.type == b.type && a.offset == b.offset && a.elementCount == b.elementCount && a.size == b.size &&
         a.overlay == b.overlay && a.number == b.number;
}

bool sameKey(const DefinitionKey& a, const DefinitionKey& b) {
  // Names do not count here either. Given both end iterators, std::equal also refuses lists of
  // different length, and the order of components matters.
  return a.flags == b.flags &&
         std::equal(a.components.begin(), a.components.end(), b.components.begin(), b.components.end(),
                    [](const DefinitionComponent& x, const DefinitionComponent& y) {
                      return x.field == y.field && x.direction == y.direction;
                    });
}

}  // namespace

TableDefinition definitionOf(const TableSchema& schema) {
  TableDefinition d;
  d.recordLength = schema.recordLength;
  for (const FieldDescriptor& f : schema.fields) {
    // The values are matched to members by position, so this list must follow the member order of
    // DefinitionField.
    d.fields.push_back(DefinitionField{f.type, f.offset, f.name, f.elementCount, f.size,
                                       static_cast<std::uint16_t>(f.overlay ? 1 : 0), f.number, f.declaredLength,
                                       f.picture, f.decimalDigits, f.decimalPlaces});
  }
  for (const MemoDescriptor& m : schema.memos) {
    d.memos.push_back(DefinitionMemo{m.name, m.externalName, m.size, m.flags});
  }
  for (const KeyDescriptor& k : schema.keys) {
    DefinitionKey key{k.name, k.externalName, k.flags, {}};
    for (const KeyComponent& c : k.components) {
      key.components.push_back(DefinitionComponent{c.field, static_cast<std::uint16_t>(c.descending ? 1 : 0)});
    }
    d.keys.push_back(std::move(key));
  }
  return d;
}

Bytes writeDefinitionStream(const TableDefinition& d) {
  StreamWriter out;
  out.u16(d.version);
  out.u16(d.recordLength);
  out.u16(static_cast<std::uint16_t>(d.fields.size()));
  out.u16(static_cast<std::uint16_t>(d.memos.size()));
  out.u16(static_cast<std::uint16_t>(d.keys.size()));
  for (const DefinitionField& f : d.fields) {
    out.u8(f.type);
    out.u16(f.offset);
    out.text(f.name);
    out.u16(f.elementCount);
    out.u16(f.size);
    out.u16(f.overlay);
    out.u16(f.number);
    // These branches must test the same types in the same order as readField.
    if (isTextType(f.type)) {
      out.u16(f.declaredLength);
      out.text(f.picture);
    } else if (isDecimalType(f.type)) {
      out.u8(f.decimalDigits);
      out.u8(f.decimalPlaces);
    }
  }
  for (const DefinitionMemo& m : d.memos) {
    out.text(m.name);
    out.text(m.externalName);
    out.u16(m.size);
    out.u16(m.flags);
  }
  for (const DefinitionKey& k : d.keys) {
    out.text(k.name);
    out.text(k.externalName);
    out.u8(k.flags);
    out.u16(static_cast<std::uint16_t>(k.components.size()));
    for (const DefinitionComponent& c : k.components) {
      out.u16(c.field);
      out.u16(c.direction);
    }
  }
  // The buffer is a member of a local object, so without the move the return would copy it.
  return std::move(out.bytes);
}

std::optional<TableDefinition> readDefinitionStream(ByteView stream) {
  StreamReader in(stream);
  TableDefinition d;
  std::uint16_t fields = 0, memos = 0, keys = 0;
  if (!in.u16(d.version) || !in.u16(d.recordLength) || !in.u16(fields) || !in.u16(memos) || !in.u16(keys)) {
    return std::nullopt;
  }
  // Every entry takes at least two bytes: a damaged count must not allocate much.
  if ((fields + memos + keys) * 2u > in.remaining()) return std::nullopt;
  d.fields.resize(fields);
  d.memos.resize(memos);
  d.keys.resize(keys);
  // Bytes left over after the last key make the stream invalid, just as missing ones do.
  if (!readAll(in, d.fields, readField) || !readAll(in, d.memos, readMemo) || !readAll(in, d.keys, readKey) ||
      !in.atEnd()) {
    return std::nullopt;
  }
  return d;
}

std::vector<ZdbRecord> definitionBlocks(std::uint32_t table, ByteView stream) {
  std::vector<ZdbRecord> blocks;
  for (std::size_t at = 0; at < stream.size(); at += kDefinitionBlockSize) {
    const auto piece = stream.subspan(at, std::min(kDefinitionBlockSize, stream.size() - at));
    // The block's number is the count of blocks before it, so numbering starts at 0. An empty
    // stream gives no blocks.
    blocks.push_back(definitionBlockRecord(table, static_cast<std::uint16_t>(blocks.size()), piece));
  }
  return blocks;
}

// Accepts the blocks in any order and sorts them by number into slots.
std::optional<Bytes> joinDefinitionBlocks(const std::vector<ZdbRecord>& blocks) {
  std::vector<const ZdbRecord*> ordered(blocks.size(), nullptr);
  for (const ZdbRecord& block : blocks) {
    const std::optional<std::uint16_t> number = definitionBlockNumber(block);
    // With n blocks, n different numbers below n fill every slot, so the loop below meets no null
    // pointer. Three blocks numbered 0, 1, 3 or 0, 1, 1 are refused.
    if (!number || *number >= ordered.size() || ordered[*number] != nullptr) return std::nullopt;
    ordered[*number] = &block;
  }
  Bytes stream;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const ByteView data = ordered[i]->data();
    // Only the last block may be short; a short one earlier would mean bytes are missing in the
    // middle.
    if (i + 1 < ordered.size() && data.size() != kDefinitionBlockSize) return std::nullopt;
    stream.insert(stream.end(), data.begin(), data.end());
  }
  return stream;
}

int compareDefinition(const TableDefinition& stored, const TableSchema& schema) {
  // Bringing the schema into stored form first puts both sides in the same terms, with overlay and
  // direction as 0 or 1.
  const TableDefinition declared = definitionOf(schema);
  // Memos are compared by number alone, while fields and keys must match one by one in order.
  const bool same = stored.version == declared.version && stored.recordLength == declared.recordLength &&
                    stored.memos.size() == declared.memos.size() &&
                    std::equal(stored.fields.begin(), stored.fields.end(), declared.fields.begin(),
                               declared.fields.end(), sameField) &&
                    std::equal(stored.keys.begin(), stored.keys.end(), declared.keys.begin(), declared.keys.end(),
                               sameKey);
  return same ? kOk : kInvalidRecordDeclaration;
}

int compareDefinition(ByteView storedStream, const TableSchema& schema) {
  const std::optional<TableDefinition> stored = readDefinitionStream(storedStream);
  // An unreadable stream gets the same answer as a definition that differs.
  if (!stored) return kInvalidRecordDeclaration;
  return compareDefinition(*stored, schema);
}

}  // namespace zdb
