#include "zdb/charset.h"

#include <array>

namespace zdb::charset {

namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
// bytes map to the C1 controls of the same value, so every byte round-trips.
constexpr std::array<char16_t, 32> kAnsi80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t ansiToUnicode(std::uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kAnsi80[c - 0x80];
  return c;
}

std::uint8_t unicodeToAnsi(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<std::uint8_t>(u);
  for (std::size_t i = 0; i < kAnsi80.size(); ++i) {
    if (kAnsi80[i] == u) return static_cast<std::uint8_t>(0x80 + i);
  }
  return '?';
}

std::u16string ansiToUnicode(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(ansiToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string unicodeToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out.push_back(static_cast<char>(unicodeToAnsi(u)));
  return out;
}

}  // namespace zdb::charset
