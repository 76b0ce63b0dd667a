#include "zdb/charset.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <string_view>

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

// Code page 437, bytes 0x80..0xFF.
constexpr std::u16string_view kOem80 =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// The Latin letters of both sets: capital, small (0 where Unicode has none in
// either set) and the base letter that stands in for it where a set lacks it.
struct Letter {
  char16_t upper;
  char16_t lower;
  char base;
};
constexpr Letter kAccentedLetters[] = {
    {u'À', u'à', 'A'}, {u'Á', u'á', 'A'}, {u'Â', u'â', 'A'}, {u'Ã', u'ã', 'A'}, {u'Ä', u'ä', 'A'},
    {u'Å', u'å', 'A'}, {u'Æ', u'æ', 'A'}, {u'Ç', u'ç', 'C'}, {u'Ð', u'ð', 'D'}, {u'È', u'è', 'E'},
    {u'É', u'é', 'E'}, {u'Ê', u'ê', 'E'}, {u'Ë', u'ë', 'E'}, {0, u'ƒ', 'F'},     {u'Ì', u'ì', 'I'},
    {u'Í', u'í', 'I'}, {u'Î', u'î', 'I'}, {u'Ï', u'ï', 'I'}, {u'Ñ', u'ñ', 'N'}, {u'Ò', u'ò', 'O'},
    {u'Ó', u'ó', 'O'}, {u'Ô', u'ô', 'O'}, {u'Õ', u'õ', 'O'}, {u'Ö', u'ö', 'O'}, {u'Ø', u'ø', 'O'},
    {u'Œ', u'œ', 'O'}, {u'Š', u'š', 'S'}, {0, u'ß', 'S'},     {u'Þ', u'þ', 'T'}, {u'Ù', u'ù', 'U'},
    {u'Ú', u'ú', 'U'}, {u'Û', u'û', 'U'}, {u'Ü', u'ü', 'U'}, {u'Ý', u'ý', 'Y'}, {u'Ÿ', u'ÿ', 'Y'},
    {u'Ž', u'ž', 'Z'},
};

// Nearest replacements for the non-letters one set has and the other lacks.
struct Replacement {
  char16_t from;
  char16_t to;
};
constexpr Replacement kReplacements[] = {
    // Windows-only punctuation and symbols, on their way to OEM.
    {u'€', u'E'}, {u'‚', u','}, {u'„', u'"'}, {u'…', u'.'}, {u'†', u'+'}, {u'‡', u'+'},
    {u'ˆ', u'^'}, {u'‰', u'%'}, {u'‹', u'<'}, {u'‘', u'\''}, {u'’', u'\''}, {u'“', u'"'},
    {u'”', u'"'}, {u'•', u'∙'}, {u'–', u'-'}, {u'—', u'-'}, {u'˜', u'~'}, {u'™', u'T'},
    {u'›', u'>'}, {u'¤', u'$'}, {u'¦', u'|'}, {u'§', u'S'}, {u'¨', u'"'}, {u'©', u'C'},
    {u'\u00AD', u'-'}, {u'®', u'R'}, {u'¯', u'-'}, {u'³', u'3'}, {u'´', u'\''}, {u'¶', u'P'},
    {u'¸', u','}, {u'¹', u'1'}, {u'¾', u'?'}, {u'×', u'x'},
    // DOS-only glyphs, on their way to ANSI.
    {u'₧', u'P'}, {u'⌐', u'¬'}, {u'░', u'#'}, {u'▒', u'#'}, {u'▓', u'#'}, {u'█', u'#'},
    {u'▄', u'#'}, {u'▌', u'#'}, {u'▐', u'#'}, {u'▀', u'#'}, {u'■', u'#'}, {u'─', u'-'},
    {u'═', u'='}, {u'│', u'|'}, {u'║', u'|'}, {u'α', u'a'}, {u'Γ', u'G'}, {u'π', u'p'},
    {u'Σ', u'S'}, {u'σ', u's'}, {u'τ', u't'}, {u'Φ', u'F'}, {u'Θ', u'T'}, {u'Ω', u'O'},
    {u'δ', u'd'}, {u'∞', u'8'}, {u'φ', u'f'}, {u'ε', u'e'}, {u'∩', u'n'}, {u'≡', u'='},
    {u'≥', u'>'}, {u'≤', u'<'}, {u'⌠', u'('}, {u'⌡', u')'}, {u'≈', u'~'}, {u'∙', u'·'},
    {u'√', u'v'}, {u'ⁿ', u'n'},
};
// Any other box-drawing glyph (corners, junctions) becomes a '+'.
constexpr char16_t kBoxDrawingFirst = 0x2500, kBoxDrawingLast = 0x257F;

