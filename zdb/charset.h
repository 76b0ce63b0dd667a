// Character sets shared by the engine and the window runtime: the Windows
// (ANSI, code page 1252) set that record buffers hold, its mapping to Unicode
// for display, and the OEM (DOS, code page 437) set that the names file stores.
//
// Besides the conversions, this is the locale service of text keys: character
// classes, the upper-case map and the collation weights, each for ANSI and for
// OEM bytes. The weights are part of the file format (they are stored in every
// text key entry), so they must never change; see charset.cpp for the order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zdb::charset {

// ANSI byte -> Unicode code unit; every byte round-trips.
char16_t ansiToUnicode(std::uint8_t c);
// Unicode code unit -> ANSI byte, or '?' when the set lacks the character.
std::uint8_t unicodeToAnsi(char16_t u);

std::u16string ansiToUnicode(std::string_view ansi);
std::string unicodeToAnsi(std::u16string_view text);

// OEM byte -> Unicode code unit (bytes below 0x20 and 0x7F are controls).
char16_t oemToUnicode(std::uint8_t c);

// ANSI <-> OEM. A character the target set lacks becomes its nearest
// replacement: a typographic quote a plain quote, an accented letter without
// an OEM form its base letter, a box-drawing glyph '+', '-' or '|', and so on.
// Every character present in both sets converts and converts back unchanged.
std::uint8_t ansiToOem(std::uint8_t c);
std::uint8_t oemToAnsi(std::uint8_t c);
void ansiToOem(std::span<std::uint8_t> text);  // in place
void oemToAnsi(std::span<std::uint8_t> text);  // in place

enum class CharSet { kAnsi, kOem };

// Character classes (a byte has exactly one).
enum CharClass : std::uint8_t {
  kControl = 1,
  kSpace = 2,
  kPunctuation = 4,  // every printable character that is not a letter, digit or space
  kDigit = 8,
  kUpper = 16,
  kLower = 32,
};

CharClass charClass(std::uint8_t c, CharSet set);
// A lower-case letter's upper-case form; every other byte is returned as is.
// In the OEM set a lower-case letter whose capital the set lacks (for instance
// a-grave) maps to the capital base letter, as the OEM set stores those capitals.
std::uint8_t toUpper(std::uint8_t c, CharSet set);
void toUpper(std::span<std::uint8_t> text, CharSet set);  // in place

// The collation weight of one byte: a permutation of 0..255 per set, ranking
// the set's characters in one order: controls by code (NUL is 0, so zero
// padding sorts first), space and no-break space, punctuation and symbols
// (each ASCII sign followed by its typographic variants; the OEM box-drawing
// glyphs after them), digits with their superscripts, then the letters, each
// capital right before its small letter and the accented forms after their
// base letter (A a À à Á á ... B b ...), and last the Greek letters of the OEM
// set. Some weights: space 38 (ANSI) / 33 (OEM), '0' 121 / 146, 'A' 134 / 157,
// 'a' 135 / 158, 'z' 251 / 243.
std::uint8_t collationWeight(std::uint8_t c, CharSet set);
// Whether a byte collates to two weights (the characters with an expansion).
bool collatesToTwo(std::uint8_t c, CharSet set);
// Replaces text by its collation weights, keeping its length: a character with
// a two-character expansion (AE ligature, OE ligature, sharp s) yields two
// weights, and the result is cut at the length of the text.
std::vector<std::uint8_t> collate(std::span<const std::uint8_t> text, CharSet set);
void collateInPlace(std::span<std::uint8_t> text, CharSet set);

}  // namespace zdb::charset
