/*
 * Checks how the records of a page are packed against their predecessors and unpacked again. A
 * record starts with a flag byte whose low six bits count the leading bytes shared with the record
 * before it; 0x80 announces a two-byte total length and 0x40 a two-byte key length, both low byte
 * first, and the unshared bytes follow. A length that is not announced is taken over from the
 * predecessor, so unpacking has to go in order from the first record. Damaged input must end in
 * internal error 1587.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "page_fixtures.h"
#include "zdb/internal_error.h"
#include "zdb/page_codec.h"

namespace zdb {
namespace {

using testing::makeRecord;
using testing::packedOf;
using testing::pageRecordsOf;
using testing::recordsOf;

PageRecords unpacked(ByteView packed, std::size_t count) {
  PageRecords records;
  unpackRecords(packed, count, 0, records);
  return records;
}

TEST(RecordPacking, FirstRecordCarriesBothLengthsAndNoSharedBytes) {
  const std::vector<ZdbRecord> records{makeRecord("key", "data")};
  const Bytes packed = packedOf(records);
  // 0xC0 is both length flags with nothing shared; the total of 7 is three bytes of key plus four
  // of data.
  const Bytes expected{0xC0, 7, 0, 3, 0, 'k', 'e', 'y', 'd', 'a', 't', 'a'};
  EXPECT_EQ(packed, expected);
}

TEST(RecordPacking, LongCommonPrefixSharesAtMostSixtyThreeBytes) {
  const std::string common(70, 'p');
  // The 70 equal bytes are split 10 to 60 between key and data, so sharing has to run across that
  // boundary.
  const std::vector<ZdbRecord> records{makeRecord(common.substr(0, 10), common.substr(10) + "1234567890"),
                                       makeRecord(common.substr(0, 10), common.substr(10) + "abcdefghij")};
  const Bytes packed = packedOf(records);
  const std::size_t second = 5 + 80;
  // Both records have 80 bytes and equal key lengths, so the second announces no lengths: it is
  // the flag and 17 bytes, seven of them equal but beyond what six bits can count.
  ASSERT_EQ(packed.size(), second + 1 + (80 - 63));
  EXPECT_EQ(packed[second], 0x3F);
  EXPECT_EQ(Bytes(packed.begin() + second + 1, packed.end()),
            Bytes(records[1].bytes.begin() + 63, records[1].bytes.end()));
}

TEST(RecordPacking, ChangedLengthsAreAnnouncedAndSharingStopsAtTheShorterRecord) {
  struct Case {
    ZdbRecord previous, record;
    Bytes expected;  // the second record's packing
  } cases[] = {
      // longer record, same key length: total announced, shares all of "ab"+"c"
      {makeRecord("ab", "c"), makeRecord("ab", "cdef"), {0x80 | 3, 6, 0, 'd', 'e', 'f'}},
      // same total, other key length
      {makeRecord("ab", "cd"), makeRecord("abc", "x"), {0x40 | 3, 3, 0, 'x'}},
      // shorter record: sharing is bounded by its own length, nothing left to write
      {makeRecord("abc", "def"), makeRecord("abc", ""), {0x80 | 3, 3, 0}},
      // identical record: one flag byte with the whole length shared
      {makeRecord("k", "v"), makeRecord("k", "v"), {2}},
      // nothing shared
      {makeRecord("a", "b"), makeRecord("z", "b"), {0, 'z', 'b'}},
  };
  for (const Case& c : cases) {
    const std::vector<ZdbRecord> records{c.previous, c.record};
    const Bytes packed = packedOf(records);
    const std::size_t firstLength = 5 + c.previous.totalLength();
    EXPECT_EQ(Bytes(packed.begin() + firstLength, packed.end()), c.expected);
    const std::vector<ZdbRecord> back = recordsOf(unpacked(packed, 2));
    EXPECT_EQ(back[1].bytes, c.record.bytes);
    // The bytes alone would not tell "ab" with "cd" from "abc" with "d", so the split is checked
    // too.
    EXPECT_EQ(back[1].keyLength, c.record.keyLength);
  }
}

// The shared count is the bytes two neighbours have in common, bounded by
// 63 and by both lengths, at every length around the word sizes it is
// counted in.
TEST(RecordPacking, SharedCountAtEveryPrefixAroundTheWordBounds) {
  const std::size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 55, 62, 63, 64, 65, 80};
  for (const std::size_t previousLength : lengths) {
    for (const std::size_t length : lengths) {
      for (std::size_t common = 0; common <= std::min(previousLength, length); ++common) {
        std::string previous, record;
        for (std::size_t i = 0; i < previousLength; ++i) previous += static_cast<char>('A' + i % 26);
        // Capitals come before this point and small letters after it, so the records differ right
        // at `common` and the shared count is known exactly.
        record = previous.substr(0, common);
        while (record.size() < length) record += static_cast<char>('a' + record.size() % 26);
        const std::vector<ZdbRecord> records{makeRecord("", previous), makeRecord("", record)};
        const Bytes packed = packedOf(records);
        const std::size_t second = 5 + previousLength;
        const std::size_t shared = std::min<std::size_t>(common, 63);
        // The keys are empty, so at most the total length is announced, in two bytes after the
        // flag. For lengths 64 and 80 with 64 in common, 63 are shared and the second record takes
        // 3 + 80 - 63 = 20 bytes.
        const std::size_t head = previousLength == length ? 1 : 3;
        ASSERT_EQ(packed[second] & 0x3F, shared) << previousLength << " " << length << " " << common;
        ASSERT_EQ(packed.size(), second + head + length - shared);
        ASSERT_EQ(recordsOf(unpacked(packed, 2))[1].bytes, records[1].bytes);
      }
    }
  }
}

TEST(RecordPacking, EmptyRecordAndLongestRecord) {
  // The longest record has nothing to share with the empty one before it and is written in full;
  // one byte more, below, is refused while packing.
  const std::vector<ZdbRecord> records{makeRecord("", ""), makeRecord("k", std::string(kMaxRecordLength - 1, 'x'))};
  const Bytes packed = packedOf(records);
  const std::vector<ZdbRecord> back = recordsOf(unpacked(packed, 2));
  EXPECT_EQ(back[0].totalLength(), 0u);
  EXPECT_EQ(back[1].bytes, records[1].bytes);

  const std::vector<ZdbRecord> tooLong{makeRecord("k", std::string(kMaxRecordLength, 'x'))};
  EXPECT_EQ(testing::internalErrorOf([&] { packedOf(tooLong); }), 809);
}

TEST(RecordPacking, UnpackingThatDoesNotEndExactlyIsInternalError1587) {
  const std::vector<ZdbRecord> records{makeRecord("abc", "defg"), makeRecord("abd", "xyz")};
  const Bytes packed = packedOf(records);
  auto edited = [&](std::size_t at, std::uint8_t value) {
    Bytes b = packed;
    b[at] = value;
    return b;
  };
  // Bytes 0 to 4 are the first record's flag, total length and key length, which most edits below
  // aim at; its seven bytes follow, so the second flag is at 12.
  const std::size_t second = 5 + 7;
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t count;
  } cases[] = {
      {"one record fewer than stored", packed, 1},
      {"one record more than stored", packed, 3},
      {"trailing byte", [&] { Bytes b = packed; b.push_back(0); return b; }(), 2},
      {"cut short", Bytes(packed.begin(), packed.end() - 1), 2},
      {"first record without total length", edited(0, 0x40), 2},
      {"first record without key length", edited(0, 0x80), 2},
      {"first record claims shared bytes", edited(0, 0xC1), 2},
      {"key longer than record", edited(3, 8), 2},
      {"total past the record limit", [&] { Bytes b = edited(1, 0xFF); b[2] = 0xFF; return b; }(), 2},
      {"shares more than the previous record has", edited(second, 0x80 | 8), 2},
      {"lengths cut off", Bytes(packed.begin(), packed.begin() + 2), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::internalErrorOf([&] { unpacked(c.bytes, c.count); }), 1587) << c.what;
  }

  // A shared count within the record's own length but past its predecessor's,
  // with the bytes after it trimmed to match: only the bound on the
  // predecessor stops the copy.
  const std::vector<ZdbRecord> shortThenLong{makeRecord("ab", "c"), makeRecord("ab", "cdefg")};
  Bytes overShared = packedOf(shortThenLong);
  const std::size_t flagAt = 5 + 3;
  ASSERT_EQ(overShared[flagAt], 0x80 | 3);
  overShared[flagAt] = 0x80 | 5;
  // Five shared and two remaining bytes again make the announced total of seven, but the
  // predecessor "abc" has just three to share.
  overShared.resize(overShared.size() - 2);
  EXPECT_EQ(testing::internalErrorOf([&] { unpacked(overShared, 2); }), 1587);
  // The unedited bytes still unpack, so the errors above come from the edits.
  EXPECT_EQ(recordsOf(unpacked(packed, 2))[1].bytes, records[1].bytes);
}

}  // namespace
}  // namespace zdb
