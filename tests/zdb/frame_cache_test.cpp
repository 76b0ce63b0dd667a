// The frames a file keeps after reading or writing them: within the budget,
// the one read longest ago dropped first, a read that fails keeping nothing,
// a write forgetting what it overlaps, a stretch filled from them; and a kept
// frame is always the frame on disk, after this program's flushes and
// another's.
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "tests/zdb/zdb_test_support.h"
#include "zdb/frame_cache.h"
#include "zdb/header_access.h"

namespace zdb::testing {
namespace {

using Model = std::map<std::string, std::string>;

constexpr std::size_t kFrameLength = 10 * 256;

void fillWith(FrameCache& cache, std::uint64_t offset, std::uint8_t value) {
  FrameCache::Filling filling = cache.fill(offset, kFrameLength);
  std::fill(filling.bytes().begin(), filling.bytes().end(), value);
  filling.keep();
}

bool keeps(FrameCache& cache, std::uint64_t offset, std::uint8_t value) {
  const std::optional<ByteView> frame = cache.find(offset, kFrameLength);
  return frame && std::all_of(frame->begin(), frame->end(), [&](std::uint8_t b) { return b == value; });
}

TEST(FrameCacheTest, KeepsTheFramesReadLastWithinItsBudget) {
  FrameCache cache;
  const std::size_t fitting = FrameCache::kBudget / kFrameLength;
  for (std::size_t i = 0; i < fitting; ++i) fillWith(cache, i * kFrameLength, static_cast<std::uint8_t>(i));
  EXPECT_TRUE(keeps(cache, 0, 0));  // found again, it is the one read last
  for (std::size_t i = fitting; i < fitting + 3; ++i) {
    fillWith(cache, i * kFrameLength, static_cast<std::uint8_t>(i));
    EXPECT_LE(cache.heldBytes(), FrameCache::kBudget);
  }
  EXPECT_TRUE(keeps(cache, 0, 0));
  for (std::uint64_t dropped : {1, 2, 3}) EXPECT_FALSE(cache.find(dropped * kFrameLength, kFrameLength)) << dropped;
  EXPECT_TRUE(keeps(cache, 4 * kFrameLength, 4));
  EXPECT_TRUE(keeps(cache, (fitting + 2) * kFrameLength, static_cast<std::uint8_t>(fitting + 2)));

  // A frame of another length at the same place is not the one kept.
  EXPECT_FALSE(cache.find(0, kFrameLength - 256));
  // A frame read again takes the place of the one kept; a read that fails
  // keeps nothing, not even what the place held before.
  fillWith(cache, 4 * kFrameLength, 40);
  EXPECT_TRUE(keeps(cache, 4 * kFrameLength, 40));
  { FrameCache::Filling failed = cache.fill(0, kFrameLength); }
  EXPECT_FALSE(cache.find(0, kFrameLength));
  cache.clear();
  EXPECT_FALSE(cache.find(4 * kFrameLength, kFrameLength));
  EXPECT_EQ(cache.heldBytes(), 0u);
}

// A write lets go exactly the frames it overlaps: one that ends where the
// write starts, or starts where it ends, stays.
TEST(FrameCacheTest, AWriteForgetsOnlyTheFramesItOverlaps) {
  FrameCache cache;
  for (std::uint64_t i = 0; i < 6; ++i) fillWith(cache, i * kFrameLength, static_cast<std::uint8_t>(i));
  cache.forgetRange(2 * kFrameLength, kFrameLength);  // frame 2 exactly
  cache.forgetRange(4 * kFrameLength - 1, 2);         // the last byte of 3, the first of 4
  for (std::uint64_t i : {0, 1, 5}) EXPECT_TRUE(keeps(cache, i * kFrameLength, static_cast<std::uint8_t>(i))) << i;
  for (std::uint64_t i : {2, 3, 4}) EXPECT_FALSE(cache.find(i * kFrameLength, kFrameLength)) << i;
  EXPECT_EQ(cache.heldBytes(), 3 * kFrameLength);
  cache.forgetRange(0, 6 * kFrameLength);
  EXPECT_EQ(cache.heldBytes(), 0u);
}

// Frames a flush wrote are kept in place of those they overlap; a stretch of
// the file is filled from what the kept frames hold, the rest named.
TEST(FrameCacheTest, KeptFramesFillAStretchAndNameWhatTheyDoNotHold) {
  constexpr std::size_t u = 256;
  FrameCache cache;
  fillWith(cache, 0, 1);                 // [0, 10u)
  fillWith(cache, 20 * u, 3);            // [20u, 30u)
  cache.keep(12 * u, Bytes(2 * u, 2));   // [12u, 14u)
  cache.keep(25 * u, Bytes(u, 4));       // overlaps [20u, 30u), which goes
  EXPECT_FALSE(cache.find(20 * u, kFrameLength));
  EXPECT_EQ(cache.heldBytes(), 13 * u);

  Bytes bytes(25 * u, 0xee);
  std::vector<FrameCache::Stretch> missing;
  cache.copyKept(5 * u, bytes, missing);  // [5u, 30u)
  const std::vector<std::pair<std::size_t, std::size_t>> expectMissing{{10 * u, 2 * u}, {14 * u, 11 * u}, {26 * u, 4 * u}};
  ASSERT_EQ(missing.size(), expectMissing.size());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    EXPECT_EQ(missing[i].offset, expectMissing[i].first) << i;
    EXPECT_EQ(missing[i].length, expectMissing[i].second) << i;
  }
  const std::vector<std::tuple<std::size_t, std::size_t, std::uint8_t>> expectHeld{
      {5 * u, 10 * u, 1}, {12 * u, 14 * u, 2}, {25 * u, 26 * u, 4}, {10 * u, 12 * u, 0xee}};
  for (const auto& [from, to, value] : expectHeld) {
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from - 5 * u),
                            bytes.begin() + static_cast<std::ptrdiff_t>(to - 5 * u), [&](std::uint8_t b) { return b == value; }))
        << from;
  }

  // Written again where it is kept: the bytes are the new ones.
  cache.keep(12 * u, Bytes(2 * u, 5));
  const std::optional<ByteView> again = cache.find(12 * u, 2 * u);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::all_of(again->begin(), again->end(), [](std::uint8_t b) { return b == 5; }));
  EXPECT_EQ(cache.heldBytes(), 13 * u);
}

