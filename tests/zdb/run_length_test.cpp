#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "page_fixtures.h"
#include "zdb/packed_source.h"
#include "zdb/page_codec.h"

namespace zdb {
namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The two ways a code is expanded: whole (a page being decoded) and
// through the source that searches read it with.
Bytes expandWhole(ByteView code, std::size_t length) {
  Bytes out(length + kWideCopy);
  zdb::expandRun(code, out.data(), length);
  out.resize(length);
  return out;
}

Bytes expandThroughSource(ByteView code, std::size_t length) {
  RunLengthSource in(code, length);
  Bytes out(length);
  in.copyTo(out.data(), length, out.data() + length);
  return out;
}

Bytes expandRun(ByteView code, std::size_t length) {
  const Bytes whole = expandWhole(code, length);
  EXPECT_EQ(expandThroughSource(code, length), whole);
  return whole;
}

// As searches read the code: single bytes, pieces of any length and pieces
// passed over, which start and end anywhere inside the code's own
// stretches. The bytes passed over are taken from `whole`.
Bytes expandInPieces(ByteView code, const Bytes& whole, std::mt19937& rng) {
  const std::size_t length = whole.size();
  RunLengthSource in(code, length);
  Bytes out(length);
  for (std::size_t at = 0; at < length;) {
    const unsigned how = rng() % 4;
    if (how == 0) {
      out[at++] = in.byte();
      continue;
    }
    // Mostly short pieces, as heads and keys are, now and then a record's length.
    const std::size_t n = std::min<std::size_t>(length - at, rng() % 8 == 0 ? rng() % 600 : rng() % 40);
    if (how == 1) {
      in.skip(n);
      std::copy_n(whole.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      in.copyTo(out.data() + at, n, out.data() + length);
    }
    at += n;
  }
  EXPECT_EQ(in.remaining(), 0u);
  return out;
}

TEST(RunLength, ExactCodes) {
  std::string distinct299;
  for (int i = 0; i < 299; ++i) distinct299 += static_cast<char>(i % 2 ? 'x' : 'y');
  struct Case {
    const char* what;
    std::string input;
    Bytes code;
  } cases[] = {
      {"run of four", "xaaaay", {2, 'x', 'a', 3, 1, 'y'}},
      {"run at the start", "bbbbc", {1, 'b', 3, 1, 'c'}},
      {"run at the end leaves a zero literal count", "xaaaa", {2, 'x', 'a', 3, 0}},
      {"neighbouring runs", "aaaabbbbb", {1, 'a', 3, 1, 'b', 4, 0}},
      {"short run before a long one stays literal", "aaab    c", {5, 'a', 'a', 'a', 'b', ' ', 3, 1, 'c'}},
      {"repeat count of 127 takes one byte", std::string(128, ' '), {1, ' ', 0x7F, 0}},
      {"repeat count of 128 takes two bytes", std::string(129, ' '), {1, ' ', 0x80, 0x01, 0}},
      {"repeat count of 300 takes two bytes", std::string(301, ' '), {1, ' ', 0xAC, 0x02, 0}},
  };
  for (const Case& c : cases) {
    Bytes code;
    ASSERT_TRUE(testing::codeOf(bytesOf(c.input), code)) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(expandRun(code, c.input.size()), bytesOf(c.input)) << c.what;
  }

  // A literal count of 300: 299 literals, then the run's first byte.
  Bytes code;
  ASSERT_TRUE(testing::codeOf(bytesOf(distinct299 + "zzzz"), code));
  EXPECT_EQ(code[0], 0xAC);
  EXPECT_EQ(code[1], 0x02);
  EXPECT_EQ(code[2 + 299], 'z');
  EXPECT_EQ(code[2 + 300], 3);
}

// The code written out byte by byte, as plainly as it is defined: the
// scanning shortcuts of the real encoder must not change a single byte.
std::optional<Bytes> plainCode(const Bytes& in) {
  Bytes out;
  bool wroteRun = false;
  auto count = [&](std::size_t n) {
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<std::uint8_t>((n & 0x7F) | 0x80));
    out.push_back(static_cast<std::uint8_t>(n));
  };
  std::size_t literalStart = 0, pos = 0;
  while (pos < in.size()) {
    std::size_t end = pos + 1;
    while (end < in.size() && in[end] == in[pos]) ++end;
    if (end - pos >= 4) {
      count(pos + 1 - literalStart);
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(literalStart), in.begin() + static_cast<std::ptrdiff_t>(pos + 1));
      count(end - pos - 1);
      literalStart = end;
      wroteRun = true;
    }
    pos = end;
  }
  if (!wroteRun) return std::nullopt;
  count(in.size() - literalStart);
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(literalStart), in.end());
  return out;
}

