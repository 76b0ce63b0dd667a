// Damaged frames must be refused with an internal error, never read out of
// bounds, crash or hang.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "page_fixtures.h"
#include "zdb/codec_bytes.h"
#include "zdb/page_codec.h"
#include "zdb/stored_records.h"

namespace zdb {
namespace {

using testing::encodeAll;
using testing::internalErrorOf;
using testing::makeRecord;
using testing::pageRecordsOf;

struct Frames {
  Bytes compressedLeaf, plainLeaf, plainIndex, generatedLeaf;
};

// Gives one compressed leaf, one plain leaf, one plain index page and a leaf of several units. The
// long blanks in the first make compression save a unit, while the short records of the plain
// pages fit one unit anyway. The generator has a fixed seed, so the frames are the same on each
// run.
Frames validFrames() {
  Frames f;
  f.compressedLeaf = encodeAll({makeRecord("SMITH     JOHN", std::string(300, ' ') + "555-1234"),
                                makeRecord("SMITH     JOAN", std::string(200, ' ') + "555-9876" + std::string(90, ' '))},
                               0);
  f.plainLeaf = encodeAll({makeRecord("ab", "cdef"), makeRecord("abx", "yz"), makeRecord("b", "")}, 0);
  f.plainIndex = encodeAll({makeRecord("", ""), makeRecord("M", ""), makeRecord("T", "")}, 1);
  writeChildNumbers(f.plainIndex, {3, 5, 9});
  testing::RecordGenerator generator(7, false);
  std::vector<ZdbRecord> records;
  for (int i = 0; i < 40; ++i) records.push_back(generator.next());
  f.generatedLeaf = encodeAll(records, 0);
  return f;
}

// Neither helper checks the offset, so the frame must still hold both bytes. That is why the
// corruptions that cut a frame read its lengths before they shorten it.
void setU16(Bytes& frame, std::size_t offset, std::uint16_t v) { codec_bytes::writeU16(v, frame.data() + offset); }
std::uint16_t u16At(const Bytes& frame, std::size_t offset) { return codec_bytes::readU16(frame.data() + offset); }

// Header offsets of the stored length, packed length, record count and level. The first three are
// 16-bit fields, the level is one byte, and the first record or child slot follows at 13.
constexpr std::size_t kStored = 4, kPacked = 6, kCount = 10, kLevel = 12;

// The corruptions below write to fixed offsets whose meaning depends on whether the body is
// compressed. Should a fixture change its form, this test fails first and explains the failures in
// the table.
TEST(PageDamage, FixturesAreWhatTheTableAssumes) {
  const Frames f = validFrames();
  EXPECT_LT(u16At(f.compressedLeaf, kStored), u16At(f.compressedLeaf, kPacked));
  EXPECT_EQ(u16At(f.plainLeaf, kStored), u16At(f.plainLeaf, kPacked));
  EXPECT_EQ(u16At(f.plainIndex, kStored), u16At(f.plainIndex, kPacked));
  EXPECT_LT(u16At(f.generatedLeaf, kStored), u16At(f.generatedLeaf, kPacked));
  EXPECT_GT(f.generatedLeaf.size(), kPageUnit);
  for (const Bytes* frame : {&f.compressedLeaf, &f.plainLeaf, &f.plainIndex, &f.generatedLeaf}) {
    // The frames must decode before damage, or a refusal later on would prove nothing about the
    // damage.
    EXPECT_EQ(internalErrorOf([&] { decodePage(*frame); }), 0);
  }
}

TEST(PageDamage, TableOfCorruptions) {
  const Frames f = validFrames();
  // Where a case changes the length of a plain page it sets stored and packed length alike,
  // because a difference would make the body count as compressed and test another path. A record
  // count of 0xFFFF gives 1462 on the index page, whose slots would need 4 * 65535 bytes, but 1587
  // on the leaf, which has no slots and fails only when its records run out. With one record
  // fewer, the index page's third slot is read as the start of the records.
  struct Case {
    const char* what;
    const Bytes* frame;
    std::function<void(Bytes&)> damage;
    int check;
  } cases[] = {
      // The header does not fit the frame: 1462.
      {"frame shorter than a header", &f.plainLeaf, [](Bytes& b) { b.resize(12); }, 1462},
      {"empty frame", &f.plainLeaf, [](Bytes& b) { b.clear(); }, 1462},
      {"stored length past the frame", &f.plainLeaf, [](Bytes& b) { setU16(b, kStored, 257); setU16(b, kPacked, 257); }, 1462},
      {"frame cut before the stored length", &f.compressedLeaf, [](Bytes& b) { b.resize(u16At(b, kStored) - 1); }, 1462},
      {"stored length inside the header", &f.plainLeaf, [](Bytes& b) { setU16(b, kStored, 5); setU16(b, kPacked, 5); }, 1462},
      {"child slots past the stored bytes", &f.plainIndex, [](Bytes& b) { setU16(b, kCount, 0xFFFF); }, 1462},
      {"packed shorter than stored", &f.compressedLeaf, [](Bytes& b) { setU16(b, kPacked, u16At(b, kStored) - 1); }, 1462},
      {"leaf turned index page", &f.plainLeaf, [](Bytes& b) { b[kLevel] = 1; setU16(b, kCount, 100); }, 1462},
      // The bytes inside do not decode: 1587.
      {"one record more", &f.plainLeaf, [](Bytes& b) { setU16(b, kCount, 4); }, 1587},
      {"one record fewer", &f.plainLeaf, [](Bytes& b) { setU16(b, kCount, 2); }, 1587},
      {"record count far beyond the bytes", &f.plainLeaf, [](Bytes& b) { setU16(b, kCount, 0xFFFF); }, 1587},
      {"index page one record fewer", &f.plainIndex, [](Bytes& b) { setU16(b, kCount, 2); }, 1587},
      {"first record without lengths", &f.plainLeaf, [](Bytes& b) { b[13] = 0x00; }, 1587},
      {"key longer than its record", &f.plainLeaf, [](Bytes& b) { b[16] = 0xFF; }, 1587},
      {"record past the packed length", &f.plainLeaf, [](Bytes& b) { b[14] = 200; }, 1587},
      {"packed length one short", &f.plainLeaf,
       [](Bytes& b) { setU16(b, kStored, u16At(b, kStored) - 1); setU16(b, kPacked, u16At(b, kPacked) - 1); }, 1587},
      {"compressed: expansion longer than the code", &f.compressedLeaf,
       [](Bytes& b) { setU16(b, kPacked, u16At(b, kPacked) + 40); }, 1587},
      {"compressed: expansion one byte short", &f.compressedLeaf,
       [](Bytes& b) { setU16(b, kPacked, u16At(b, kPacked) - 1); }, 1587},
      {"compressed: literal count beyond the output", &f.compressedLeaf,
       [](Bytes& b) { b[13] = 0xFF; b[14] = 0xFF; b[15] = 0x7F; }, 1587},
      {"compressed: repeat with nothing before it", &f.compressedLeaf, [](Bytes& b) { b[13] = 0; b[14] = 3; }, 1587},
      {"compressed: count that never ends", &f.compressedLeaf,
       [](Bytes& b) { std::fill(b.begin() + 13, b.begin() + 20, 0x80); }, 1587},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the shared fixtures stay valid for the cases after it.
    Bytes damaged = *c.frame;
    c.damage(damaged);
    EXPECT_EQ(internalErrorOf([&] { decodePage(damaged); }), c.check) << c.what;
  }
}

// Encoding from an earlier frame reads its records' heads as far as the
// records it takes: heads that lead past its bytes are 1587 there too.
TEST(PageDamage, EarlierFramesWhoseHeadsLeadPastTheirBytes) {
  const std::vector<ZdbRecord> held = {makeRecord("ab", "cdef"), makeRecord("abx", "yz"), makeRecord("b", "")};
  PageRecords records = pageRecordsOf(held);
  // Sets the point from which changes are counted. The record added next goes at the end, so all
  // three held records count as unchanged and encodePage takes them from the earlier frame.
  records.markEncoded();
  const ZdbRecord added = makeRecord("c", "d");
  records.insert(records.size(), added.bytes, added.keyLength);
  // Computed after the insertion, since it has to cover the added record as well: 13 + 11 + 10 + 6
  // + 7 = 47.
  const auto estimate = static_cast<std::uint16_t>(sizeEstimateOf(records, 0));
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"one record more than its bytes hold", [](Bytes& b) { setU16(b, kCount, 4); }},
      {"a length past its bytes", [](Bytes& b) { b[14] = 200; }},
      {"its last record past its bytes",
       [](Bytes& b) { setU16(b, kStored, u16At(b, kStored) - 1); setU16(b, kPacked, u16At(b, kPacked) - 1); }},
  };
  for (const Case& c : cases) {
    Bytes earlier = encodeAll(held, 0);
    c.damage(earlier);
    // The last field is 0 because the page now ends in a new record, which leaves nothing at the
    // end to take over.
    const EarlierFrame from{earlier, records.unchangedSinceEncoded(), 0};
    EXPECT_EQ(internalErrorOf([&] { encodePage(records, 0, estimate, from); }), 1587) << c.what;
  }
  // Undamaged, it gives the bytes encoding from scratch gives.
  const Bytes earlier = encodeAll(held, 0);
  EXPECT_EQ(encodePage(records, 0, estimate, EarlierFrame{earlier, records.unchangedSinceEncoded(), 0}),
            encodePage(records, 0, estimate));
}

