// The benchmark's row checksum against a plain reading of the same rule
// (trailing blanks dropped, the length, then the text eight bytes a word):
// the engine's blank-padded fields and SQLite's bare texts must sum alike.
#include "bench/row_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The rule byte by byte.
std::uint64_t plainChecksum(const std::vector<std::string>& fields) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull;
  const auto mix = [&](std::uint64_t word) {
    hash = (hash ^ word) * 0x100000001B3ull;
    hash ^= hash >> 29;
  };
  for (const std::string& f : fields) {
    std::size_t size = f.size();
    while (size > 0 && f[size - 1] == ' ') --size;
    mix(size + 1);
    for (std::size_t i = 0; i < size; i += 8) {
      std::uint64_t word = 0;
      for (std::size_t k = 0; k < 8 && i + k < size; ++k) word |= std::uint64_t{std::uint8_t(f[i + k])} << (8 * k);
      mix(word);
    }
  }
  return hash | 1;
}

std::uint64_t fastChecksum(const std::vector<std::string>& fields) {
  bench::RowChecksum row;
  for (const std::string& f : fields) {
    // Each field alone in a buffer of its own size, so that no read strays past it.
    std::vector<std::uint8_t> alone(f.begin(), f.end());
    row.field(alone.data(), alone.size());
  }
  return row.endRow();
}

TEST(RowChecksum, EveryLengthAndPaddingSumsAsThePlainRule) {
  for (std::size_t text = 0; text <= 40; ++text) {
    for (std::size_t blanks : {0, 1, 3, 7, 8, 9, 16, 23}) {
      std::string f;
      for (std::size_t i = 0; i < text; ++i) f += static_cast<char>('a' + i % 26);
      if (text > 2) f[text / 2] = ' ';  // a blank inside stays
      f += std::string(blanks, ' ');
      SCOPED_TRACE(testing::Message() << text << " bytes and " << blanks << " blanks");
      EXPECT_EQ(fastChecksum({f}), plainChecksum({f}));
      EXPECT_EQ(fastChecksum({f, "x"}), plainChecksum({f, "x"}));
      EXPECT_EQ(fastChecksum({f}), fastChecksum({f.substr(0, text)}));
    }
  }
}

TEST(RowChecksum, RandomFieldsOfBlanksAndHighBytes) {
  std::mt19937 random(7);
  for (int row = 0; row < 2000; ++row) {
    std::vector<std::string> fields(1 + random() % 6);
    for (std::string& f : fields) {
      f.resize(random() % 70);
      for (char& c : f) c = static_cast<char>(random() % 3 == 0 ? ' ' : random() % 256);
    }
    ASSERT_EQ(fastChecksum(fields), plainChecksum(fields)) << "row " << row;
  }
}

}  // namespace
