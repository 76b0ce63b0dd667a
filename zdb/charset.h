// Character sets shared by the engine and the window runtime: the Windows
// (ANSI, code page 1252) set that record buffers hold, its mapping to Unicode
// for display, and the OEM (DOS, code page 437) set that the names file stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zdb::charset {

// ANSI byte -> Unicode code unit; every byte round-trips.
char16_t ansiToUnicode(std::uint8_t c);
// Unicode code unit -> ANSI byte, or '?' when the set lacks the character.
std::uint8_t unicodeToAnsi(char16_t u);

std::u16string ansiToUnicode(std::string_view ansi);
std::string unicodeToAnsi(std::u16string_view text);

}  // namespace zdb::charset
