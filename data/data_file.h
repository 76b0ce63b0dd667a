// A data file of the program: its file declaration (the one the procedures and
// the engine share for the whole run), the label shown in messages about it,
// and its use count (how many procedures are using it right now).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zdb/declaration.h"
#include "zdb/record_descriptor.h"
#include "zdb/row_fields.h"

namespace data {

struct Field;

struct KeySpec {
  std::string_view name;
  std::uint8_t flags;
  std::initializer_list<const Field*> components;  // all ascending
};

struct MemoSpec {
  std::string_view name;
  std::uint16_t size;
};

struct DataFile : zdb::FileDeclaration {
  DataFile(std::string_view label, std::string_view prefix, std::string fileName, std::uint8_t attributes,
           std::uint32_t recordLength, std::span<const Field* const> fields, std::initializer_list<KeySpec> keys,
           std::initializer_list<MemoSpec> memos);

  const std::string label;                         // "zorb", "ASSOC", ...
  const std::vector<zdb::FieldDescriptor> fields;  // the record descriptor, parsed
  const std::vector<zdb::EmptyRun> emptyRecord;    // what clearing the record fills
  std::int32_t useCount = 0;
};

// Every field to its empty value (text to spaces, LONGs to 0), by the descriptor.
void clearRecord(DataFile& file);
// Every memo buffer to spaces.
void clearMemos(DataFile& file);

}  // namespace data