// Frames of every length at a few hundred places, read, found, read again,
// failed and let go at random: what is found is always the frame last kept
// there, whole, and the frames kept stay within the budget.
TEST(FrameCacheTest, RandomUseNeverFindsAnotherFramesBytes) {
  std::mt19937 rng(11);
  FrameCache cache;
  std::map<std::uint64_t, std::pair<std::size_t, std::uint8_t>> lastKept;  // length, fill byte
  std::size_t found = 0;
  for (int step = 0; step < 200000; ++step) {
    const std::uint64_t offset = rng() % 400 * 512;
    std::size_t length = (1 + rng() % 59) * 256;
    const unsigned action = rng() % 100;
    if (action < 60) {
      const auto kept = lastKept.find(offset);
      // Mostly the length the place was read with; now and then another.
      if (kept != lastKept.end() && rng() % 10 != 0) length = kept->second.first;
      const std::optional<ByteView> frame = cache.find(offset, length);
      if (!frame) continue;
      ++found;
      ASSERT_TRUE(kept != lastKept.end() && kept->second.first == length) << step;
      ASSERT_TRUE(std::all_of(frame->begin(), frame->end(), [&](std::uint8_t b) { return b == kept->second.second; }))
          << step;
      ASSERT_TRUE(cache.find(offset, length)) << step;  // found, it stays
    } else if (action < 97) {
      const auto value = static_cast<std::uint8_t>(rng());
      FrameCache::Filling filling = cache.fill(offset, length);
      std::fill(filling.bytes().begin(), filling.bytes().end(), value);
      if (action < 94) {
        filling.keep();
        lastKept[offset] = {length, value};
      } else {
        lastKept.erase(offset);
      }
    } else if (action == 99 && rng() % 200 == 0) {  // rarely: the ring comes round many times between
      cache.clear();
      lastKept.clear();
    }
    ASSERT_LE(cache.heldBytes(), FrameCache::kBudget);
  }
  EXPECT_GT(found, 3000u);  // fewer than the reads: a frame read lets go those it overlaps
}

// The kept frames as plainly as they can be held: every placement in a list
// in the order made, searched from end to end. The cache must keep, find,
// move and write over exactly the frames this keeps.
class PlainFrames {
 public:
  std::optional<Bytes> find(std::uint64_t offset, std::size_t length) {
    const auto it = std::find_if(placements_.begin(), placements_.end(),
                                 [&](const Placement& p) { return p.live && p.offset == offset; });
    if (it == placements_.end() || it->bytes.size() != length) return std::nullopt;
    if (inNewerHalf(it->at)) return it->bytes;
    const Bytes bytes = it->bytes;
    fill(offset, bytes);
    return bytes;
  }
  void keep(std::uint64_t offset, const Bytes& bytes) {
    for (Placement& p : placements_) {
      if (p.live && p.offset == offset && p.bytes.size() == bytes.size() && inNewerHalf(p.at)) {
        p.bytes = bytes;
        return;
      }
    }
    fill(offset, bytes);
  }
  void forgetRange(std::uint64_t offset, std::size_t length) {
    for (Placement& p : placements_) {
      if (p.offset < offset + length && offset < p.offset + p.bytes.size()) p.live = false;
    }
  }
  // Writes over the oldest placements for the frame's room, forgets what it overlaps.
  void fill(std::uint64_t offset, const Bytes& bytes) {
    if (head_ + bytes.size() > FrameCache::kBudget) {
      while (!placements_.empty() && placements_.front().at >= head_) placements_.erase(placements_.begin());
      head_ = 0;
    }
    while (!placements_.empty() && placements_.front().at >= head_ && placements_.front().at < head_ + bytes.size()) {
      placements_.erase(placements_.begin());
    }
    forgetRange(offset, bytes.size());
    placements_.push_back({offset, head_, bytes, true});
    head_ += bytes.size();
  }
  void clear() {
    placements_.clear();
    head_ = 0;
  }
  // The bytes kept, in file order, each with its offset.
  std::map<std::uint64_t, Bytes> kept() const {
    std::map<std::uint64_t, Bytes> frames;
    for (const Placement& p : placements_) {
      if (p.live) frames[p.offset] = p.bytes;
    }
    return frames;
  }

