#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "zdb/charset.h"

namespace {

using namespace zdb::charset;

std::string toOemAndBack(std::string ansi) {
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(ansi.data()), ansi.size());
  ansiToOem(bytes);
  oemToAnsi(bytes);
  return ansi;
}

std::vector<std::uint8_t> weights(std::string_view ansiText, CharSet set) {
  std::vector<std::uint8_t> bytes(ansiText.begin(), ansiText.end());
  return collate(bytes, set);
}

TEST(OemConversion, TextBothSetsHaveRoundTrips) {
  const std::string text = "M\xFC" "ller, Fran\xE7" "ois \xC9" "mile 12 \xBD \xA3";  // Müller, François Émile ½ £
  EXPECT_EQ(toOemAndBack(text), text);
  EXPECT_EQ(ansiToOem(0xE9), 0x82);  // é
  EXPECT_EQ(oemToAnsi(0x82), 0xE9);
  for (int c = 0; c < 0x80; ++c) EXPECT_EQ(ansiToOem(static_cast<std::uint8_t>(c)), c);
  // Every character the two sets share maps onto itself, both ways.
  for (int a = 0; a < 256; ++a) {
    for (int o = 0; o < 256; ++o) {
      if (ansiToUnicode(static_cast<std::uint8_t>(a)) != oemToUnicode(static_cast<std::uint8_t>(o))) continue;
      EXPECT_EQ(ansiToOem(static_cast<std::uint8_t>(a)), o) << a;
      EXPECT_EQ(oemToAnsi(static_cast<std::uint8_t>(o)), a) << o;
    }
  }
}

TEST(OemConversion, WholeTextsConvertAsTheirBytesDoAtEveryOffsetAndLength) {
  // Rows are converted in runs of text: runs of any length at any offset,
  // with pairs of accented letters (two in one word) among stretches of
  // ASCII, longer ones in the second half (where whole blocks of ASCII are
  // passed over).
  std::vector<std::uint8_t> row(300);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const bool accented = i < 150 ? i % 19 == 5 || i % 19 == 6 : i % 53 == 7;
    row[i] = static_cast<std::uint8_t>(accented ? 0x80 + i % 128 : 'a' + i % 26);
  }
  for (std::size_t at = 0; at < 17; ++at) {
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 128u, 129u, 250u}) {
      std::vector<std::uint8_t> toOem(row.begin() + at, row.begin() + at + length);
      std::vector<std::uint8_t> toAnsi = toOem;
      ansiToOem(toOem);
      oemToAnsi(toAnsi);
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(toOem[i], ansiToOem(row[at + i])) << at << " " << length << " " << i;
        ASSERT_EQ(toAnsi[i], oemToAnsi(row[at + i])) << at << " " << length << " " << i;
      }
    }
  }
}

TEST(OemConversion, CharactersTheOemSetLacksBecomeTheirNearestReplacement) {
  struct Case {
    std::uint8_t ansi;
    char oem;
  };
  for (const Case& c : {Case{0x91, '\''}, Case{0x92, '\''}, Case{0x93, '"'}, Case{0x94, '"'}, Case{0x96, '-'},
                        Case{0xC3, 'A'}, Case{0xE3, 'a'}, Case{0xD8, 'O'}, Case{0x8A, 'S'}, Case{0x9E, 'z'},
                        Case{0x85, '.'}}) {
    EXPECT_EQ(ansiToOem(c.ansi), static_cast<std::uint8_t>(c.oem)) << int(c.ansi);
  }
  EXPECT_EQ(toOemAndBack("O\x92" "Brien"), "O'Brien");
}

TEST(OemConversion, DosOnlyGlyphsBecomePlainCharacters) {
  EXPECT_EQ(oemToAnsi(0xC4), '-');  // horizontal line
  EXPECT_EQ(oemToAnsi(0xB3), '|');
  EXPECT_EQ(oemToAnsi(0xDA), '+');  // corner
  EXPECT_EQ(oemToAnsi(0xE3), 'p');  // pi
  EXPECT_EQ(oemToAnsi(0xE1), 0xDF);  // sharp s exists in both
}

TEST(CharacterClasses, AnsiAndOem) {
  EXPECT_EQ(charClass('a', CharSet::kAnsi), kLower);
  EXPECT_EQ(charClass(0xC9, CharSet::kAnsi), kUpper);  // É
  EXPECT_EQ(charClass(0xDF, CharSet::kAnsi), kLower);  // ß
  EXPECT_EQ(charClass('7', CharSet::kOem), kDigit);
  EXPECT_EQ(charClass(' ', CharSet::kOem), kSpace);
  EXPECT_EQ(charClass(0x09, CharSet::kAnsi), kControl);
  EXPECT_EQ(charClass(0x93, CharSet::kAnsi), kPunctuation);  // “
  EXPECT_EQ(charClass(0x93, CharSet::kOem), kLower);         // ô
  EXPECT_EQ(charClass(0xC4, CharSet::kOem), kPunctuation);   // box drawing
}