// The collation order of every character of both sets; a set's weights are the
// ranks of its 256 bytes in this order. This order is part of the file format:
// never reorder it. Controls come first (by code), then space, punctuation and
// symbols (each ASCII sign followed by its typographic variants), digits (with
// their superscripts), the Latin letters (each letter capital then small, then
// its accented forms, capital then small), and the Greek letters of the OEM set.
constexpr std::u16string_view kCollationOrder[] = {
    u" \u00A0",
    u"!¡\"“”„«»#$¢£¤¥€₧%‰&'‘’‚´()*†‡+±,¸-\u00AD–—.…·∙•/:;<‹≤=≡≈>›≥?¿@[\\]^ˆ_`{|¦}~˜¨¯¬⌐×÷√∞∩⌠⌡ⁿ°§¶©®™ªºµ¼½¾",
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀■",
    u"01¹2²3³456789",
    u"AaÀàÁáÂâÃãÄäÅåÆæBbCcÇçDdÐðEeÈèÉéÊêËëFfƒGgHhIiÌìÍíÎîÏïJjKkLlMmNnÑñ",
    u"OoÒòÓóÔôÕõÖöØøŒœPpQqRrSsŠšßTtUuÙùÚúÛûÜüVvWwXxYyÝýŸÿZzŽžÞþ",
    u"αΓδεΘπΣστΦφΩ",
};

// Two-character expansions in collation; sharp s expands to capitals so that a
// case-insensitive key sees "STRASSE" and "Straße" alike.
struct Expansion {
  char16_t from;
  char first, second;
};
constexpr Expansion kExpansions[] = {
    {u'Æ', 'A', 'E'}, {u'æ', 'a', 'e'}, {u'Œ', 'O', 'E'}, {u'œ', 'o', 'e'}, {u'ß', 'S', 'S'},
};

bool isControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u < 0xA0); }

char16_t toUnicode(std::uint8_t c, CharSet set) {
  if (set == CharSet::kAnsi) return ansiToUnicode(c);
  return oemToUnicode(c);
}

// The byte of u in a set, or -1 when the set lacks it.
int exactByte(char16_t u, CharSet set) {
  if (u < 0x80) return u;
  if (set == CharSet::kAnsi) {
    const std::uint8_t b = unicodeToAnsi(u);
    return b == '?' ? -1 : b;
  }
  for (std::size_t i = 0; i < kOem80.size(); ++i) {
    if (kOem80[i] == u) return static_cast<int>(0x80 + i);
  }
  return -1;
}

const Letter* findLetter(char16_t u) {
  for (const Letter& l : kAccentedLetters) {
    if (l.upper == u || l.lower == u) return &l;
  }
  return nullptr;
}

// The nearest character the set has for u.
std::uint8_t nearestByte(char16_t u, CharSet set) {
  if (int b = exactByte(u, set); b >= 0) return static_cast<std::uint8_t>(b);
  if (const Letter* l = findLetter(u)) {
    return static_cast<std::uint8_t>(u == l->upper ? l->base : l->base + ('a' - 'A'));
  }
  for (const Replacement& r : kReplacements) {
    if (r.from == u) return nearestByte(r.to, set);
  }
  if (u >= kBoxDrawingFirst && u <= kBoxDrawingLast) return '+';
  return '?';
}

struct SetTables {
  std::array<CharClass, 256> classes{};
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> weight{};
  std::array<std::uint8_t, 256> expansionSecond{};  // 0: no expansion
  std::array<std::uint8_t, 256> expansionFirst{};
};

CharClass classify(char16_t u) {
  if (isControl(u)) return kControl;
  if (u == u' ' || u == 0xA0) return kSpace;
  if (u >= u'0' && u <= u'9') return kDigit;
  if (u >= u'A' && u <= u'Z') return kUpper;
  if (u >= u'a' && u <= u'z') return kLower;
  if (const Letter* l = findLetter(u)) return u == l->upper ? kUpper : kLower;
  return kPunctuation;
}