TEST(RunLength, RunsAtEveryOffsetAndLengthGiveTheSameCodeAsBytewiseScanning) {
  std::mt19937 rng(11);
  for (int round = 0; round < 4000; ++round) {
    // Stretches of equal bytes, 1 to 20 long (sometimes a few hundred), from a
    // small alphabet so that neighbouring stretches often merge.
    Bytes input;
    const std::size_t size = rng() % 400;
    while (input.size() < size) {
      const std::size_t stretch = rng() % 8 == 0 ? 1 + rng() % 300 : 1 + rng() % 20;
      input.insert(input.end(), stretch, static_cast<std::uint8_t>("ab \xFF"[rng() % 4]));
    }
    Bytes code;
    const std::optional<Bytes> expected = plainCode(input);
    ASSERT_EQ(testing::codeOf(input, code), expected.has_value()) << round;
    if (!expected) continue;
    ASSERT_EQ(code, *expected) << round;
    ASSERT_EQ(expandWhole(code, input.size()), input) << round;
    ASSERT_EQ(expandInPieces(code, input, rng), input) << round;
  }
}

// Runs of every length up to 200 starting at every offset of a word, after
// literals and before a tail, and counts at the edges of one and two bytes.
TEST(RunLength, EveryRunLengthAtEveryOffsetAndTheCountEdges) {
  Bytes literals;
  for (int i = 0; i < 16; ++i) literals.push_back(static_cast<std::uint8_t>('a' + i));
  std::vector<Bytes> inputs;
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t run = 1; run <= 200; ++run) {
      Bytes input(literals.begin(), literals.begin() + static_cast<std::ptrdiff_t>(offset));
      input.insert(input.end(), run, ' ');
      input.insert(input.end(), {'x', 'y', 'y', 'y', 'y', 'z'});
      inputs.push_back(input);
    }
  }
  for (const std::size_t count : {127, 128, 16383, 16384}) {
    inputs.push_back(Bytes(count + 1, 'r'));                  // a repeat count of `count`
    Bytes distinct(count - 1);
    for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<std::uint8_t>(i % 2);
    distinct.insert(distinct.end(), 4, 'q');                  // a literal count of `count`
    inputs.push_back(distinct);
  }
  for (const Bytes& input : inputs) {
    Bytes code;
    const std::optional<Bytes> expected = plainCode(input);
    ASSERT_EQ(testing::codeOf(input, code), expected.has_value()) << input.size();
    if (!expected) continue;
    ASSERT_EQ(code, *expected) << input.size();
    ASSERT_EQ(expandRun(code, input.size()), input) << input.size();
  }

  // The counts' own bytes, least significant group first.
  Bytes code;
  ASSERT_TRUE(testing::codeOf(Bytes(16385, 'r'), code));
  EXPECT_EQ(code, (Bytes{1, 'r', 0x80, 0x80, 0x01, 0}));
  ASSERT_TRUE(testing::codeOf(Bytes(16384, 'r'), code));
  EXPECT_EQ(code, (Bytes{1, 'r', 0xFF, 0x7F, 0}));
}

