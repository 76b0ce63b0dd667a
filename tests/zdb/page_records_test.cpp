#include "zdb/page_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "page_fixtures.h"

namespace zdb {
namespace {

using testing::internalErrorOf;
using testing::makeRecord;
using testing::pageRecordsOf;
using testing::recordsOf;

ByteView keyOf(const std::string& s) { return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

void expectSame(const PageRecords& actual, const std::vector<ZdbRecord>& expected, const std::string& when) {
  const std::vector<ZdbRecord> records = recordsOf(actual);
  ASSERT_EQ(records.size(), expected.size()) << when;
  std::size_t total = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i].bytes, expected[i].bytes) << when << ", record " << i;
    EXPECT_EQ(records[i].keyLength, expected[i].keyLength) << when << ", record " << i;
    total += expected[i].totalLength();
  }
  EXPECT_EQ(actual.totalLength(), total) << when;
}

int signOf(int v) { return (v > 0) - (v < 0); }

TEST(KeyComparison, UnsignedBytesThenLengthWithTheShorterKeyEqualOnTheLeft) {
  const std::string long16 = "0123456789abcdef";
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "", 0},
      {"", "a", 0},   // a prefix on the left compares equal
      {"a", "", 1},   // and greater on the right
      {"abc", "abd", -1},
      {std::string("\x80", 1), std::string("\x7f", 1), 1},  // bytes are unsigned
      {long16, long16, 0},
      {long16 + "x", long16, 1},
      {long16, long16 + "x", 0},
      {"0123456X89abcdef", long16, 1},        // differs in the first eight bytes
      {"012345678Xabcdef", long16, 1},        // in the second eight
      {long16 + std::string("\x01\xff", 2), long16 + std::string("\x02\x00", 2), -1},  // in the tail
      {std::string("\x00\xff\xff\xff\xff\xff\xff\xff", 8), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signOf(compareKeys(keyOf(c.a), keyOf(c.b))), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// Keys of every length up to three words, equal but for one byte anywhere
// (or not at all), against a byte-by-byte comparison: the bytes past the last
// whole word are compared in a word that overlaps those before them.
TEST(KeyComparison, AgreesWithAComparisonByteByByteAtEveryLength) {
  auto byteByByte = [](const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() > n ? 1 : 0;
  };
  std::mt19937 rng(5);
  for (std::size_t length = 0; length <= 24; ++length) {
    for (int trial = 0; trial < 200; ++trial) {
      std::string a(length, 'x');
      for (char& ch : a) ch = static_cast<char>(rng());
      std::string b = a;
      if (length > 0 && trial % 4 != 0) b[rng() % length] = static_cast<char>(rng());
      if (trial % 3 == 0) b.resize(rng() % (length + 2), 'y');
      ASSERT_EQ(signOf(compareKeys(keyOf(a), keyOf(b))), byteByByte(a, b)) << "length " << length << ", trial " << trial;
      ASSERT_EQ(signOf(compareKeys(keyOf(b), keyOf(a))), byteByByte(b, a)) << "length " << length << ", trial " << trial;
    }
  }
}

TEST(PageRecords, SearchesFollowTheKeyOrderAndItsPrefixRule) {
  const PageRecords page = pageRecordsOf(
      {makeRecord("", ""), makeRecord("ab", "data"), makeRecord("abc", ""), makeRecord("b", "xyz")});
  struct Case {
    std::string key;
    std::size_t atOrAbove, above;
  } cases[] = {
      {"", 0, 1},     // the empty key equals the empty record only
      {"a", 1, 1},    // a prefix of "ab" compares equal to it on the left
      {"ab", 1, 2},
      {"abb", 2, 2},
      {"abc", 2, 3},
      {"abcd", 3, 3},
      {"b", 3, 4},
      {"c", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page.firstAtOrAbove(keyOf(c.key)), c.atOrAbove) << '"' << c.key << '"';
    EXPECT_EQ(page.firstAbove(keyOf(c.key)), c.above) << '"' << c.key << '"';
  }
  EXPECT_EQ(PageRecords().firstAtOrAboveNear(keyOf("a"), 3), 0u);
}

// Searched outward from any index, even one past the end, the answer is the
// plain search's: keys of many lengths over few letters, so that prefixes
// and equal keys abound.
TEST(PageRecords, ASearchFromANearIndexFindsWhatThePlainSearchFinds) {
  std::mt19937 rng(11);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto randomKey = [&] {
    std::string key(below(6), 'a');
    for (char& ch : key) ch = static_cast<char>('a' + below(3));
    return key;
  };
  std::vector<std::string> keys(80);
  for (std::string& key : keys) key = randomKey();
  std::sort(keys.begin(), keys.end());
  std::vector<ZdbRecord> records;
  for (const std::string& key : keys) records.push_back(makeRecord(key, "d"));
  const PageRecords page = pageRecordsOf(records);

  std::vector<std::string> probes = keys;
  for (int i = 0; i < 60; ++i) probes.push_back(randomKey() + randomKey());
  for (const std::string& probe : probes) {
    const std::size_t expected = page.firstAtOrAbove(keyOf(probe));
    for (std::size_t near = 0; near <= page.size() + 1; ++near) {
      ASSERT_EQ(page.firstAtOrAboveNear(keyOf(probe), near), expected) << '"' << probe << "\" from " << near;
    }
  }
}

// Random insertions, replacements that grow and shrink, removals, copies and
// splits against a plain vector: the buffer is rewritten now and then as
// removed bytes pile up, and no record may be damaged by it.
TEST(PageRecords, EditsCopiesAndSplitsKeepEveryRecordIntact) {
  std::mt19937 rng(7);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto randomRecord = [&] {
    std::string key(below(13), 'k'), data(below(300), 'd');
    for (char& ch : key) ch = static_cast<char>('a' + below(26));
    for (char& ch : data) ch = static_cast<char>(below(256));
    return makeRecord(key, data);
  };

  PageRecords page;
  std::vector<ZdbRecord> model;
  for (int step = 0; step < 3000; ++step) {
    const std::size_t choice = model.empty() ? 0 : below(10);
    const std::string when = "step " + std::to_string(step);
    if (choice < 4) {
      // Half of them at the end, as rows are added: their bytes then lie
      // together in the buffer, which a copy or split takes in one piece.
      const ZdbRecord r = randomRecord();
      const std::size_t at = below(2) == 0 ? model.size() : below(model.size() + 1);
      page.insert(at, r.bytes, r.keyLength);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), r);
    } else if (choice < 7) {
      const ZdbRecord r = randomRecord();
      const std::size_t at = below(model.size());
      page.replace(at, r.bytes, r.keyLength);
      model[at] = r;
    } else if (choice < 9) {
      const std::size_t at = below(model.size());
      page.erase(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (model.size() > 40) {
      const std::size_t middle = model.size() / 2;
      const PageRecords copy = page;
      PageRecords lower = copy;
      const PageRecords upper = lower.splitOff(middle);
      expectSame(lower, std::vector<ZdbRecord>(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(middle)),
                 when + ", lower half");
      expectSame(upper, std::vector<ZdbRecord>(model.begin() + static_cast<std::ptrdiff_t>(middle), model.end()),
                 when + ", upper half");
      page = std::move(lower);
      model.resize(middle);
    }
    expectSame(page, model, when);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(PageRecords, ARecordOf15094BytesOrMoreIsRefused) {
  PageRecords page = pageRecordsOf({makeRecord("k", "v")});
  const ZdbRecord longest = makeRecord("k", std::string(kMaxRecordLength - 1, 'x'));
  const ZdbRecord tooLong = makeRecord("k", std::string(kMaxRecordLength, 'x'));
  EXPECT_EQ(internalErrorOf([&] { page.insert(1, tooLong.bytes, tooLong.keyLength); }), 809);
  EXPECT_EQ(internalErrorOf([&] { page.replace(0, tooLong.bytes, tooLong.keyLength); }), 809);
  expectSame(page, {makeRecord("k", "v")}, "after the refusals");
  EXPECT_EQ(internalErrorOf([&] { page.replace(0, longest.bytes, longest.keyLength); }), 0);
  expectSame(page, {longest}, "after the longest record");
}

}  // namespace
}  // namespace zdb