 private:
  struct Placement {
    std::uint64_t offset;
    std::size_t at;
    Bytes bytes;
    bool live;
  };
  bool inNewerHalf(std::size_t at) const { return (at + FrameCache::kBudget - head_) % FrameCache::kBudget >= FrameCache::kBudget / 2; }
  std::vector<Placement> placements_;
  std::size_t head_ = 0;
};

// Frames of every length over a stretch of the file larger than the budget,
// found, read, failed, written and let go at random, beside the plain list:
// both find the same frames with the same bytes, and hold the same.
TEST(FrameCacheTest, KeepsWhatAPlainListOfPlacementsKeeps) {
  std::mt19937 rng(23);
  FrameCache cache;
  PlainFrames plain;
  const auto frameOf = [&](std::size_t length) {
    Bytes bytes(length);
    const auto seed = static_cast<std::uint8_t>(rng());
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
  };
  const auto expectSameKept = [&](int step) {
    const std::map<std::uint64_t, Bytes> kept = plain.kept();
    std::size_t held = 0;
    for (const auto& [offset, bytes] : kept) held += bytes.size();
    ASSERT_EQ(cache.heldBytes(), held) << step;
    // Every frame the list keeps is found whole, in file order with nothing
    // between them but what is missing.
    for (const auto& [offset, bytes] : kept) {
      Bytes copy(bytes.size());
      std::vector<FrameCache::Stretch> missing;
      cache.copyKept(offset, copy, missing);
      ASSERT_TRUE(missing.empty() && copy == bytes) << step << " at " << offset;
    }
  };
  std::map<std::uint64_t, std::size_t> lengthAt;  // mostly read again with the length last read there
  for (int step = 0; step < 60000; ++step) {
    const std::uint64_t offset = rng() % 12000 * kPageUnit;  // about 3 MiB
    std::size_t length = (1 + rng() % 59) * kPageUnit;
    if (const auto last = lengthAt.find(offset); last != lengthAt.end() && rng() % 8 != 0) length = last->second;
    const unsigned action = rng() % 100;
    if (action < 55) {
      const std::optional<ByteView> found = cache.find(offset, length);
      const std::optional<Bytes> expected = plain.find(offset, length);
      ASSERT_EQ(found.has_value(), expected.has_value()) << step;
      if (found) {
        ASSERT_TRUE(std::equal(found->begin(), found->end(), expected->begin(), expected->end())) << step;
      }
      if (found || rng() % 2) continue;  // a miss is mostly read next
    }
    if (action < 90) {
      const Bytes bytes = frameOf(length);
      FrameCache::Filling filling = cache.fill(offset, length);
      std::copy(bytes.begin(), bytes.end(), filling.bytes().begin());
      plain.fill(offset, bytes);
      if (rng() % 20 != 0) {
        filling.keep();
        lengthAt[offset] = length;
      } else {  // the read failed
        plain.forgetRange(offset, 1);
      }
    } else if (action < 97) {
      const Bytes bytes = frameOf(length);
      cache.keep(offset, bytes);
      plain.keep(offset, bytes);
      lengthAt[offset] = length;
    } else if (action < 99) {
      // A write of a few bytes, or of many frames, anywhere.
      const std::uint64_t from = offset + rng() % kPageUnit;
      const std::size_t span = rng() % 4 == 0 ? 1 + rng() % 100 : (1 + rng() % 200) * kPageUnit;
      cache.forgetRange(from, span);
      plain.forgetRange(from, span);
    } else if (rng() % 50 == 0) {
      cache.clear();
      plain.clear();
    }
    if (step % 500 == 0) expectSameKept(step);
  }
  expectSameKept(-1);
}

