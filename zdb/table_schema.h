// A table's schema as the engine works with it: the field, memo and key
// descriptors built and checked from an application's file declaration. The
// table object holds one; key values, rows and the stored table definition are
// all made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zdb/charset.h"
#include "zdb/declaration.h"
#include "zdb/record_descriptor.h"
#include "zdb/row_fields.h"

namespace zdb {

inline constexpr std::size_t kMaxKeys = 240;
inline constexpr std::size_t kMaxMemos = 255;

struct KeyComponent {
  std::uint16_t field = 0;  // 0-based field number
  std::uint8_t type = 0;    // the field's type code
  std::uint16_t offset = 0;
  std::uint16_t size = 0;
  bool descending = false;
};

struct KeyDescriptor {
  std::string name;
  std::optional<std::string> externalName;
  std::uint8_t flags = 0;
  std::uint8_t number = 0;  // position among the table's keys, stored in its entries
  charset::CharSet charSet = charset::CharSet::kAnsi;  // OEM for a table with the OEM attribute
  std::vector<KeyComponent> components;

  bool has(KeyFlag flag) const { return (flags & flag) != 0; }
};

struct MemoDescriptor {
  std::string name;
  std::optional<std::string> externalName;
  std::uint16_t size = 0;
  std::uint16_t flags = 0;
};

struct TableSchema {
  std::uint16_t recordLength = 0;
  bool oem = false;
  std::vector<FieldDescriptor> fields;
  std::vector<TextRun> textRuns;  // of the fields, for the OEM conversion of rows
  std::vector<MemoDescriptor> memos;
  std::vector<KeyDescriptor> keys;
};

// Builds the schema of a declaration. Returns 0, or 47 (record longer than
// 64000 or not matching its buffer, more than 240 keys, 256 or more memos, a
// component that names no field), 75 (a bad descriptor, an array as a key
// component) or 79 (an unsupported field type).
int buildTableSchema(const FileDeclaration& declaration, TableSchema& schema);

// A component over a field (also for dynamic keys, whose components are
// given when they are built).
KeyComponent componentOf(const FieldDescriptor& field, bool descending);

// The components of a dynamic key from its component text: field names
// separated by commas, each optionally led by "+" (ascending, the default) or
// "-" (descending); blanks are ignored and names compared without regard to
// case. Returns 0, or 76 for an empty name or one that is not a field.
int parseDynamicComponents(const TableSchema& schema, std::string_view text, std::vector<KeyComponent>& components);

}  // namespace zdb
