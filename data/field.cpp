/*
 * Reads and writes values directly in a file's shared record and memo buffers, so a set is visible
 * at once to whatever else uses those bytes.
 */
#include "data/field.h"

#include <algorithm>

namespace data {

namespace {

// For a 20-byte target, "Ann" is stored as 3 letters and 17 spaces, while a text of 25 characters
// loses its last 5.
void putPadded(std::span<std::uint8_t> target, std::string_view text) {
  const std::size_t n = std::min(text.size(), target.size());
  std::copy_n(text.begin(), n, target.begin());
  std::fill(target.begin() + static_cast<std::ptrdiff_t>(n), target.end(), ' ');
}

}  // namespace

// A view into the record, not a copy, so it must not be kept across a reallocation of that buffer.
std::span<std::uint8_t> Field::bytes() const { return std::span(file->record).subspan(offset, length); }

std::string StringField::get() const {
  const auto b = bytes();
  return std::string(b.begin(), b.end());
}

void StringField::set(std::string_view text) const { putPadded(bytes(), text); }

std::int32_t LongField::get() const {
  const auto b = bytes();
  // Lowest byte first: the hex bytes 10 27 00 00 give 10000.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

void LongField::set(std::int32_t value) const {
  // Shifting an unsigned copy handles negative values too: -1 is stored as four FF bytes, and get
  // turns them back into -1.
  const auto v = static_cast<std::uint32_t>(value);
  const auto b = bytes();
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string MemoRef::get() const {
  const zdb::Bytes& buffer = declaration().buffer;
  return std::string(buffer.begin(), buffer.end());
}

void MemoRef::set(std::string_view text) const { putPadded(declaration().buffer, text); }

}  // namespace data