// Records of random bytes, so that their frames do not compress: together
// they are larger than the frames a file keeps.
Model buildIncompressible(const std::string& path) {
  std::mt19937 rng(7);
  Model model;
  auto file = openOrDie(path);
  for (int i = 0; i < 600; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "r%05d", i);
    std::string data(5000, ' ');
    for (char& c : data) c = static_cast<char>(rng());
    model[key] = data;
    insertRecord(*file, rec(key, data));
  }
  EXPECT_EQ(flush(*file), 0);
  return model;
}

Model contents(ZdbFile& file) {
  Model m;
  Bytes key;
  while (auto r = nextRecord(file, key)) {
    key.assign(r->key().begin(), r->key().end());
    if (!key.empty()) m[textOf(r->key())] = textOf(ByteView(r->bytes).subspan(r->keyLength));
  }
  return m;
}

// Every record's data changed, its length kept: the pages keep their places
// and their frames' lengths.
void changeEveryRecord(ZdbFile& file, Model& model) {
  for (auto& [key, data] : model) {
    for (char& c : data) c = static_cast<char>(c ^ 0x5a);
    insertRecord(file, rec(key, data));
  }
}

TEST(FrameCacheTest, PagesLoadedAgainAreTheFramesOnDisk) {
  TempDir dir;
  const std::string path = dir.file("frames.zdb");
  Model model = buildIncompressible(path);
  auto file = openOrDie(path);
  EXPECT_EQ(contents(*file), model);
  EXPECT_LE(file->frames.heldBytes(), FrameCache::kBudget);
  EXPECT_GT(file->frames.heldBytes(), FrameCache::kBudget / 2);
  EXPECT_EQ(contents(*file), model);  // the last pages from kept frames

  // This program's own flush keeps the frames it wrote, as they stand on disk.
  changeEveryRecord(*file, model);
  ASSERT_EQ(flush(*file), 0);
  EXPECT_GT(expectKeptFramesOnDisk(*file), FrameCache::kBudget / 4);
  EXPECT_EQ(contents(*file), model);
  EXPECT_EQ(contents(*file), model);
  closeZdbFile(std::move(file));
  EXPECT_EQ(contents(*openOrDie(path)), model);
}

// A stream of flushes that grow pages, move them between regions and write
// them home with the bytes between, from memory or from the file: after
// each, the frames kept are the bytes on disk.
TEST(FrameCacheTest, AfterEveryFlushTheKeptFramesAreTheBytesOnDisk) {
  TempDir dir;
  const std::string path = dir.file("stream.zdb");
  std::mt19937 rng(13);
  Model model;
  auto file = openOrDie(path);
  for (int flushes = 0; flushes < 40; ++flushes) {
    for (int i = 0; i < 30; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "r%05u", static_cast<unsigned>(rng() % 3000));
      std::string data(rng() % 1500, ' ');
      for (char& c : data) c = static_cast<char>('a' + rng() % 4);
      model[key] = data;
      insertRecord(*file, rec(key, data));
    }
    // Now and then none is kept, as in a file much larger than the ring:
    // the bytes between the frames written come from the file.
    if (flushes % 3 == 0) file->frames.clear();
    ASSERT_EQ(flush(*file), 0);
    expectKeptFramesOnDisk(*file);
  }
  EXPECT_EQ(contents(*file), model);
  closeZdbFile(std::move(file));
  EXPECT_EQ(contents(*openOrDie(path)), model);
}

TEST(FrameCacheTest, AnotherProgramsFlushLetsTheKeptFramesGo) {
  TempDir dir;
  const std::string path = dir.file("shared.zdb");
  Model model = buildIncompressible(path);
  auto reader = openOrDie(path);
  ASSERT_EQ(acquireHeader(*reader), 0);
  EXPECT_EQ(contents(*reader), model);
  ASSERT_EQ(releaseHeader(*reader), 0);
  ASSERT_GT(reader->frames.heldBytes(), 0u);

  auto writer = openOrDie(path);
  ASSERT_EQ(becomeWriter(*writer), 0);
  ASSERT_EQ(acquireHeader(*writer), 0);
  changeEveryRecord(*writer, model);
  ASSERT_EQ(releaseHeader(*writer), 0);

  // The frames read last are kept longest: the last record's first.
  ASSERT_EQ(acquireHeader(*reader), 0);
  const auto& [lastKey, lastData] = *model.rbegin();
  const std::optional<ZdbRecord> last = findRecord(*reader, keyOf(lastKey));
  ASSERT_TRUE(last);
  EXPECT_EQ(textOf(ByteView(last->bytes).subspan(last->keyLength)), lastData);
  EXPECT_EQ(contents(*reader), model);
  ASSERT_EQ(releaseHeader(*reader), 0);
}

}  // namespace
}  // namespace zdb::testing
