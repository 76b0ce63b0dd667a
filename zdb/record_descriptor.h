// The record descriptor: the byte stream with which an application describes
// its record to the engine, and the field descriptors the engine parses from it.
//
// Stream format (u16 values little-endian):
//   element := group | field
//   group   := 0x16, u16 offset, name, dims, element..., 0x00
//   field   := code, u16 offset, name, dims, params
//   params  := u16 declared length, picture   for the text codes 18, 19, 20
//              u8 digits, u8 decimal places    for the decimal codes 10, 11
//              nothing                         otherwise
//   name, picture := u8 length, bytes;  dims := u8 count, count x u16 dimension
// A record descriptor is one group at offset 0 with no dimensions, whose
// members are the record's fields; offsets are from the start of the record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zdb/record.h"

namespace zdb {

enum FieldType : std::uint8_t {
  kByte = 1,
  kShort = 2,
  kUShort = 3,
  kDate = 4,  // only inside overlaid storage
  kTime = 5,  // only inside overlaid storage
  kLong = 6,
  kULong = 7,
  kSReal = 8,
  kReal = 9,
  kDecimal = 10,   // packed decimal, sign in the high half of the first byte
  kPDecimal = 11,  // only inside overlaid storage
  kBFloat4 = 13,   // only inside overlaid storage
  kBFloat8 = 14,   // only inside overlaid storage
  kString = 18,    // fixed text, blank padded
  kCString = 19,   // text ending with NUL
  kPString = 20,   // text led by a length byte
  kGroup = 22,
};

inline constexpr std::uint8_t kEndOfGroup = 0x00;
inline constexpr std::size_t kMaxDimensions = 4;
inline constexpr std::uint32_t kMaxRecordSize = 64000;  // also the longest terminated or counted text

bool isTextType(std::uint8_t type);
bool isDecimalType(std::uint8_t type);

struct FieldDescriptor {
  std::uint8_t type = 0;
  std::uint16_t offset = 0;
  std::string name;                     // full name, as "ZOR:LAST_NAME"
  std::vector<std::uint16_t> dimensions;  // empty for a plain field
  std::uint16_t elementCount = 1;       // product of the dimensions
  std::uint16_t size = 0;               // bytes: elementCount x element width
  bool overlay = false;                 // lies in storage covered by earlier fields
  std::uint16_t number = 0;             // 0-based position in the declaration
  std::uint16_t declaredLength = 0;     // text types
  std::string picture;                  // text types
  std::uint8_t decimalDigits = 0;       // decimal types
  std::uint8_t decimalPlaces = 0;       // decimal types

  bool isArray() const { return !dimensions.empty(); }
  std::uint16_t elementWidth() const { return elementCount == 0 ? 0 : size / elementCount; }
};

// Parses a record descriptor for a record of recordLength bytes. Returns 0 and
// the fields in declaration order, or a declaration error: 47 (more than four
// dimensions, a text longer than 64000, a field outside the record), 79 (an
// unknown type code, or an overlay-only type outside overlaid storage) or 75
// (bytes that are neither a field nor the end of its group).
int parseRecordDescriptor(ByteView descriptor, std::uint32_t recordLength, std::vector<FieldDescriptor>& fields);

// Builds descriptor bytes; used by the application's file declarations.
class RecordDescriptorBuilder {
 public:
  explicit RecordDescriptorBuilder(std::string_view recordName = {});

  RecordDescriptorBuilder& field(FieldType type, std::uint16_t offset, std::string_view name,
                                 std::vector<std::uint16_t> dimensions = {});
  RecordDescriptorBuilder& text(FieldType type, std::uint16_t offset, std::string_view name, std::uint16_t length,
                                std::vector<std::uint16_t> dimensions = {}, std::string_view picture = {});
  RecordDescriptorBuilder& decimal(FieldType type, std::uint16_t offset, std::string_view name, std::uint8_t digits,
                                   std::uint8_t places, std::vector<std::uint16_t> dimensions = {});
  RecordDescriptorBuilder& beginGroup(std::uint16_t offset, std::string_view name,
                                      std::vector<std::uint16_t> dimensions = {});
  RecordDescriptorBuilder& endGroup();

  // The finished descriptor (closes the record group).
  Bytes finish() const;

 private:
  void header(std::uint8_t code, std::uint16_t offset, std::string_view name, const std::vector<std::uint16_t>& dims);
  void u16(std::uint16_t v);
  void shortText(std::string_view s);

  Bytes bytes_;
  int openGroups_ = 0;
};

}  // namespace zdb
