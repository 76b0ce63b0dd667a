/*
 * Turns a descriptor byte stream into a flat list of checked fields, and writes such streams from
 * builder calls. The parser goes through the stream once, members and element calling each other
 * for nested groups, and appends a group to the caller's vector before its members. Two values
 * steer its checks: how far earlier elements cover the record, and the record length no field may
 * pass. The builder appends bytes in call order and does not validate them, so a wrong layout
 * shows only when the result is parsed.
 */
#include "zdb/record_descriptor.h"

#include <algorithm>

#include "zdb/byte_reader.h"
#include "zdb/error_codes.h"

namespace zdb {

namespace {

// Width of one element, for the codes that have a fixed one.
int fixedWidth(std::uint8_t type) {
  switch (type) {
    case kByte: return 1;
    case kShort:
    case kUShort: return 2;
    case kDate:
    case kTime:
    case kLong:
    case kULong:
    case kSReal:
    case kBFloat4: return 4;
    case kReal:
    case kBFloat8: return 8;
    // Text, decimal and group codes get -1 too, so element has to tell them from unknown codes
    // itself.
    default: return -1;
  }
}

bool isOverlayOnly(std::uint8_t type) {
  return type == kDate || type == kTime || type == kPDecimal || type == kBFloat4 || type == kBFloat8;
}

// Element codes at or above this are not field descriptors at all.
constexpr std::uint8_t kFirstNonFieldCode = 0x40;

// Good for one parse, since the read position and coveredEnd_ only move forward. It writes
// straight into the caller's vector, which must outlive it.
class DescriptorParser {
 public:
  DescriptorParser(ByteView bytes, std::uint32_t recordLength, std::vector<FieldDescriptor>& fields)
      : in_(bytes), recordLength_(recordLength), fields_(fields) {}

  // The outer group is read here and not by element, so the record gets no entry of its own and
  // number 0 goes to its first member.
  int parseRecord() {
    std::uint8_t code = 0;
    if (!u8(code) || code != kGroup) return kInvalidFieldTypeDescriptor;
    std::uint16_t offset = 0;
    std::string name;
    std::vector<std::uint16_t> dims;
    if (!u16(offset) || !shortText(name) || !dimensions(dims)) return kInvalidFieldTypeDescriptor;
    if (offset != 0 || !dims.empty()) return kInvalidRecordDeclaration;
    std::uint32_t end = 0;
    if (int error = members(end); error != kOk) return error;
    // Bytes left after the record's closing 0x00 spoil the descriptor even when every field
    // parsed.
    if (!in_.atEnd()) return kInvalidFieldTypeDescriptor;
    return kOk;
  }

 private:
  // Parses elements up to and including the end of the enclosing group; `end`
  // receives the highest end offset of the members.
  int members(std::uint32_t& end) {
    for (;;) {
      std::uint8_t code = 0;
      // Codes from 0x40 up end the parse as malformed bytes; an unknown code below that goes on to
      // element and is refused as an unsupported type.
      if (!u8(code) || code >= kFirstNonFieldCode) return kInvalidFieldTypeDescriptor;
      if (code == kEndOfGroup) return kOk;
      std::uint32_t fieldEnd = 0;
      if (int error = element(code, fieldEnd); error != kOk) return error;
      // The last member need not reach furthest, because members may overlay one another.
      end = std::max(end, fieldEnd);
    }
  }

  int element(std::uint8_t code, std::uint32_t& end) {
    FieldDescriptor f;
    f.type = code;
    // Taken before the field is appended, so the number equals the field's index; groups use up
    // numbers too.
    f.number = static_cast<std::uint16_t>(fields_.size());
    if (!u16(f.offset) || !shortText(f.name) || !dimensions(f.dimensions)) return kInvalidFieldTypeDescriptor;
    if (f.dimensions.size() > kMaxDimensions) return kInvalidRecordDeclaration;
    std::uint32_t count = 1;
    for (std::uint16_t d : f.dimensions) {
      if (d == 0) return kInvalidRecordDeclaration;
      count *= d;
      // Testing after each factor keeps the product within 32 bits: at most 64000 x 65535 =
      // 4194240000 before the next test.
      if (count > kMaxRecordSize) return kInvalidRecordDeclaration;
    }
    f.elementCount = static_cast<std::uint16_t>(count);
    // After a 10-byte text at offset 0, a field at offset 4 is an overlay and one at offset 10 is
    // not.
    f.overlay = f.offset < coveredEnd_;

    std::uint32_t width = 0;
    if (isTextType(code)) {
      if (!u16(f.declaredLength) || !shortText(f.picture)) return kInvalidFieldTypeDescriptor;
      if (f.declaredLength > kMaxRecordSize) return kInvalidRecordDeclaration;
      width = f.declaredLength;
    } else if (isDecimalType(code)) {
      if (!u8(f.decimalDigits) || !u8(f.decimalPlaces)) return kInvalidFieldTypeDescriptor;
      // Two digits to a byte plus half a byte of sign: 7 digits take 4 bytes, 8 digits take 5.
      width = f.decimalDigits / 2u + 1u;
    } else if (fixedWidth(code) > 0) {
      width = static_cast<std::uint32_t>(fixedWidth(code));
    } else if (code != kGroup) {
      return kUnsupportedDataTypeInFile;
    }
    if (isOverlayOnly(code) && !f.overlay) return kUnsupportedDataTypeInFile;

    // An index and not a reference, since reading a group's members appends to fields_ and may
    // move its storage.
    const std::size_t index = fields_.size();
    fields_.push_back(std::move(f));
    if (code == kGroup) {
      // A group's storage counts as covered only once its members are read.
      std::uint32_t membersEnd = fields_[index].offset;
      // membersEnd starts at the group's own offset and can only grow, so the subtraction below
      // cannot wrap and an empty group has width 0.
      if (int error = members(membersEnd); error != kOk) return error;
      width = membersEnd - fields_[index].offset;
    }
    FieldDescriptor& field = fields_[index];
    const std::uint32_t size = width * count;
    end = field.offset + size;
    // Both limits are tested in 32 bits before the size is narrowed: offset 60000 with 6000 bytes
    // ends at 66000, which 16 bits would not hold.
    if (size > kMaxRecordSize || end > recordLength_) return kInvalidRecordDeclaration;
    field.size = static_cast<std::uint16_t>(size);
    // Everything after index was appended while this group's members were read, so for a plain
    // field the loop does nothing.
    for (std::size_t i = index + 1; i < fields_.size(); ++i) {
      if (fields_[i].offset < field.offset) return kInvalidRecordDeclaration;  // member before its group
    }
    coveredEnd_ = std::max(coveredEnd_, end);
    return kOk;
  }

