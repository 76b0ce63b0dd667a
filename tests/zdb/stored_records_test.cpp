// Searching a page's frame without decoding it: the record found, and its
// index, are those a search of the decoded records gives, for plain and
// run-length coded frames, leaves and index pages, and keys longer than a
// search keeps of the records it passes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/zdb/page_fixtures.h"
#include "tests/zdb/zdb_test_support.h"
#include "zdb/stored_records.h"

namespace zdb::testing {
namespace {

// Distinct records in key order whose keys share long prefixes, some past
// 63 bytes; their data is blank-padded fields, or random bytes that leave
// the frame uncoded when `dense`, or none for an index page's separators.
std::vector<ZdbRecord> pageRecords(std::mt19937& rng, bool dense, bool separators) {
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Stems without runs of equal bytes, ending around the 63 bytes a record
  // may share with the next.
  auto stem = [](std::size_t n) {
    std::string s;
    while (s.size() < n) s += static_cast<char>('0' + s.size() % 10);
    return s;
  };
  const std::string stems[] = {"", "A", stem(62), stem(63), stem(90) + "x"};
  std::map<std::string, std::string> byKey;  // std::string orders bytes as the tree does
  const int count = 1 + below(60);
  while (static_cast<int>(byKey.size()) < count) {
    std::string key = stems[below(5)];
    // Q and blank: a key that goes on as the data of the record before did.
    for (int i = below(4); i > 0; --i) key += static_cast<char>("abzQ \xff"[below(6)]);
    std::string data;
    if (dense && !separators) {
      for (int i = below(300); i > 0; --i) data += static_cast<char>(below(256));
    } else if (!separators) {
      for (int i = below(8); i > 0; --i) data += std::string(below(12), 'Q') + std::string(4 + below(40), ' ');
    }
    byKey[key] = data;
  }
  std::vector<ZdbRecord> records;
  for (const auto& [key, data] : byKey) records.push_back(makeRecord(key, data));
  return records;
}

// The keys, each one byte longer and shorter, and the ends of the order.
std::vector<std::string> probeKeys(const std::vector<ZdbRecord>& records) {
  std::vector<std::string> keys = {"", "\xff\xff\xff"};
  for (const ZdbRecord& r : records) {
    const std::string key(r.key().begin(), r.key().end());
    keys.push_back(key);
    keys.push_back(key + '\0');
    keys.push_back(key + '\xff');
    if (!key.empty()) keys.push_back(key.substr(0, key.size() - 1));
  }
  return keys;
}

TEST(StoredRecordsTest, SearchesFindWhatTheDecodedRecordsHold) {
  std::mt19937 rng(7);
  int plainFrames = 0;
  for (int round = 0; round < 200; ++round) {
    const bool dense = round % 3 == 0;
    const std::uint8_t level = round % 4 == 1 ? 1 : 0;
    const std::vector<ZdbRecord> records = pageRecords(rng, dense, level > 0);
    const Bytes frame = encodeAll(records, level);
    const ZdbPageHeader header = checkedPageHeader(frame);
    if (header.storedLength == header.packedLength) ++plainFrames;
    const PageRecords decoded = pageRecordsOf(records);

    StoredRecords stored, searchedOnce;
    stored.hold(frame, header);
    searchedOnce.hold(frame, header);
    for (const std::string& text : probeKeys(records)) {
      const ByteView key = keyOf(text);
      for (const KeyBound bound : {KeyBound::kAbove, KeyBound::kAtOrAbove}) {
        const std::size_t want = bound == KeyBound::kAbove ? decoded.firstAbove(key) : decoded.firstAtOrAbove(key);
        // A search made once (on a copy of its own, so that the searches
        // of `stored` read on as they would) keeps no memory of where it
        // stopped, and finds the same.
        for (const bool once : {false, true}) {
          const StoredRecords::Search got = once ? searchedOnce.findOnce(key, bound) : stored.find(key, bound);
          ASSERT_EQ(got.index, want) << round << " " << text.size() << " " << once;
          ASSERT_EQ(got.record.has_value(), want < decoded.size());
          if (got.record) {
            EXPECT_EQ(got.record->toRecord().bytes, decoded[want].toRecord().bytes);
            EXPECT_EQ(got.record->keyLength, decoded[want].keyLength);
            if (once) {
              EXPECT_FALSE(searchedOnce.foundLast(got.record->key()));
            }
          }
        }
      }
    }
    // A walk, started in the middle and from the start: each step asks for
    // the record after the one found last, and reads on from there, with
    // another page searched in between.
    const std::vector<ZdbRecord> otherRecords = pageRecords(rng, !dense, false);
    const Bytes otherFrame = encodeAll(otherRecords, 0);
    StoredRecords other;
    other.hold(otherFrame, checkedPageHeader(otherFrame));
    for (const std::size_t from : {records.size() / 2, std::size_t{0}}) {
      std::size_t i = from;
      for (auto at = stored.find(records[from].key(), KeyBound::kAtOrAbove); at.record; ++i) {
        ASSERT_LT(i, records.size());
        EXPECT_EQ(at.index, i);
        EXPECT_EQ(at.record->toRecord().bytes, records[i].bytes) << round << " " << i;
        const Bytes key(at.record->key().begin(), at.record->key().end());
        EXPECT_TRUE(stored.foundLast(key));
        EXPECT_FALSE(other.find(keyOf("\xff\xff\xff\xff"), KeyBound::kAbove).record);
        at = stored.find(key, KeyBound::kAbove);
      }
      EXPECT_EQ(i, records.size());
      EXPECT_FALSE(stored.foundLast(records.back().key()));  // the walk ran off the end
    }

    PageRecords out;
    stored.decodeInto(out);
    EXPECT_FALSE(stored.held());
    EXPECT_EQ(recordsOf(out).size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(out[i].toRecord().bytes, records[i].bytes);
  }
  // Both kinds of frame were searched.
  EXPECT_GT(plainFrames, 30);
  EXPECT_LT(plainFrames, 170);
}

}  // namespace
}  // namespace zdb::testing