std::uint8_t upperOf(std::uint8_t c, CharSet set) {
  const char16_t u = toUnicode(c, set);
  if (u >= u'a' && u <= u'z') return static_cast<std::uint8_t>(c - ('a' - 'A'));
  const Letter* l = findLetter(u);
  if (l == nullptr || u != l->lower || l->upper == 0) return c;
  return nearestByte(l->upper, set);
}

std::size_t collationRank(char16_t u) {
  if (isControl(u)) return u;  // controls first, by code
  std::size_t rank = 0x100;
  for (std::u16string_view part : kCollationOrder) {
    if (std::size_t at = part.find(u); at != std::u16string_view::npos) return rank + at;
    rank += part.size();
  }
  return rank + u;  // not listed: after everything, by code
}

SetTables buildTables(CharSet set) {
  SetTables t;
  std::array<std::uint8_t, 256> bytes;
  std::iota(bytes.begin(), bytes.end(), 0);
  std::stable_sort(bytes.begin(), bytes.end(), [set](std::uint8_t a, std::uint8_t b) {
    return collationRank(toUnicode(a, set)) < collationRank(toUnicode(b, set));
  });
  for (std::size_t rank = 0; rank < 256; ++rank) t.weight[bytes[rank]] = static_cast<std::uint8_t>(rank);
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    t.classes[b] = classify(toUnicode(b, set));
    t.upper[b] = t.classes[b] == kLower ? upperOf(b, set) : b;
  }
  for (const Expansion& e : kExpansions) {
    const int b = exactByte(e.from, set);
    if (b < 0) continue;
    t.expansionFirst[b] = t.weight[static_cast<std::uint8_t>(e.first)];
    t.expansionSecond[b] = t.weight[static_cast<std::uint8_t>(e.second)];
  }
  return t;
}

const SetTables& tablesOf(CharSet set) {
  static const SetTables ansi = buildTables(CharSet::kAnsi);
  static const SetTables oem = buildTables(CharSet::kOem);
  return set == CharSet::kAnsi ? ansi : oem;
}

using ByteMap = std::array<std::uint8_t, 256>;

struct ConversionTables {
  ByteMap ansiToOem{};
  ByteMap oemToAnsi{};
  bool ansiToOemKeepsAscii = false;
  bool oemToAnsiKeepsAscii = false;
};

bool keepsAscii(const ByteMap& map) {
  for (int c = 0; c < 0x80; ++c) {
    if (map[static_cast<std::size_t>(c)] != c) return false;
  }
  return true;
}

const ConversionTables& conversions() {
  static const ConversionTables tables = [] {
    ConversionTables t;
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<std::uint8_t>(c);
      t.ansiToOem[b] = nearestByte(ansiToUnicode(b), CharSet::kOem);
      t.oemToAnsi[b] = nearestByte(oemToUnicode(b), CharSet::kAnsi);
    }
    t.ansiToOemKeepsAscii = keepsAscii(t.ansiToOem);
    t.oemToAnsiKeepsAscii = keepsAscii(t.oemToAnsi);
    return t;
  }();
  return tables;
}

