/*
 * Moves values between a control and the memory it edits. The factories record a kind and a bare
 * address without owning or copying the variable, so it must outlive the binding; read and write
 * then choose the conversion by that kind.
 */
#include "runtime/binding.h"

#include <algorithm>
#include <cstring>

namespace runtime {

Binding Binding::text(char* bytes, std::size_t length) {
  Binding b;
  b.kind_ = Kind::kText;
  b.address_ = bytes;
  b.length_ = length;
  return b;
}

Binding Binding::number(void* longField) {
  Binding b;
  b.kind_ = Kind::kNumber;
  b.address_ = longField;
  b.length_ = sizeof(std::int32_t);
  return b;
}

Binding Binding::string(std::string* variable) {
  Binding b;
  b.kind_ = Kind::kString;
  b.address_ = variable;
  return b;
}

PictureValue Binding::read() const {
  switch (kind_) {
    case Kind::kText:
      return std::string(static_cast<const char*>(address_), length_);
    case Kind::kString:
      return *static_cast<const std::string*>(address_);
    case Kind::kNumber: {
      const auto* p = static_cast<const unsigned char*>(address_);
      // Assembled byte by byte, because the address in a record buffer may be unaligned: FE FF FF
      // FF gives -2.
      std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
      return static_cast<std::int32_t>(v);
    }
    case Kind::kNone:
      break;
  }
  return std::string();
}

namespace {

std::string asText(const PictureValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return std::to_string(std::get<std::int32_t>(value));
}

std::int32_t asNumber(const PictureValue& value) {
  if (const auto* n = std::get_if<std::int32_t>(&value)) return *n;
  const auto& s = std::get<std::string>(value);
  // Reading stops at the first character that is no digit: "12ab" gives 12, and text without a
  // leading number gives 0.
  return static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
}

}  // namespace

void Binding::write(const PictureValue& value) const {
  switch (kind_) {
    case Kind::kText: {
      std::string s = asText(value);
      // In a field of 5 bytes "ABCDEFG" is cut to "ABCDE" and "AB" gets three spaces; no
      // terminating null is written.
      s.resize(std::min(s.size(), length_));
      auto* p = static_cast<char*>(address_);
      std::memcpy(p, s.data(), s.size());
      std::memset(p + s.size(), ' ', length_ - s.size());
      break;
    }
    case Kind::kString:
      *static_cast<std::string*>(address_) = asText(value);
      break;
    case Kind::kNumber: {
      auto v = static_cast<std::uint32_t>(asNumber(value));
      auto* p = static_cast<unsigned char*>(address_);
      for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
      break;
    }
    case Kind::kNone:
      break;
  }
}

}  // namespace runtime
