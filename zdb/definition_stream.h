// The table definition: the byte stream, stored in a table's definition
// blocks, that records the schema the table was created with, so that an open
// can tell whether the application's declaration still fits the stored rows.
//
// Stream values: u8; u16 little-endian; text = the bytes and a NUL, where an
// empty text is 00 00 and a missing one 00 01. Contents, in order: version (1),
// record length, numbers of fields, memos and keys; per field its type code,
// offset, name, element count, size, overlay flag, field number, then the
// declared length and picture (text types) or the digits and decimal places
// (decimal types); per memo its name, external name, size and flags; per key
// its name, external name, flags, component count and per component the field
// number (0-based) and direction (1 descending).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zdb/record.h"
#include "zdb/table_schema.h"

namespace zdb {

inline constexpr std::uint16_t kDefinitionVersion = 1;

using StoredText = std::optional<std::string>;  // none: a missing text

struct DefinitionField {
  std::uint8_t type = 0;
  std::uint16_t offset = 0;
  StoredText name;
  std::uint16_t elementCount = 1;
  std::uint16_t size = 0;
  std::uint16_t overlay = 0;
  std::uint16_t number = 0;
  std::uint16_t declaredLength = 0;  // text types
  StoredText picture;                // text types
  std::uint8_t decimalDigits = 0;    // decimal types
  std::uint8_t decimalPlaces = 0;    // decimal types
};

struct DefinitionMemo {
  StoredText name;
  StoredText externalName;
  std::uint16_t size = 0;
  std::uint16_t flags = 0;
};

struct DefinitionComponent {
  std::uint16_t field = 0;
  std::uint16_t direction = 0;  // 1 descending, 0 ascending
};

struct DefinitionKey {
  StoredText name;
  StoredText externalName;
  std::uint8_t flags = 0;
  std::vector<DefinitionComponent> components;
};

struct TableDefinition {
  std::uint16_t version = kDefinitionVersion;
  std::uint16_t recordLength = 0;
  std::vector<DefinitionField> fields;
  std::vector<DefinitionMemo> memos;
  std::vector<DefinitionKey> keys;
};

TableDefinition definitionOf(const TableSchema& schema);

Bytes writeDefinitionStream(const TableDefinition& definition);
// None when the stream is cut short, has bytes left over or a malformed text.
std::optional<TableDefinition> readDefinitionStream(ByteView stream);

// The definition block records of a stream: 512-byte pieces numbered from 0,
// the last holding the remainder.
std::vector<ZdbRecord> definitionBlocks(std::uint32_t table, ByteView stream);
// The stream from a table's definition blocks in any order; none unless they
// are numbered 0, 1, ... without a gap and every block but the last is full.
std::optional<Bytes> joinDefinitionBlocks(const std::vector<ZdbRecord>& blocks);

// 0 when a stored definition fits the schema, 47 when it differs in anything
// the rows or entries depend on (version, record length, the numbers of
// fields, memos and keys, a field's type, offset, element count, size,
// overlay flag or number, a key's flags or components) or cannot be read.
// Names, external names, pictures, declared text lengths, decimal digits and
// memo sizes and flags may differ.
int compareDefinition(const TableDefinition& stored, const TableSchema& schema);
int compareDefinition(ByteView storedStream, const TableSchema& schema);

}  // namespace zdb
