// The variable a control edits: a byte field of a record buffer (a STRING(n),
// padded with spaces, or a LONG) or a program variable. Values travel as the
// display pictures take them: a LONG or ANSI bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/display_picture.h"

namespace runtime {

class Binding {
 public:
  Binding() = default;
  // A STRING(n) field: `length` bytes at `bytes`, padded with spaces.
  static Binding text(char* bytes, std::size_t length);
  // A LONG, in a record buffer (little-endian, maybe unaligned) or in a variable.
  static Binding number(void* longField);
  // A program variable holding text of any length.
  static Binding string(std::string* variable);

  bool isBound() const { return kind_ != Kind::kNone; }
  bool isText() const { return kind_ == Kind::kText || kind_ == Kind::kString; }
  // Bytes a text field holds; 0 when there is no limit (a LONG, a program variable).
  std::size_t capacity() const { return kind_ == Kind::kText ? length_ : 0; }
  PictureValue read() const;
  void write(const PictureValue& value) const;

 private:
  enum class Kind { kNone, kText, kNumber, kString };
  Kind kind_ = Kind::kNone;
  void* address_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace runtime