TEST(CharacterClasses, UpperCaseMap) {
  EXPECT_EQ(toUpper('q', CharSet::kAnsi), 'Q');
  EXPECT_EQ(toUpper(0xE9, CharSet::kAnsi), 0xC9);  // é -> É
  EXPECT_EQ(toUpper(0xFF, CharSet::kAnsi), 0x9F);  // ÿ -> Ÿ
  EXPECT_EQ(toUpper(0xDF, CharSet::kAnsi), 0xDF);  // ß has no capital
  EXPECT_EQ(toUpper('Q', CharSet::kAnsi), 'Q');
  EXPECT_EQ(toUpper('1', CharSet::kAnsi), '1');
  EXPECT_EQ(toUpper(0x82, CharSet::kOem), 0x90);  // é -> É
  EXPECT_EQ(toUpper(0x85, CharSet::kOem), 'A');   // à: the OEM set has no À
  EXPECT_EQ(toUpper(0x98, CharSet::kOem), 'Y');   // ÿ
}

TEST(Collation, WeightsArePermutationsAndPinned) {
  for (CharSet set : {CharSet::kAnsi, CharSet::kOem}) {
    std::set<int> seen;
    for (int c = 0; c < 256; ++c) seen.insert(collationWeight(static_cast<std::uint8_t>(c), set));
    EXPECT_EQ(seen.size(), 256u);
  }
  // Stored in every text key: these must never change.
  struct Pin {
    std::uint8_t c;
    int ansi, oem;
  };
  for (const Pin& p : {Pin{0x00, 0, 0}, Pin{' ', 38, 33}, Pin{'!', 40, 35}, Pin{'0', 121, 146}, Pin{'9', 133, 156},
                       Pin{'A', 134, 157}, Pin{'a', 135, 158}, Pin{'B', 150, 168}, Pin{'Z', 250, 242},
                       Pin{'z', 251, 243}}) {
    EXPECT_EQ(collationWeight(p.c, CharSet::kAnsi), p.ansi) << p.c;
    EXPECT_EQ(collationWeight(p.c, CharSet::kOem), p.oem) << p.c;
  }
  EXPECT_EQ(collationWeight(0xE9, CharSet::kAnsi), 165);  // é
  EXPECT_EQ(collationWeight(0x82, CharSet::kOem), 180);   // é
  EXPECT_EQ(collationWeight(0xFE, CharSet::kAnsi), 255);  // þ, the last listed ANSI letter
  EXPECT_EQ(collationWeight(0xEA, CharSet::kOem), 255);   // Ω, the last listed OEM character
}

TEST(Collation, OrdersAccentsWithBaseLettersAndCasesAdjacent) {
  // Each string sorts before the next.
  const std::vector<std::string> ansi = {std::string(1, '\0'), " ", "!", "'", "\x91", "-", "0", "1", "9", "A", "a",
                                         "\xC0", "\xE0", "\xC4", "\xE4", "B", "E", "e", "\xE9", "F", "Z", "z"};
  const std::vector<std::string> oem = {std::string(1, '\0'), " ", "!", "'", "-", "0", "9", "A", "a", "\x85", "\xA0",
                                        "\x83", "\x8E", "\x84", "\x8F", "\x86", "B", "E", "e", "\x90", "\x82", "F", "z"};
  for (const auto& [set, ordered] : {std::pair{CharSet::kAnsi, ansi}, std::pair{CharSet::kOem, oem}}) {
    for (std::size_t i = 1; i < ordered.size(); ++i) {
      EXPECT_LT(weights(ordered[i - 1], set), weights(ordered[i], set)) << i;
    }
  }
  EXPECT_LT(weights("Abz", CharSet::kAnsi), weights("\xC1" "ba", CharSet::kAnsi));  // Á after A
  EXPECT_LT(weights("\xE9t\xE9", CharSet::kAnsi), weights("f", CharSet::kAnsi));
}

TEST(Collation, ExpansionsYieldTwoWeightsCutAtTheLength) {
  EXPECT_EQ(weights("\xC6ON", CharSet::kAnsi), weights("AEO", CharSet::kAnsi));  // ÆON, cut at 3
  EXPECT_EQ(weights("STRA\xDF" "E", CharSet::kAnsi), weights("STRASS", CharSet::kAnsi));
  EXPECT_EQ(weights("a\xDF\xDF" "b", CharSet::kAnsi), weights("aSSS", CharSet::kAnsi));  // expansions in a row
  EXPECT_EQ(weights("\xE1", CharSet::kOem), weights("S", CharSet::kOem));  // OEM ß, cut at 1
  EXPECT_EQ(weights("\x9C", CharSet::kAnsi).size(), 1u);                   // œ
}

}  // namespace
