/*
 * Checks how a row's field values become index key bytes whose plain byte order is the order of
 * the values. The tests build a small row and a key component, pass both to componentValue through
 * encode, and compare the result with known bytes or with the key of a neighbouring value. Text is
 * compared with what the charset functions give for the same bytes. The last tests go on to a
 * whole key: isBlank on a row, then makeEntry, which joins a prefix, the values and the record
 * number into one record.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "zdb/charset.h"
#include "zdb/error_codes.h"
#include "zdb/key_value.h"
#include "zdb/record_kinds.h"

namespace {

using namespace zdb;

// The component starts at row offset 0, so a test's row is just the bytes of that one field.
KeyComponent component(std::uint8_t type, std::uint16_t size, bool descending = false) {
  return KeyComponent{0, type, 0, size, descending};
}

template <typename T>
Bytes stored(T value) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));  // little-endian, as rows hold numbers
  return b;
}

Bytes encode(const KeyComponent& c, const Bytes& row, bool caseInsensitive = false,
             charset::CharSet set = charset::CharSet::kAnsi) {
  return componentValue(c, set, caseInsensitive, row);
}

// Signed numbers have their sign bit flipped and are put high byte first: -1 is FF FF FF FF and
// becomes 7F FF FF FF, just below 0 at 80 00 00 00. Unsigned ones keep their top bit and are put
// high byte first too. A descending component complements the result, so an unsigned 1 gives FF
// FE.
TEST(KeyValue, IntegerEncodings) {
  struct Case {
    KeyComponent c;
    Bytes row, expected;
  };
  const Case cases[] = {
      {component(kLong, 4), stored<std::int32_t>(-1), {0x7F, 0xFF, 0xFF, 0xFF}},
      {component(kLong, 4), stored<std::int32_t>(0), {0x80, 0x00, 0x00, 0x00}},
      {component(kLong, 4), stored<std::int32_t>(0x01020304), {0x81, 0x02, 0x03, 0x04}},
      {component(kShort, 2), stored<std::int16_t>(-2), {0x7F, 0xFE}},
      {component(kUShort, 2, true), stored<std::uint16_t>(1), {0xFF, 0xFE}},
      {component(kUShort, 2), stored<std::uint16_t>(1), {0x00, 0x01}},
      {component(kULong, 4), stored<std::uint32_t>(0x80000001), {0x80, 0x00, 0x00, 0x01}},
      {component(kByte, 1), {0xC8}, {0xC8}},
      {component(kLong, 4, true), stored<std::int32_t>(0), {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.c, c.row), c.expected);
}

// Values of one type in ascending order must give ascending bytes, and
// descending components the reverse.
template <typename T>
void expectOrdered(std::uint8_t type, std::initializer_list<T> values) {
  for (bool descending : {false, true}) {
    Bytes previous;
    for (T v : values) {
      const Bytes b = encode(component(type, sizeof(T), descending), stored(v));
      if (!previous.empty()) {
        if (descending) {
          EXPECT_GT(previous, b) << v;
        } else {
          EXPECT_LT(previous, b) << v;
        }
      }
      previous = b;
    }
  }
}

TEST(KeyValue, NumbersSortByValue) {
  // The raw bits of a negative floating-point number grow with its magnitude, so flipping the sign
  // bit alone would put -2.0 after -1.0. The run of negatives catches that.
  expectOrdered<double>(kReal, {-1e300, -2.0, -1.0, -0.5, 0.0, 1e-300, 0.5, 1.0, 2.0, 1e300});
  expectOrdered<float>(kSReal, {-3.5f, -2.0f, -1.0f, 0.0f, 1.0f, 7.25f});
  expectOrdered<std::int32_t>(kLong, {INT32_MIN, -70000, -1, 0, 1, 72687, INT32_MAX});
  expectOrdered<std::int16_t>(kShort, {INT16_MIN, -1, 0, 1, INT16_MAX});
  // 256 against 1 shows the byte order: left as stored, 00 01 00 00 would sort before 01 00 00 00.
  expectOrdered<std::uint32_t>(kULong, {0u, 1u, 256u, 0x7FFFFFFFu, 0xFFFFFFFFu});
}

TEST(KeyValue, PackedDecimals) {
  // DECIMAL(3): 2 bytes, sign half then three digits. 0xD0 marks negative.
  const KeyComponent c = component(kDecimal, 2);
  EXPECT_EQ(encode(c, {0x01, 0x23}), (Bytes{0x81, 0x23}));  // +123
  // A positive value gets its top bit set, 01 to 81. A negative one is the complement of the key
  // of its magnitude: 81 23 turns into 7E DC, so larger magnitudes sort lower.
  EXPECT_EQ(encode(c, {0xD1, 0x23}), (Bytes{0x7E, 0xDC}));  // -123
  // In decimal: -999, -123, -5, 0, 5, 123, 999.
  const std::vector<Bytes> ascending = {{0xD9, 0x99}, {0xD1, 0x23}, {0xD0, 0x05}, {0x00, 0x00},
                                        {0x00, 0x05}, {0x01, 0x23}, {0x09, 0x99}};
  for (bool descending : {false, true}) {
    for (std::size_t i = 1; i < ascending.size(); ++i) {
      const Bytes a = encode(component(kDecimal, 2, descending), ascending[i - 1]);
      const Bytes b = encode(component(kDecimal, 2, descending), ascending[i]);
      if (descending) {
        EXPECT_GT(a, b) << i;
      } else {
        EXPECT_LT(a, b) << i;
      }
    }
  }
}

TEST(KeyValue, TextIsCaseFoldedThenCollated) {
  const KeyComponent c = component(kString, 6);
  const Bytes lower = {'s', 'm', 'i', 't', 'h', ' '};
  const Bytes upper = {'S', 'M', 'I', 'T', 'H', ' '};
  EXPECT_EQ(encode(c, lower, true), encode(c, upper, true));
  EXPECT_NE(encode(c, lower, false), encode(c, upper, false));
  EXPECT_EQ(encode(c, upper, false), charset::collate(upper, charset::CharSet::kAnsi));
  // "Smith" < "smithe" < "Smyth" without regard to case.
  EXPECT_LT(encode(c, {'S', 'm', 'i', 't', 'h', ' '}, true), encode(c, {'s', 'm', 'i', 't', 'h', 'e'}, true));
  EXPECT_LT(encode(c, {'s', 'm', 'i', 't', 'h', 'e'}, true), encode(c, {'S', 'm', 'y', 't', 'h', ' '}, true));
  // An accented name sorts with its base letter: Élan between Eel and Fox.
  EXPECT_LT(encode(c, {'E', 'e', 'l', ' ', ' ', ' '}, true), encode(c, {0xC9, 'l', 'a', 'n', ' ', ' '}, true));
  EXPECT_LT(encode(c, {0xE9, 'l', 'a', 'n', ' ', ' '}, true), encode(c, {'F', 'o', 'x', ' ', ' ', ' '}, true));
  // Descending text: every byte complemented.
  Bytes asc = encode(c, upper), desc = encode(component(kString, 6, true), upper);
  for (std::size_t i = 0; i < asc.size(); ++i) EXPECT_EQ(desc[i], static_cast<std::uint8_t>(~asc[i]));
}

TEST(KeyValue, TerminatedAndCountedTextStopAtTheirEnd) {
  const Bytes zeros = charset::collate(Bytes{'A', 'B', 0, 0, 0}, charset::CharSet::kAnsi);
  // The bytes after the terminator, x and y, must not reach the key, or two equal texts with
  // different leftovers would get different keys.
  EXPECT_EQ(encode(component(kCString, 5), {'a', 'b', 0, 'x', 'y'}, true), zeros);
  // The count byte is dropped, the text moves to the front and zeros fill the rest of the field's
  // five bytes.
  EXPECT_EQ(encode(component(kPString, 5), {2, 'a', 'b', 'x', 'y'}, true),
            charset::collate(Bytes{'A', 'B', 0, 0, 0}, charset::CharSet::kAnsi));
  // A count beyond the field (a damaged row) is cut at the field.
  EXPECT_EQ(encode(component(kPString, 3), {200, 'a', 'b'}).size(), 3u);
}

TEST(KeyValue, OemTablesCollateTheOemText) {
  const KeyComponent c = component(kString, 3);
  const Bytes ansiRow = {'O', 0x92, 'B'};  // O’B
  const Bytes plainRow = {'O', '\'', 'B'};
  EXPECT_EQ(encode(c, ansiRow, true, charset::CharSet::kOem), encode(c, plainRow, true, charset::CharSet::kOem));
  const Bytes eAcute = {0xE9, 'T', 'E'};  // ANSI é
  EXPECT_EQ(encode(c, eAcute, false, charset::CharSet::kOem),
            charset::collate(Bytes{0x82, 'T', 'E'}, charset::CharSet::kOem));
  // Folding works on the OEM byte: E9 becomes 82, then 90.
  EXPECT_EQ(encode(c, eAcute, true, charset::CharSet::kOem),
            charset::collate(Bytes{0x90, 'T', 'E'}, charset::CharSet::kOem));  // folded to OEM É
}

// Every byte, in both character sets and with and without case folding,
// is converted to OEM (for an OEM table), then folded, then collated: alone,
// after another character and twice over, so that the second weight of a
// character that has two (sharp s, the ligatures) shows and pushes on the
// weights after it.
TEST(KeyValue, EveryTextByteIsConvertedThenFoldedThenCollated) {
  for (const charset::CharSet set : {charset::CharSet::kAnsi, charset::CharSet::kOem}) {
    for (const bool caseInsensitive : {false, true}) {
      for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        for (const Bytes& row : {Bytes{byte}, Bytes{'a', byte, 'Z'}, Bytes{byte, byte, 'q', 'r'}}) {
          // The expected key is built by the three steps in the order componentValue must keep.
          // toUpper is told the character set, so the text must already be in that set when it is
          // folded.
          Bytes text = row;
          if (set == charset::CharSet::kOem) charset::ansiToOem(text);
          if (caseInsensitive) charset::toUpper(text, set);
          ASSERT_EQ(encode(component(kString, static_cast<std::uint16_t>(row.size())), row, caseInsensitive, set),
                    charset::collate(text, set))
              << b << " in a text of " << row.size() << (caseInsensitive ? ", folded" : "")
              << (set == charset::CharSet::kOem ? ", OEM" : "");
        }
      }
    }
  }
}

KeyDescriptor twoComponentKey(std::uint8_t flags) {
  KeyDescriptor key;
  key.flags = flags;
  key.number = 2;
  key.components = {KeyComponent{0, kString, 0, 4, false}, KeyComponent{1, kLong, 4, 4, false}};
  return key;
}

TEST(KeyValue, OptionalKeysSeeBlankRows) {
  const KeyDescriptor key = twoComponentKey(kKeyOptional);
  EXPECT_TRUE(isBlank(key, Bytes{' ', ' ', ' ', ' ', 0, 0, 0, 0}));
  EXPECT_FALSE(isBlank(key, Bytes{' ', ' ', ' ', ' ', 0, 0, 1, 0}));
  EXPECT_FALSE(isBlank(key, Bytes{' ', 'x', ' ', ' ', 0, 0, 0, 0}));
  EXPECT_FALSE(isBlank(key, Bytes{0, 0, 0, 0, 0, 0, 0, 0}));  // fixed text blank means spaces
  KeyDescriptor terminated;
  terminated.components = {KeyComponent{0, kCString, 0, 4, false}, KeyComponent{1, kGroup, 4, 2, false}};
  // Terminated text is blank once its first byte is zero, whatever follows, while a group, like
  // fixed text, must be spaces throughout.
  EXPECT_TRUE(isBlank(terminated, Bytes{0, 'x', 'y', 'z', ' ', ' '}));
  EXPECT_FALSE(isBlank(terminated, Bytes{0, 'x', 'y', 'z', ' ', 0}));
}

TEST(KeyValue, EntriesCarryTheRecordNumberInKeyOrData) {
  const Bytes row = {'a', 'b', ' ', ' ', 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes value = {0x86, 0x96, 0x26, 0x26, 0x7F, 0xFF, 0xFF, 0xFF};  // AB (folded), -1
  // The 5 passed to makeEntry as four bytes, high byte first, then the key's number 2.
  const Bytes prefix = {0, 0, 0, 5, 2};
  Bytes expected = prefix;
  expected.insert(expected.end(), value.begin(), value.end());
  expected.insert(expected.end(), {0, 1, 0, 2});

  // Where duplicates are allowed the record number is part of the key, 5 + 8 + 4 = 17 bytes, so
  // rows with equal values still get distinct keys.
  const ZdbRecord dup = makeEntry(twoComponentKey(kKeyDuplicates | kKeyCaseInsensitive), 5, row, 0x10002);
  EXPECT_EQ(dup.bytes, expected);
  EXPECT_EQ(dup.keyLength, 5 + 8 + 4);
  EXPECT_TRUE(dup.data().empty());

  // Without duplicates the same bytes are split after 13: the record number is data, and rows with
  // equal values share one key.
  const ZdbRecord unique = makeEntry(twoComponentKey(kKeyCaseInsensitive), 5, row, 0x10002);
  EXPECT_EQ(unique.bytes, expected);
  EXPECT_EQ(unique.keyLength, 5 + 8);
  EXPECT_EQ(entryRecordNumber(unique), 0x10002u);
  EXPECT_EQ(entryRecordNumber(dup), 0x10002u);
}

}  // namespace