// A bounded random walk over damaged copies: each decode either succeeds or
// reports 1462/1587; sanitizers and the bounds of the loop do the rest.
TEST(PageDamage, RandomMutationsGiveInternalErrorsOnly) {
  const Frames f = validFrames();
  std::mt19937 rng(20261222);
  int refused = 0;
  for (const Bytes* frame : {&f.compressedLeaf, &f.plainLeaf, &f.plainIndex, &f.generatedLeaf}) {
    const std::size_t stored = u16At(*frame, kStored);
    for (int round = 0; round < 2000; ++round) {
      Bytes damaged = *frame;
      // One to three bytes are overwritten, so a damaged length can meet damaged contents in the
      // same frame.
      const int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits; ++e) {
        // A quarter of the edits hit the header, whose fields steer everything else.
        const std::size_t at = rng() % 4 == 0 ? rng() % kPageHeaderLength : rng() % (stored + 4);
        damaged[at] = static_cast<std::uint8_t>(rng());
      }
      // The remainder is smaller than the current size, so this always shortens the frame, at
      // times to nothing or to less than a header.
      if (rng() % 8 == 0) damaged.resize(rng() % damaged.size());
      // Only an InternalError is turned into a number. Any other exception leaves the lambda and
      // fails the test.
      const int check = internalErrorOf([&] { decodePage(damaged); });
      if (check != 0) {
        ++refused;
        EXPECT_TRUE(check == 1462 || check == 1587) << "check " << check;
      }
      // A search of the stored records reads them as decoding does, as far
      // as the record it finds: it refuses only what decoding refuses, and
      // what decoding takes it takes too.
      const Bytes beyond(40, 0xFF);
      const int searched = internalErrorOf([&] {
        StoredRecords stored;
        stored.hold(damaged, checkedPageHeader(damaged));
        stored.find(beyond, KeyBound::kAbove);
      });
      // The search may find its record before it reaches the damage, so 0 is allowed where
      // decoding refuses. If it does refuse, the number must be the same.
      EXPECT_TRUE(searched == 0 || searched == check) << "search " << searched << ", decode " << check;
      if (check == 0) {
        EXPECT_EQ(searched, 0);
      }
    }
  }
  // Some edits change only data or padding and leave a frame that decodes. At least a quarter of
  // the 8000 rounds must be refused, or the walk would hardly test the checks.
  EXPECT_GT(refused, 2000);
}

}  // namespace
}  // namespace zdb