// Maps the bytes among the 8 at `at` whose high bit `highBits` holds (the
// word's bytes ANDed with 0x80 each); the others are ASCII, which the map keeps.
void convertHighBytes(std::uint8_t* at, std::uint64_t highBits, const ByteMap& map) {
  static_assert(std::endian::native == std::endian::little, "byte k of a word is its bits 8k to 8k+7");
  for (; highBits != 0; highBits &= highBits - 1) {
    std::uint8_t& c = at[std::countr_zero(highBits) / 8];
    c = map[c];
  }
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t wordAt(const std::uint8_t* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

constexpr std::size_t kBlock = 64;

#if defined(__SSE2__)
__m128i pieceAt(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
#endif

// Whether any of the kBlock bytes at `at` lies outside ASCII: four 16-byte
// pieces with SSE2, else eight words.
bool blockHasHighByte(const std::uint8_t* at) {
#if defined(__SSE2__)
  const __m128i any =
      _mm_or_si128(_mm_or_si128(pieceAt(at), pieceAt(at + 16)), _mm_or_si128(pieceAt(at + 32), pieceAt(at + 48)));
  return _mm_movemask_epi8(any) != 0;
#else
  const std::uint64_t any = (wordAt(at) | wordAt(at + 8)) | (wordAt(at + 16) | wordAt(at + 24)) |
                            (wordAt(at + 32) | wordAt(at + 40)) | (wordAt(at + 48) | wordAt(at + 56));
  return (any & kHighBits) != 0;
#endif
}

#if defined(__SSE2__)
// Whether the bytes of text from `from` on (fewer than a block; text at
// least 16 bytes) are all ASCII, looked at 16 at a time, the last piece
// ending at the text's end.
bool restIsAscii(std::span<const std::uint8_t> text, std::size_t from) {
  __m128i any = _mm_setzero_si128();
  for (std::size_t at = from; at < text.size(); at += 16) {
    any = _mm_or_si128(any, pieceAt(text.data() + std::min(at, text.size() - 16)));
  }
  return _mm_movemask_epi8(any) == 0;
}
#endif

// Every row read or written goes through here, and its text is mostly ASCII,
// which both sets share: when the map keeps ASCII, whole blocks and words of
// it are left as they are, and in the others only the bytes outside it are
// mapped.
void convertInPlace(std::span<std::uint8_t> text, const ByteMap& map, bool mapKeepsAscii) {
  std::size_t i = 0;
  if (mapKeepsAscii) {
    const auto word = [&](std::size_t at) { return wordAt(text.data() + at); };
    for (; i + kBlock <= text.size(); i += kBlock) {
      if (!blockHasHighByte(text.data() + i)) continue;
      for (std::size_t at = i; at < i + kBlock; at += 8) convertHighBytes(text.data() + at, word(at) & kHighBits, map);
    }
    // What is left, and most text fields alone: often ASCII too, else word by word.
#if defined(__SSE2__)
    if (text.size() >= 16 && restIsAscii(text, i)) return;
#endif
    for (; i + 8 <= text.size(); i += 8) convertHighBytes(text.data() + i, word(i) & kHighBits, map);
  }
  for (; i < text.size(); ++i) text[i] = map[text[i]];
}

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

char16_t oemToUnicode(std::uint8_t c) {
  if (c >= 0x80) return kOem80[c - 0x80];
  return c;
}

std::uint8_t ansiToOem(std::uint8_t c) { return conversions().ansiToOem[c]; }
std::uint8_t oemToAnsi(std::uint8_t c) { return conversions().oemToAnsi[c]; }

void ansiToOem(std::span<std::uint8_t> text) {
  const ConversionTables& t = conversions();
  convertInPlace(text, t.ansiToOem, t.ansiToOemKeepsAscii);
}

void oemToAnsi(std::span<std::uint8_t> text) {
  const ConversionTables& t = conversions();
  convertInPlace(text, t.oemToAnsi, t.oemToAnsiKeepsAscii);
}

CharClass charClass(std::uint8_t c, CharSet set) { return tablesOf(set).classes[c]; }
std::uint8_t toUpper(std::uint8_t c, CharSet set) { return tablesOf(set).upper[c]; }
std::uint8_t collationWeight(std::uint8_t c, CharSet set) { return tablesOf(set).weight[c]; }
bool collatesToTwo(std::uint8_t c, CharSet set) { return tablesOf(set).expansionSecond[c] != 0; }

void toUpper(std::span<std::uint8_t> text, CharSet set) {
  const SetTables& t = tablesOf(set);
  for (std::uint8_t& c : text) c = t.upper[c];
}

std::vector<std::uint8_t> collate(std::span<const std::uint8_t> text, CharSet set) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  collateInPlace(out, set);
  return out;
}

void collateInPlace(std::span<std::uint8_t> text, CharSet set) {
  const SetTables& t = tablesOf(set);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    if (t.expansionSecond[c] == 0) {
      text[i] = t.weight[c];
      continue;
    }
    // From the first expansion on the weights run ahead of the text they
    // come from: collate the rest from a copy.
    const std::vector<std::uint8_t> rest(text.begin() + static_cast<std::ptrdiff_t>(i), text.end());
    std::size_t out = i;
    for (std::size_t j = 0; out < text.size(); ++j) {
      const std::uint8_t r = rest[j];
      if (t.expansionSecond[r] == 0) {
        text[out++] = t.weight[r];
        continue;
      }
      text[out++] = t.expansionFirst[r];
      if (out < text.size()) text[out++] = t.expansionSecond[r];
    }
    return;
  }
}

}  // namespace zdb::charset
