/*
 * Checks that pages of records turn into framed bytes and back without loss. The tests build
 * record lists, encode them, read the header back from the frame and compare the body with the
 * packed bytes or with their run-length code, both computed separately by the fixtures. Index
 * pages need a second step after encoding, because their child numbers are written into the
 * finished frame. Two larger tests go further: one fills a page for each frame size from 1 to 59
 * units and encodes it again after decoding, the other compares encoding from an earlier frame
 * with encoding from scratch after random edits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "page_fixtures.h"
#include "zdb/page_codec.h"

namespace zdb {
namespace {

using testing::encodeAll;
using testing::internalErrorOf;
using testing::makeRecord;
using testing::packedOf;
using testing::pageRecordsOf;
using testing::recordsOf;

// Bytes with no two neighbours equal, so the run-length code finds nothing.
std::string withoutRuns(std::size_t n, int seed = 0) {
  std::string s;
  // The step of 7 modulo 90 keeps neighbours different and every byte within '!' to 'z'. With seed
  // 0 the values start 0, 7, 14 and wrap at i = 13, where 91 % 90 gives 1. A different seed shifts
  // the sequence, so two records need not hold the same text.
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('!' + (i * 7 + seed) % 90);
  return s;
}

// Both offsets count from the start of the frame, header included, and `to` is exclusive:
// bodyOf(frame, 13, 18) is the first five bytes after the header. The caller keeps both within the
// frame.
Bytes bodyOf(const Bytes& frame, std::size_t from, std::size_t to) {
  return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(from), frame.begin() + static_cast<std::ptrdiff_t>(to));
}

// The size assertion guards the indexing below it. When it fails it leaves only this helper, so
// the calling test carries on.
void expectSameRecords(const PageRecords& decoded, const std::vector<ZdbRecord>& expected) {
  const std::vector<ZdbRecord> actual = recordsOf(decoded);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].bytes, expected[i].bytes) << "record " << i;
    EXPECT_EQ(actual[i].keyLength, expected[i].keyLength) << "record " << i;
  }
}

TEST(PageHeader, FieldsAtTheirOffsetsLittleEndian) {
  ZdbPageHeader h;
  // Each byte of the fields has its own value, counting up from 1 in file order, so a swapped byte
  // or a shifted field shows at once. The widths 4 + 2 + 2 + 2 + 2 + 1 make up the 13 bytes.
  h.homeOffset = 0x04030201;
  h.storedLength = 0x0605;
  h.packedLength = 0x0807;
  h.sizeEstimate = 0x0A09;
  h.recordCount = 0x0C0B;
  h.level = 0x0D;
  Bytes frame(kPageHeaderLength);
  writePageHeader(h, frame.data());
  EXPECT_EQ(frame, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  const ZdbPageHeader back = readPageHeader(frame);
  EXPECT_EQ(back.homeOffset, h.homeOffset);
  EXPECT_EQ(back.storedLength, h.storedLength);
  EXPECT_EQ(back.packedLength, h.packedLength);
  EXPECT_EQ(back.sizeEstimate, h.sizeEstimate);
  EXPECT_EQ(back.recordCount, h.recordCount);
  EXPECT_EQ(back.level, h.level);
}

TEST(PageEncoding, SizeEstimateCountsFiveBytesPerRecordAndNineOnIndexPages) {
  const std::vector<ZdbRecord> records{makeRecord("ab", "cde"), makeRecord("", "")};
  // On the leaf, "ab" with "cde" counts 5 + 5 = 10 and the empty record 0 + 5. On an index page
  // each record counts 4 bytes more, the size of its child slot, giving 14 and 9. The leading 13
  // is the header.
  EXPECT_EQ(sizeEstimateOf(pageRecordsOf(records), 0), 13u + 10 + 5);
  EXPECT_EQ(sizeEstimateOf(pageRecordsOf(records), 2), 13u + 14 + 9);
  EXPECT_EQ(sizeEstimateOf({}, 0), 13u);
}

TEST(PageEncoding, PackedBytesWithoutRunsAreStoredUncompressedAndPadded) {
  const std::vector<ZdbRecord> records{makeRecord("key1", withoutRuns(100)), makeRecord("key2", withoutRuns(50, 3))};
  const Bytes frame = encodeAll(records, 0);
  const Bytes packed = packedOf(records);
  const ZdbPageHeader h = readPageHeader(frame);

  ASSERT_EQ(frame.size(), 256u);
  EXPECT_EQ(h.homeOffset, 0u);
  EXPECT_EQ(h.packedLength, 13 + packed.size());
  // Equal stored and packed lengths mark a body that is not compressed; a shorter stored length
  // marks a compressed one.
  EXPECT_EQ(h.storedLength, h.packedLength);
  EXPECT_EQ(h.sizeEstimate, sizeEstimateOf(pageRecordsOf(records), 0));
  EXPECT_EQ(h.recordCount, 2);
  EXPECT_EQ(h.level, 0);
  EXPECT_EQ(bodyOf(frame, 13, h.storedLength), packed);
  for (std::size_t i = h.storedLength; i < frame.size(); ++i) EXPECT_EQ(frame[i], kFramePadding) << i;
}

TEST(PageEncoding, CompressionIsKeptOnlyWhenItSavesA256ByteUnit) {
  // The frame length is what decides, not the number of bytes saved. In the second case coding the
  // 100 blanks shortens the body, but roughly 340 bytes still need two units, so the packed form
  // stays. In the third the 300 blanks shrink about 400 bytes to little more than 100, and a unit
  // is saved.
  struct Case {
    const char* what;
    std::vector<ZdbRecord> records;
    bool compressed;
    std::size_t frameLength;
  } cases[] = {
      {"runs, but compressed and packed both take one unit",
       {makeRecord("name", withoutRuns(40) + std::string(60, ' ') + withoutRuns(40))}, false, 256},
      {"runs, compressed and packed both take two units",
       {makeRecord("name", withoutRuns(300) + std::string(100, ' ') + withoutRuns(20))}, false, 512},
      {"blank field shrinks two units to one",
       {makeRecord("name", withoutRuns(40) + std::string(300, ' ') + withoutRuns(40))}, true, 256},
      {"long blank memo shrinks many units to one",
       {makeRecord("memo", std::string(9000, ' ')), makeRecord("memo2", std::string(5000, ' '))}, true, 256},
  };
  for (const Case& c : cases) {
    const Bytes frame = encodeAll(c.records, 0);
    const Bytes packed = packedOf(c.records);
    const ZdbPageHeader h = readPageHeader(frame);
    Bytes code;
    // Asserted for the uncompressed cases too: a code exists for them, so they are stored packed
    // because it saves no unit and not because there was no run to find.
    ASSERT_TRUE(testing::codeOf(packed, code)) << c.what;
    EXPECT_EQ(frame.size(), c.frameLength) << c.what;
    EXPECT_EQ(h.packedLength, 13 + packed.size()) << c.what;
    if (c.compressed) {
      EXPECT_EQ(h.storedLength, 13 + code.size()) << c.what;
      EXPECT_EQ(bodyOf(frame, 13, h.storedLength), code) << c.what;
    } else {
      EXPECT_EQ(h.storedLength, h.packedLength) << c.what;
      EXPECT_EQ(bodyOf(frame, 13, h.storedLength), packed) << c.what;
    }
    expectSameRecords(decodePage(frame).records, c.records);
  }
}

TEST(PageEncoding, EmptyPageAndThePageOfTheEmptyRecord) {
  const Bytes empty = encodeAll({}, 0);
  ASSERT_EQ(empty.size(), 256u);
  EXPECT_EQ(readPageHeader(empty).storedLength, 13);
  EXPECT_TRUE(decodePage(empty).records.empty());

  const Bytes root = encodeAll({makeRecord("", "")}, 0);
  // Even a record without bytes takes a five-byte head: a flag byte and two 16-bit lengths, both
  // zero here. A root holding it therefore differs from a page with no records, whose stored
  // length is just the header's 13.
  EXPECT_EQ(bodyOf(root, 13, 18), (Bytes{0xC0, 0, 0, 0, 0}));
  const DecodedPage page = decodePage(root);
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_EQ(page.records[0].totalLength(), 0u);
  EXPECT_EQ(page.records[0].keyLength, 0);
}

TEST(PageEncoding, IndexPageKeepsChildSlotsBeforeThePackedRecords) {
  const std::vector<ZdbRecord> keys{makeRecord("Adams" + std::string(200, ' '), ""),
                                    makeRecord("Baker" + std::string(200, ' '), ""),
                                    makeRecord("Clark" + std::string(200, ' '), "")};
  Bytes frame = encodeAll(keys, 1);
  const ZdbPageHeader h = readPageHeader(frame);
  // Three slots of four bytes follow the header, so the packed records start at offset 25.
  const std::size_t slotsEnd = 13 + 3 * 4;
  EXPECT_EQ(h.level, 1);
  EXPECT_EQ(h.recordCount, 3);
  EXPECT_EQ(h.sizeEstimate, 13 + 3 * (205 + 9));
  // encodePage leaves the slots zero; they stay so until writeChildNumbers fills them in the
  // finished frame.
  EXPECT_EQ(bodyOf(frame, 13, slotsEnd), Bytes(12, 0));

  // The code starts after the slots: compression covers only the packed records.
  const Bytes packed = packedOf(keys);
  Bytes code;
  ASSERT_TRUE(testing::codeOf(packed, code));
  EXPECT_EQ(h.packedLength, slotsEnd + packed.size());
  EXPECT_EQ(h.storedLength, slotsEnd + code.size());
  EXPECT_EQ(bodyOf(frame, slotsEnd, h.storedLength), code);

  // The slots lie outside the compressed part, so they can be written without encoding again. The
  // values cover a negative number and one with four different bytes, which shows the
  // little-endian order.
  writeChildNumbers(frame, {7, -1, 0x12345678});
  EXPECT_EQ(bodyOf(frame, 13, slotsEnd), (Bytes{7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}));
  const DecodedPage page = decodePage(frame);
  EXPECT_EQ(page.children, (std::vector<std::int32_t>{7, -1, 0x12345678}));
  expectSameRecords(page.records, keys);

  // The list must have one number for each record, and the page must be an index page. A leaf is
  // refused even when the count is right, since it has no slots to write to.
  EXPECT_EQ(internalErrorOf([&] { writeChildNumbers(frame, {1, 2}); }), 1462);
  Bytes leaf = encodeAll(keys, 0);
  EXPECT_EQ(internalErrorOf([&] { writeChildNumbers(leaf, {1, 2, 3}); }), 1462);
  EXPECT_TRUE(decodePage(leaf).children.empty());
}

TEST(PageEncoding, LimitsAreInternalErrors) {
  // A frame of exactly 15104 bytes is the largest; one byte more is 1662.
  const std::size_t largest = kMaxFrameLength - 13 - 5 - 1;
  const std::vector<ZdbRecord> fits{makeRecord("k", withoutRuns(largest))};
  EXPECT_EQ(encodeAll(fits, 0).size(), kMaxFrameLength);
  const std::vector<ZdbRecord> tooBig{makeRecord("k", withoutRuns(largest + 1))};
  EXPECT_EQ(internalErrorOf([&] { encodeAll(tooBig, 0); }), 1662);

  // Over the limit as packed, but compressed into a few units: kept.
  const std::vector<ZdbRecord> blanks{makeRecord("k", std::string(15000, ' ')), makeRecord("l", std::string(15000, ' '))};
  EXPECT_EQ(encodeAll(blanks, 0).size(), 256u);

  const std::vector<ZdbRecord> records{makeRecord("key", "data")};
  const PageRecords page = pageRecordsOf(records);
  // The size estimate passed to encodePage must be at least the packed length. Here that is 13 + 5
  // + 7 = 25, so 24 is refused with 1644 and 25 is accepted.
  const std::uint16_t packedLength = static_cast<std::uint16_t>(13 + packedOf(records).size());
  EXPECT_EQ(internalErrorOf([&] { encodePage(page, 0, packedLength - 1); }), 1644);
  EXPECT_EQ(internalErrorOf([&] { encodePage(page, 0, packedLength); }), 0);

  // With its one key byte this record is one byte longer than kMaxRecordLength. It is refused for
  // its own length, although its blanks would compress well.
  const std::vector<ZdbRecord> tooLong{makeRecord("k", std::string(kMaxRecordLength, ' '))};
  EXPECT_EQ(internalErrorOf([&] { encodeAll(tooLong, 0); }), 809);
}

// Fills one page per size class from a stream of generated records, encodes,
// decodes and re-encodes each; the frames must come back byte for byte.
void roundTripEverySizeClass(std::uint8_t level, std::uint32_t seed) {
  testing::RecordGenerator generator(seed, level > 0);
  std::mt19937 childNumbers(seed);
  std::optional<ZdbRecord> pending;
  std::size_t totalRecords = 0, compressedPages = 0;

  auto classOf = [&](const std::vector<ZdbRecord>& records) -> std::size_t {
    const PageRecords page = pageRecordsOf(records);
    const std::size_t estimate = sizeEstimateOf(page, level);
    // encodePage takes the estimate as 16 bits, so a larger one must be turned away before the
    // cast would cut it short.
    if (estimate > 0xFFFF) return SIZE_MAX;
    // The packed length does not exceed the estimate, so a page estimated at one unit or less
    // needs no trial encoding.
    if (estimate <= kPageUnit) return 1;
    std::size_t frameLength = 0;
    const int check = internalErrorOf(
        [&] { frameLength = encodePage(page, level, static_cast<std::uint16_t>(estimate)).size(); });
    if (check == 1662) return SIZE_MAX;  // past the largest class
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(check, 0);
    return frameLength / kPageUnit;
  };
  auto fits = [&](std::vector<ZdbRecord>& records, const ZdbRecord& r, std::size_t k) {
    records.push_back(r);
    const PageRecords page = pageRecordsOf(records);
    // The cheap estimate is tried first. Only when it exceeds k units is the page encoded, since
    // shared prefixes or compression may still bring it down to k. A record that does not fit is
    // taken out again, so `records` stays valid for class k.
    const bool ok = sizeEstimateOf(page, level) <= k * kPageUnit || classOf(records) <= k;
    if (!ok) records.pop_back();
    return ok;
  };

  for (std::size_t k = 1; k <= 59; ++k) {
    std::vector<ZdbRecord> records;
    for (;;) {
      if (!pending) pending = generator.next();
      if (!fits(records, *pending, k)) break;
      pending.reset();
    }
    // Key-only records are small enough to step through every class.
    while (classOf(records) < k) {
      ZdbRecord small = generator.next();
      small.bytes.resize(small.keyLength);
      records.push_back(small);
    }
    ASSERT_EQ(classOf(records), k);

    Bytes frame = encodeAll(records, level);
    std::vector<std::int32_t> children;
    if (level > 0) {
      for (std::size_t i = 0; i < records.size(); ++i) children.push_back(static_cast<std::int32_t>(childNumbers()));
      writeChildNumbers(frame, children);
    }
    const DecodedPage page = decodePage(frame);
    expectSameRecords(page.records, records);
    // For a leaf `children` is still empty, so this also checks that decoding a leaf yields no
    // child numbers.
    EXPECT_EQ(page.children, children);
    EXPECT_EQ(page.header.level, level);
    EXPECT_EQ(page.header.sizeEstimate, sizeEstimateOf(pageRecordsOf(records), level));

    // Encodes the decoded records, not the originals, so anything lost in decoding would change
    // the bytes. The child numbers must be written again before the comparison, as a new index
    // frame has zero slots.
    Bytes again = encodePage(page.records, page.header.level, page.header.sizeEstimate);
    if (level > 0) writeChildNumbers(again, page.children);
    ASSERT_EQ(again, frame) << "size class " << k;

    totalRecords += records.size();
    if (page.header.storedLength < page.header.packedLength) ++compressedPages;
  }
  EXPECT_GT(totalRecords, 2000u);
  // Both kinds of frame took part.
  EXPECT_GT(compressedPages, 0u);
  EXPECT_LT(compressedPages, 59u);
}

// Encoding from an earlier frame (the records it still holds taken from it,
// the code taken up after its last run before the first change) gives the
// bytes encoding from scratch gives, over a seeded run of insertions,
// removals, replacements and changes in place anywhere in leaf and index
// pages. The records share prefixes of every length and end in runs of
// bytes that flag bytes take too, so that runs end right at a change.
TEST(PageEncoding, EncodingFromAnEarlierFrameGivesTheBytesOfEncodingFromScratch) {
  for (const std::uint8_t level : {0, 1}) {
    std::mt19937 rng(29 + level);
    // Returns 0 for n = 0, so callers need not test for an empty range before dividing.
    auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    struct {
      decltype(rng)& random;
      decltype(below)& under;
      bool keysOnly;
      ZdbRecord next() {
        static constexpr char kRunBytes[] = {' ', '\x03', '\x80', '\xC0', '\x7F'};
        std::string key(under(70), 'k');
        for (std::size_t i = under(4); i > 0; --i) key += static_cast<char>('a' + under(3));
        std::string data = keysOnly ? "" : std::string(under(30), static_cast<char>('d' + under(2)));
        // The run of up to 11 equal bytes goes at the very end of the record, which is the key on
        // index pages and the data on leaves. It thus lies directly before the next record's head.
        std::string& tail = keysOnly ? key : data;
        tail.append(under(12), kRunBytes[under(sizeof kRunBytes)]);
        if (!keysOnly && under(20) == 0) data.append(200 + under(1500), 'x');
        return makeRecord(key, data);
      }
    } generator{rng, below, level > 0};
    PageRecords records;
    records.append({}, 0);
    Bytes earlier;
    std::size_t fromEarlier = 0, codedFromEarlier = 0, lastFromEarlier = 0;
    for (int step = 0; step < 4000; ++step) {
      const std::size_t action = below(10);
      const std::size_t at = below(records.size() + 1);
      // Once the estimate reaches 12000 an insertion falls through to the removal branch, which
      // keeps the page from growing on. `at` may equal the record count: that appends here, and
      // leaves the page unchanged in the other branches.
      if (action < 5 && sizeEstimateOf(records, level) < 12000) {
        const ZdbRecord record = generator.next();
        records.insert(at, record.bytes, record.keyLength);
      } else if (action < 8 && at < records.size()) {
        records.erase(at);
      } else if (action < 9 && at < records.size()) {
        const ZdbRecord record = generator.next();
        records.replace(at, record.bytes, record.keyLength);
      } else if (at < records.size() && !records.dataOf(at).empty()) {
        const std::span<std::uint8_t> data = records.dataOf(at);
        // Flipping one bit guarantees that the byte really changes. Index records have no data, so
        // this branch alters leaf pages only.
        data[below(data.size())] ^= 0x20;
      }
      // About two steps in three skip the encoding, so the unchanged counts often have to cover
      // several edits at once.
      if (below(3) != 0) continue;
      const auto estimate = static_cast<std::uint16_t>(sizeEstimateOf(records, level));
      // The counts describe what stayed the same since `earlier` was encoded, at the front and at
      // the end. Before the first encoding there is no frame to take records from, so the front
      // count must be 0.
      const EarlierFrame before{earlier, earlier.empty() ? 0 : records.unchangedSinceEncoded(),
                                records.unchangedAtEndSinceEncoded()};
      const Bytes again = encodePage(records, level, estimate, before);
      ASSERT_EQ(again, encodePage(records, level, estimate)) << "level " << int{level} << " step " << step;
      if (before.records != 0) {
        ++fromEarlier;
        if (before.lastRecords != 0) ++lastFromEarlier;
        if (readPageHeader(earlier).storedLength < readPageHeader(earlier).packedLength) ++codedFromEarlier;
      }
      // The mark and the kept frame must move on together. If only one did, the next counts would
      // refer to other bytes than those in `earlier`.
      records.markEncoded();
      earlier = again;
    }
    // These minimums make sure the comparison above really exercised reuse from the front, from
    // compressed frames and from the end.
    EXPECT_GT(fromEarlier, 300u);
    EXPECT_GT(codedFromEarlier, 100u);
    EXPECT_GT(lastFromEarlier, 300u);
  }
}

TEST(PageRoundTrip, LeafPagesOfEverySizeClass) { roundTripEverySizeClass(0, 1); }
TEST(PageRoundTrip, IndexPagesOfEverySizeClass) { roundTripEverySizeClass(1, 2); }

// The cache decodes each load into an evicted page's containers: whatever
// they held before (more or fewer records, another level) must not show.
TEST(PageRoundTrip, DecodingIntoUsedContainersReplacesWhatTheyHeld) {
  testing::RecordGenerator generator(11, false);
  std::vector<ZdbRecord> many;
  for (int i = 0; i < 40; ++i) many.push_back(generator.next());
  const Bytes bigLeaf = encodeAll(many, 0);
  const Bytes smallLeaf = encodeAll({makeRecord("ab", "cdef"), makeRecord("abx", "yz")}, 0);
  const Bytes index = [] {
    Bytes frame = encodeAll({makeRecord("", ""), makeRecord("M", ""), makeRecord("T", "")}, 1);
    writeChildNumbers(frame, {3, 5, 9});
    return frame;
  }();
  ASSERT_GT(bigLeaf.size(), kPageUnit);

  PageRecords records;
  std::vector<std::int32_t> children;
  // The order puts a small page after a large one and the reverse, and switches between leaf and
  // index, so leftover records or child numbers would show against the fresh decoding.
  for (const Bytes* frame : {&bigLeaf, &index, &smallLeaf, &bigLeaf, &smallLeaf, &index}) {
    const std::size_t capacityBefore = records.byteCapacity();
    const ZdbPageHeader header = decodePage(*frame, records, children);
    const DecodedPage fresh = decodePage(*frame);
    EXPECT_EQ(header.level, fresh.header.level);
    EXPECT_EQ(header.sizeEstimate, fresh.header.sizeEstimate);
    expectSameRecords(records, recordsOf(fresh.records));
    EXPECT_EQ(records.totalLength(), fresh.records.totalLength());
    EXPECT_EQ(children, fresh.children);
    // A buffer large enough is filled where it lies.
    if (capacityBefore >= fresh.records.byteCapacity()) {
      EXPECT_EQ(records.byteCapacity(), capacityBefore);
    }
  }
}

}  // namespace
}  // namespace zdb