// Codes the coder does not write but that expand all the same (empty
// stretches between others), and counts of one, two and three bytes: passed
// over from any point to any other, the source goes on with the bytes that
// expanding the whole code gives there.
TEST(RunLength, PassingOverFromAnyPointToAnyOtherKeepsTheBytesAfter) {
  auto withLiterals = [](Bytes head, std::size_t n, Bytes tail) {
    for (std::size_t i = 0; i < n; ++i) head.push_back(static_cast<std::uint8_t>('a' + i % 26));
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* what;
    Bytes code;
    std::size_t length;
  } cases[] = {
      {"empty literal between two repeats", {1, 'a', 3, 0, 2, 2, 'b', 'c'}, 8},
      {"empty repeat between literals, empty literal at the end", {2, 'a', 'b', 0, 1, 'c', 5, 0}, 8},
      {"repeat count of two bytes before the last literal", {3, 'x', 'y', 'z', 0x80, 0x01, 1, 'q'}, 132},
      {"literal and repeat of 127", withLiterals({0x7F}, 127, {0x7F, 1, 'e'}), 255},
      {"literal count of two bytes", withLiterals({0x80, 0x01}, 128, {4, 0}), 132},
      {"pairs of one-byte counts up to the code's end", {1, 'a', 3, 1, 'b', 3, 1, 'c', 3, 1, 'd'}, 13},
  };
  for (const Case& c : cases) {
    const Bytes whole = expandWhole(c.code, c.length);
    for (std::size_t from = 0; from <= c.length; ++from) {
      for (std::size_t to = from; to <= c.length; ++to) {
        for (const bool readFirst : {false, true}) {
          RunLengthSource in(c.code, c.length);
          Bytes out(c.length + kWideCopy);
          if (readFirst) {
            in.copyTo(out.data(), from, out.data() + out.size());
          } else {
            in.skip(from);
            std::copy_n(whole.begin(), from, out.begin());
          }
          in.skip(to - from);
          if (to < c.length) out[to] = in.byte();
          if (to + 1 < c.length) in.copyTo(out.data() + to + 1, c.length - to - 1, out.data() + out.size());
          EXPECT_EQ(in.remaining(), 0u);
          ASSERT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(from), out.begin()))
              << c.what << " " << from << " " << to;
          ASSERT_TRUE(std::equal(whole.begin() + static_cast<std::ptrdiff_t>(to), whole.end(),
                                 out.begin() + static_cast<std::ptrdiff_t>(to)))
              << c.what << " " << from << " " << to;
        }
      }
    }
  }
  // A repeat count of three bytes, passed over into, through and past.
  const Bytes code{1, 'r', 0x80, 0x80, 0x01, 2, 's', 't'};
  for (const std::size_t n : {1, 2, 16384, 16385, 16386}) {
    RunLengthSource in(code, 16387);
    in.skip(n);
    EXPECT_EQ(in.byte(), n < 16385 ? 'r' : n == 16385 ? 's' : 't') << n;
  }
}

TEST(RunLength, NoRunOfFourLeavesTheInputUncompressed) {
  Bytes code;
  EXPECT_FALSE(testing::codeOf(bytesOf("xaaay"), code));
  EXPECT_FALSE(testing::codeOf(bytesOf("aaabbbaaa"), code));
  EXPECT_FALSE(testing::codeOf(Bytes{}, code));
}

TEST(RunLength, ACodeLongerThanItsLimitIsNotKept) {
  const Bytes input = bytesOf("xaaaay");  // coded in 6 bytes
  Bytes out(codeBound(input.size()));
  EXPECT_EQ(compressRun(input, out.data(), 6), std::optional<std::size_t>(6));
  EXPECT_EQ(compressRun(input, out.data(), 5), std::nullopt);
  // Past the limit before the last run: the coder stops there.
  const Bytes runs = bytesOf("abcdefghijkk" + std::string(4, 'x') + "lmnopqrs" + std::string(4, 'y'));
  Bytes whole;
  ASSERT_TRUE(testing::codeOf(runs, whole));
  Bytes room(codeBound(runs.size()));
  EXPECT_EQ(compressRun(runs, room.data(), whole.size()), std::optional<std::size_t>(whole.size()));
  EXPECT_EQ(compressRun(runs, room.data(), 10), std::nullopt);
}

TEST(RunLength, ExpandingADamagedCodeIsInternalError1587) {
  const Bytes good{2, 'x', 'a', 3, 1, 'y'};  // "xaaaay"
  struct Case {
    const char* what;
    Bytes code;
    std::size_t expected;
  } cases[] = {
      {"code runs out of literals", {2, 'x'}, 6},
      {"code runs out before a repeat count", {2, 'x', 'a'}, 6},
      {"code ends inside a count", {0x80}, 6},
      {"literals overrun the output", good, 1},
      {"repeat overruns the output", good, 4},
      {"output asked beyond the code", good, 7},
      {"repeat with nothing before it", {0, 5}, 5},
      {"count that never ends", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 6},
      {"count beyond any frame", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 6},
      {"zero counts until the code runs out", {1, 'a', 0, 0, 0, 0, 0}, 6},
      {"empty code", {}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::internalErrorOf([&] { expandWhole(c.code, c.expected); }), 1587) << c.what;
    EXPECT_EQ(testing::internalErrorOf([&] { expandThroughSource(c.code, c.expected); }), 1587) << c.what;
    EXPECT_EQ(testing::internalErrorOf([&] { RunLengthSource(c.code, c.expected).skip(c.expected); }), 1587) << c.what;
  }
  EXPECT_EQ(expandRun(good, 6), bytesOf("xaaaay"));

  // Single bytes are held to the same bounds.
  RunLengthSource overrun(good, 1);
  EXPECT_EQ(testing::internalErrorOf([&] { overrun.byte(); }), 1587);
  RunLengthSource done(good, 6);
  for (int i = 0; i < 6; ++i) done.byte();
  EXPECT_EQ(testing::internalErrorOf([&] { done.byte(); }), 1587);
}

}  // namespace
}  // namespace zdb