  bool u8(std::uint8_t& v) { return in_.u8(v); }
  bool u16(std::uint16_t& v) { return in_.u16(v); }
  bool shortText(std::string& s) {
    std::uint8_t n = 0;
    ByteView chars;
    if (!u8(n) || !in_.take(n, chars)) return false;
    s.assign(chars.begin(), chars.end());
    return true;
  }
  bool dimensions(std::vector<std::uint16_t>& dims) {
    std::uint8_t n = 0;
    if (!u8(n)) return false;
    // A list of more than four dimensions is still read whole, so one that is cut short counts as
    // malformed bytes and not as a wrong declaration.
    dims.resize(n);
    for (std::uint16_t& d : dims) {
      if (!u16(d)) return false;
    }
    return true;
  }

  ByteReader in_;
  std::uint32_t recordLength_;
  // One past the highest byte taken by finished elements. Gaps below it count as covered too.
  std::uint32_t coveredEnd_ = 0;
  std::vector<FieldDescriptor>& fields_;
};

}  // namespace

bool isTextType(std::uint8_t type) { return type == kString || type == kCString || type == kPString; }
bool isDecimalType(std::uint8_t type) { return type == kDecimal || type == kPDecimal; }

int parseRecordDescriptor(ByteView descriptor, std::uint32_t recordLength, std::vector<FieldDescriptor>& fields) {
  fields.clear();
  const int error = DescriptorParser(descriptor, recordLength, fields).parseRecord();
  // Fields parsed before the error are dropped, so a failed call leaves an empty list.
  if (error != kOk) fields.clear();
  return error;
}

// Opens the record's own group, which openGroups_ does not count; finish adds its closing byte.
RecordDescriptorBuilder::RecordDescriptorBuilder(std::string_view recordName) {
  header(kGroup, 0, recordName, {});
}

// Writes no parameters. With a text or decimal code the parser would take the next element's bytes
// for them.
RecordDescriptorBuilder& RecordDescriptorBuilder::field(FieldType type, std::uint16_t offset, std::string_view name,
                                                        std::vector<std::uint16_t> dimensions) {
  header(type, offset, name, dimensions);
  return *this;
}

RecordDescriptorBuilder& RecordDescriptorBuilder::text(FieldType type, std::uint16_t offset, std::string_view name,
                                                       std::uint16_t length, std::vector<std::uint16_t> dimensions,
                                                       std::string_view picture) {
  header(type, offset, name, dimensions);
  u16(length);
  shortText(picture);
  return *this;
}

RecordDescriptorBuilder& RecordDescriptorBuilder::decimal(FieldType type, std::uint16_t offset, std::string_view name,
                                                          std::uint8_t digits, std::uint8_t places,
                                                          std::vector<std::uint16_t> dimensions) {
  header(type, offset, name, dimensions);
  bytes_.push_back(digits);
  bytes_.push_back(places);
  return *this;
}

RecordDescriptorBuilder& RecordDescriptorBuilder::beginGroup(std::uint16_t offset, std::string_view name,
                                                             std::vector<std::uint16_t> dimensions) {
  header(kGroup, offset, name, dimensions);
  ++openGroups_;
  return *this;
}

RecordDescriptorBuilder& RecordDescriptorBuilder::endGroup() {
  bytes_.push_back(kEndOfGroup);
  --openGroups_;
  return *this;
}

Bytes RecordDescriptorBuilder::finish() const {
  Bytes out = bytes_;
  // One end byte for each group still open and one for the record: two open groups give three. The
  // bytes go into a copy, so the builder itself stays unchanged.
  out.insert(out.end(), static_cast<std::size_t>(openGroups_) + 1, kEndOfGroup);
  return out;
}

void RecordDescriptorBuilder::header(std::uint8_t code, std::uint16_t offset, std::string_view name,
                                     const std::vector<std::uint16_t>& dims) {
  bytes_.push_back(code);
  u16(offset);
  shortText(name);
  bytes_.push_back(static_cast<std::uint8_t>(dims.size()));
  for (std::uint16_t d : dims) u16(d);
}

void RecordDescriptorBuilder::u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void RecordDescriptorBuilder::shortText(std::string_view s) {
  // The length has to fit one byte, so longer text is cut to its first 255 bytes without an error.
  const std::size_t n = std::min<std::size_t>(s.size(), 255);
  bytes_.push_back(static_cast<std::uint8_t>(n));
  bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace zdb
