// Typed references to the fields, keys and memos of a data file's shared
// buffers, so that procedures read and write `ZOR_LAST_NAME` as text and
// `ASS_MEETD` as a number. Text is read as stored (blank padded) and written
// cut or padded with spaces to the field's length; LONGs are little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/data_file.h"
#include "zdb/record_descriptor.h"

namespace data {

struct Field {
  DataFile* file;
  std::uint16_t number;  // 1 for the first field of the record
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t length;
  zdb::FieldType type;

  std::span<std::uint8_t> bytes() const;
};

struct StringField : Field {
  constexpr StringField(DataFile* file, std::uint16_t number, std::string_view name, std::uint16_t offset,
                        std::uint16_t length)
      : Field{file, number, name, offset, length, zdb::kString} {}

  std::string get() const;
  void set(std::string_view text) const;
};

struct LongField : Field {
  constexpr LongField(DataFile* file, std::uint16_t number, std::string_view name, std::uint16_t offset)
      : Field{file, number, name, offset, 4, zdb::kLong} {}

  std::int32_t get() const;
  void set(std::int32_t value) const;
};

struct KeyRef {
  DataFile* file;
  std::size_t index;

  zdb::KeyDeclaration& declaration() const { return file->keys[index]; }
  operator zdb::KeyDeclaration&() const { return declaration(); }
};

struct MemoRef {
  DataFile* file;
  std::size_t index;

  zdb::MemoDeclaration& declaration() const { return file->memos[index]; }
  std::string get() const;  // the whole buffer, blank padded
  void set(std::string_view text) const;
};

}  // namespace data
