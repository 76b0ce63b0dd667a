// The page cache: the root of a new tree, the eviction rule, changed pages
// staying put, loads that reuse an evicted page's storage, and pages that
// keep their records as their frame stored them until they are needed.
#include <algorithm>
#include <functional>

#include "tests/zdb/page_fixtures.h"
#include "tests/zdb/zdb_test_support.h"
#include "zdb/codec_bytes.h"
#include "zdb/frame_io.h"
#include "zdb/page_placement.h"

namespace zdb::testing {
namespace {

TEST(PageCacheTest, RootOfANewTreeHoldsOnlyTheEmptyRecord) {
  TempDir dir;
  auto file = openOrDie(dir.file("new.zdb"));
  ZdbPage* root = getPage(*file, file->header.rootPage);
  EXPECT_EQ(root->number, -1);
  ASSERT_EQ(root->records().size(), 1u);
  EXPECT_EQ(root->records()[0].totalLength(), 0u);
  EXPECT_EQ(root->level, 0);
  EXPECT_EQ(newPage(*file, 0)->number, -2);  // -1 is the root's
}

// A flushed file of many one-level leaves; returns their page numbers.
std::vector<std::int32_t> buildManyLeaves(const std::string& path, int records) {
  auto file = openOrDie(path);
  for (int i = 0; i < records; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "r%05d", i);
    insertRecord(*file, rec(key, std::string(5000, static_cast<char>('a' + i % 26))));
  }
  EXPECT_EQ(flush(*file), 0);
  closeZdbFile(std::move(file));
  auto again = openOrDie(path);
  ZdbPage* root = getPage(*again, again->header.rootPage);
  EXPECT_EQ(root->level, 1);
  return root->children;
}

TEST(PageCacheTest, UntouchedPagesAreEvictedOnceTwentyAreCached) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("lru.zdb"), 150);
  auto file = openOrDie(dir.file("lru.zdb"));
  for (std::size_t i = 0; i < 40; ++i) getPage(*file, leaves[i]);
  // Nothing was touched after loading: idle 0 >= 4 * (age 0 / n).
  EXPECT_EQ(file->cache.cleanCount(), 20u);
  EXPECT_EQ(file->cache.find(leaves[0]), nullptr);
  EXPECT_NE(file->cache.find(leaves[39]), nullptr);
}

TEST(PageCacheTest, BusyPagesStayUntilAHundredAreCached) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("busy.zdb"), 450);
  ASSERT_GT(leaves.size(), 120u);
  auto file = openOrDie(dir.file("busy.zdb"));
  std::size_t most = 0;
  for (std::size_t i = 0; i < 120; ++i) {
    getPage(*file, leaves[i]);
    // Touch every cached page so that none is idle for long.
    for (std::size_t j = 0; j <= i; ++j) {
      if (file->cache.find(leaves[j])) getPage(*file, leaves[j]);
    }
    most = std::max(most, file->cache.cleanCount());
  }
  EXPECT_EQ(most, 100u);
  EXPECT_EQ(file->cache.cleanCount(), 100u);
}

TEST(PageCacheTest, IdleTimeIsMeasuredAgainstAgePerPage) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("idle.zdb"), 150);
  auto file = openOrDie(dir.file("idle.zdb"));
  for (std::size_t i = 0; i < 20; ++i) getPage(*file, leaves[i]);
  for (int round = 0; round < 10; ++round) {
    for (std::size_t i = 0; i < 20; ++i) getPage(*file, leaves[i]);
  }
  // counter 200, oldest touched at 181: idle 19 < 4 * (200 / 20): it stays.
  getPage(*file, leaves[20]);
  EXPECT_EQ(file->cache.cleanCount(), 21u);
  EXPECT_NE(file->cache.find(leaves[0]), nullptr);
  // Touch all but the first 10 a hundred times: those grow idle and go.
  for (int round = 0; round < 100; ++round) {
    for (std::size_t i = 10; i <= 20; ++i) getPage(*file, leaves[i]);
  }
  getPage(*file, leaves[21]);
  EXPECT_EQ(file->cache.find(leaves[0]), nullptr);
  EXPECT_NE(file->cache.find(leaves[20]), nullptr);
}

TEST(PageCacheTest, ChangedPagesAreNeverEvicted) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("changed.zdb"), 450);
  auto file = openOrDie(dir.file("changed.zdb"));
  for (std::size_t i = 0; i < 30; ++i) markChanged(*getPage(*file, leaves[i]));
  for (std::size_t i = 30; i < leaves.size(); ++i) getPage(*file, leaves[i]);
  EXPECT_EQ(file->changedPageCount(), 30u);
  for (std::size_t i = 0; i < 30; ++i) EXPECT_NE(file->cache.find(leaves[i]), nullptr) << i;
  EXPECT_LE(file->cache.cleanCount(), 100u);
}

// Every cached page is found under its number, and each list holds as many
// pages as it counts, the same ones walked from either end.
void expectConsistent(const PageCache& cache) {
  for (const PageList* list : {&cache.cleanPages(), &cache.changedPages()}) {
    const std::vector<ZdbPage*> forward(list->begin(), list->end());
    std::vector<ZdbPage*> backward(list->rbegin(), list->rend());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward.size(), list->size());
    EXPECT_EQ(forward, backward);
    for (ZdbPage* page : forward) EXPECT_EQ(cache.find(page->number), page);
  }
}

void expectAsOnDisk(ZdbFile& file, const ZdbPage& page) {
  const DecodedPage disk = decodePage(readFrameFromDisk(file, page.number));
  EXPECT_EQ(page.level, disk.header.level);
  EXPECT_EQ(page.sizeEstimate, disk.header.sizeEstimate);
  ASSERT_EQ(page.records().size(), disk.records.size());
  for (std::size_t i = 0; i < disk.records.size(); ++i) {
    EXPECT_EQ(page.records()[i].toRecord().bytes, disk.records[i].toRecord().bytes) << i;
    EXPECT_EQ(page.records()[i].keyLength, disk.records[i].keyLength) << i;
  }
  EXPECT_EQ(page.children, disk.children);
}

// Twenty untouched pages are cached, so every further load evicts the least
// recently used one right before it.
TEST(PageCacheTest, ALoadIntoAnEvictedPageStartsAfresh) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("reuse.zdb"), 150);
  auto file = openOrDie(dir.file("reuse.zdb"));
  ZdbPage* root = getPage(*file, file->header.rootPage);
  ASSERT_EQ(root->level, 1);
  for (std::size_t i = 0; i < 19; ++i) getPage(*file, leaves[i]);
  PageCursor cursor, other;
  cursor.attach(root);
  other.attach(root);
  ZdbPage* const evicted = root;

  // The index page goes, a leaf takes its place: no cursor, child or
  // bookkeeping of the old page remains.
  ZdbPage* loaded = getPage(*file, leaves[19]);
  EXPECT_EQ(loaded, evicted);  // the storage was reused
  EXPECT_EQ(cursor.page(), nullptr);
  EXPECT_EQ(other.page(), nullptr);
  EXPECT_TRUE(loaded->cursors.empty());
  EXPECT_EQ(loaded->number, leaves[19]);
  EXPECT_EQ(loaded->touchCount, 0u);
  EXPECT_EQ(loaded->loadTime, file->cache.touchCounter());
  EXPECT_FALSE(loaded->changed);
  EXPECT_EQ(file->cache.find(file->header.rootPage), nullptr);
  expectAsOnDisk(*file, *loaded);
  EXPECT_EQ(file->cache.cleanPages().back(), loaded);

  // And back: a leaf's storage takes the index page.
  root = getPage(*file, file->header.rootPage);
  expectAsOnDisk(*file, *root);
  EXPECT_EQ(file->cache.cleanCount(), 20u);
  expectConsistent(file->cache);

  cursor.attach(root);
  EXPECT_EQ(root->cursors.size(), 1u);
}

// An index page the eviction rule lets go after it was decoded comes back
// decoded, as on disk; a page given its number, or anything that empties the
// cache, lets the kept copy go.
TEST(PageCacheTest, AnEvictedIndexPageComesBackDecodedUntilItsNumberOrTheCacheChanges) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("index.zdb"), 150);
  auto file = openOrDie(dir.file("index.zdb"));
  const std::int32_t rootNumber = file->header.rootPage;
  auto evictRootAfterDecoding = [&] {
    getPage(*file, rootNumber)->records();
    for (std::size_t i = 0; i < 40; ++i) getPage(*file, leaves[i]);
    ASSERT_EQ(file->cache.find(rootNumber), nullptr);
  };

  evictRootAfterDecoding();
  ZdbPage* root = getPage(*file, rootNumber);
  EXPECT_FALSE(root->holdsStored());
  EXPECT_EQ(root->level, 1);
  expectAsOnDisk(*file, *root);
  expectConsistent(file->cache);

  evictRootAfterDecoding();
  dropAllPages(*file);
  EXPECT_TRUE(getPage(*file, rootNumber)->holdsStored());

  evictRootAfterDecoding();
  ZdbPage* leaf = getPageToMove(*file, leaves.back());
  rekeyPage(*leaf, rootNumber);
  EXPECT_EQ(getPage(*file, rootNumber), leaf);
  dropPage(*leaf);
  EXPECT_EQ(getPage(*file, rootNumber)->level, 1);  // read from the file again
  expectConsistent(file->cache);
}

// Decoded leaves the rule lets go are kept too, apart from the index pages:
// a leaf comes back decoded while it is among the last let go, and leaves
// going through never push out an index page.
TEST(PageCacheTest, AnEvictedDecodedLeafComesBackDecodedWithoutPushingOutIndexPages) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("leaves.zdb"), 450);
  ASSERT_GT(leaves.size(), 200u);  // more decoded leaves than are kept
  auto file = openOrDie(dir.file("leaves.zdb"));
  const std::int32_t rootNumber = file->header.rootPage;
  getPage(*file, rootNumber)->records();
  for (const std::int32_t number : leaves) {
    getPage(*file, number)->records();
    if (number == leaves[60]) {
      ASSERT_EQ(file->cache.find(leaves[5]), nullptr);
      const ZdbPage* again = getPage(*file, leaves[5]);
      EXPECT_FALSE(again->holdsStored());
      expectAsOnDisk(*file, *again);
    }
  }
  ASSERT_EQ(file->cache.find(rootNumber), nullptr);
  ASSERT_EQ(file->cache.find(leaves[0]), nullptr);
  EXPECT_TRUE(getPage(*file, leaves[0])->holdsStored());  // let go long ago: read again
  const ZdbPage* root = getPage(*file, rootNumber);
  EXPECT_FALSE(root->holdsStored());
  expectAsOnDisk(*file, *root);
  expectConsistent(file->cache);
}

// A page to move that the rule let go decoded comes back from there when its
// kept copy holds the frame it was written from: it moves as it is, still
// decoded, written from that frame, the one on disk. A leaf only decoded
// from the file holds no such frame: it is read as stored again.
TEST(PageCacheTest, APageToMoveComesBackDecodedWhenItsKeptCopyHoldsTheFrameItWasWrittenFrom) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("move.zdb"), 450);
  auto file = openOrDie(dir.file("move.zdb"));
  auto letGo = [&](std::int32_t number) {
    for (std::size_t i = 100; i < 160; ++i) getPage(*file, leaves[i])->records();
    ASSERT_EQ(file->cache.find(number), nullptr);
  };
  getPage(*file, leaves[5])->records();
  letGo(leaves[5]);
  EXPECT_TRUE(getPageToMove(*file, leaves[5])->holdsStored());

  markChanged(*getPage(*file, leaves[6]));
  ASSERT_EQ(flush(*file), 0);
  letGo(leaves[6]);
  ZdbPage* moving = getPageToMove(*file, leaves[6]);
  EXPECT_FALSE(moving->holdsStored());
  markMoved(*moving);
  ASSERT_TRUE(moving->frame.has_value());
  fillFrameFields(*moving);
  EXPECT_EQ(*moving->frame, readFrameFromDisk(*file, leaves[6]));
  expectConsistent(file->cache);
  dropPage(*moving);
}

TEST(PageCacheTest, APageReadFromDiskIsDecodedOnlyWhenSearchingItNoLongerServes) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("frames.zdb"), 450);
  auto file = openOrDie(dir.file("frames.zdb"));
  const ZdbPage* root = getPage(*file, file->header.rootPage);
  EXPECT_TRUE(root->holdsStored());
  const std::string first = textOf(root->records()[20].key());
  EXPECT_FALSE(root->holdsStored());

  ZdbPage* leaf = getPage(*file, leaves[20]);
  EXPECT_TRUE(leaf->holdsStored());
  EXPECT_TRUE(findRecord(*file, keyOf(first)));
  const auto second = nextRecord(*file, keyOf(first));
  ASSERT_TRUE(second);
  EXPECT_TRUE(leaf->holdsStored());
  // The third use decodes it; what it then holds is what is on disk.
  EXPECT_TRUE(findRecord(*file, second->key()));
  EXPECT_FALSE(leaf->holdsStored());
  expectAsOnDisk(*file, *leaf);

  // A change decodes a leaf still holding its stored records first.
  ZdbPage* other = getPage(*file, leaves[30]);
  ASSERT_TRUE(other->holdsStored());
  const std::string otherFirst = textOf(root->records()[30].key());
  insertRecord(*file, rec(otherFirst + "+", "added"));
  EXPECT_FALSE(other->holdsStored());
  EXPECT_TRUE(other->changed);
  EXPECT_TRUE(findRecord(*file, keyOf(otherFirst)));
  EXPECT_TRUE(findRecord(*file, keyOf(otherFirst + "+")));
  // While changes wait for a flush, leaves read are decoded as they load;
  // an index page is not decoded as it loads: one let go decoded comes back
  // as it went, one never decoded stays as stored.
  EXPECT_FALSE(getPage(*file, leaves[40])->holdsStored());
  const std::int32_t rootNumber = file->header.rootPage;
  for (std::size_t i = 41; i < leaves.size(); ++i) getPage(*file, leaves[i]);
  ASSERT_EQ(file->cache.find(rootNumber), nullptr);
  EXPECT_FALSE(getPage(*file, rootNumber)->holdsStored());
  for (std::size_t i = 41; i < leaves.size(); ++i) getPage(*file, leaves[i]);
  file->cache.forgetRetired(rootNumber);
  ASSERT_EQ(file->cache.find(rootNumber), nullptr);
  EXPECT_TRUE(getPage(*file, rootNumber)->holdsStored());
  // Once the changes are flushed a leaf loads as stored again (one not
  // kept decoded since it was let go).
  ASSERT_EQ(flush(*file), 0);
  EXPECT_TRUE(getPage(*file, leaves[35])->holdsStored());
}

// Rewrites the frame of page `number` with `damage` applied to it.
void damageFrame(const std::string& path, std::int32_t number, const std::function<void(Bytes&)>& damage) {
  auto file = openOrDie(path);
  Bytes frame = readFrameFromDisk(*file, number);
  damage(frame);
  ASSERT_TRUE(file->dos.writeAt(homeOffsetOf(number), frame.data(), frame.size()));
}

TEST(PageCacheTest, AFrameThatFailsToLoadLeavesNoPageBehind) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("damaged.zdb"), 150);
  // A compressed body longer than its expansion: the header contradicts itself.
  damageFrame(dir.file("damaged.zdb"), leaves[20], [](Bytes& frame) {
    codec_bytes::writeU16(static_cast<std::uint16_t>(codec_bytes::readU16(frame.data() + 4) - 1), frame.data() + 6);
  });
  auto file = openOrDie(dir.file("damaged.zdb"));
  for (std::size_t i = 0; i < 20; ++i) getPage(*file, leaves[i]);
  PageCursor cursor;
  cursor.attach(file->cache.find(leaves[0]));

  EXPECT_EQ(internalErrorOf([&] { getPage(*file, leaves[20]); }), 1462);
  EXPECT_EQ(cursor.page(), nullptr);
  // Nor a frame kept for the next load: that fails as well.
  EXPECT_EQ(internalErrorOf([&] { getPage(*file, leaves[20]); }), 1462);
  EXPECT_EQ(file->cache.find(leaves[0]), nullptr);
  EXPECT_EQ(file->cache.find(leaves[20]), nullptr);
  EXPECT_EQ(file->cache.cleanCount(), 19u);
  expectConsistent(file->cache);

  // The cache goes on loading, into evicted storage again.
  for (std::size_t i = 21; i < 25; ++i) expectAsOnDisk(*file, *getPage(*file, leaves[i]));
  EXPECT_EQ(file->cache.cleanCount(), 20u);
  expectConsistent(file->cache);
}

// While changes wait for a flush, a leaf read from the file is decoded from
// a frame of its own and not kept among the file's frames; a leaf already
// kept is taken from there, and an index page read is kept. Either way the
// page holds what is on disk, and a damaged frame fails as it would clean.
TEST(PageCacheTest, ALeafLoadedWhileChangesWaitIsNotKeptAmongTheFrames) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("dirty.zdb"), 450);
  damageFrame(dir.file("dirty.zdb"), leaves[50], [](Bytes& frame) {
    codec_bytes::writeU16(static_cast<std::uint16_t>(codec_bytes::readU16(frame.data() + 4) + kPageUnit), frame.data() + 4);
  });
  auto file = openOrDie(dir.file("dirty.zdb"));
  const auto kept = [&](std::int32_t number) {
    return file->frames.find(homeOffsetOf(number), classOfPage(file->header, number) * kPageUnit).has_value();
  };
  const std::int32_t rootNumber = file->header.rootPage;
  const std::string firstOf10 = textOf(getPage(*file, rootNumber)->records()[10].key());
  for (std::size_t i = 0; i < 5; ++i) getPage(*file, leaves[i]);
  for (std::size_t i = 0; i < 5; ++i) ASSERT_TRUE(kept(leaves[i]));

  insertRecord(*file, rec(firstOf10 + "+", "added"));
  ASSERT_TRUE(file->dirty);
  const std::size_t held = file->frames.heldBytes();
  for (std::size_t i = 20; i < 45; ++i) {
    const ZdbPage* leaf = getPage(*file, leaves[i]);
    EXPECT_FALSE(leaf->holdsStored());
    expectAsOnDisk(*file, *leaf);
    EXPECT_FALSE(kept(leaves[i]));
  }
  EXPECT_EQ(file->frames.heldBytes(), held);
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(file->cache.find(leaves[i]), nullptr);
    file->cache.forgetRetired(leaves[i]);
    expectAsOnDisk(*file, *getPage(*file, leaves[i]));
  }
  for (std::size_t i = 45; i < 50; ++i) getPage(*file, leaves[i]);
  ASSERT_EQ(file->cache.find(rootNumber), nullptr);
  file->cache.forgetRetired(rootNumber);
  file->frames.clear();
  EXPECT_TRUE(getPage(*file, rootNumber)->holdsStored());
  EXPECT_TRUE(kept(rootNumber));
  EXPECT_EQ(internalErrorOf([&] { getPage(*file, leaves[50]); }), 1462);
  EXPECT_EQ(file->cache.find(leaves[50]), nullptr);
  EXPECT_TRUE(findRecord(*file, keyOf(firstOf10 + "+")));
}

TEST(PageCacheTest, ALeafWhoseRecordsDoNotDecodeFailsEveryUse) {
  TempDir dir;
  const auto leaves = buildManyLeaves(dir.file("damaged.zdb"), 150);
  // One record more than the frame holds.
  damageFrame(dir.file("damaged.zdb"), leaves[20], [](Bytes& frame) {
    codec_bytes::writeU16(static_cast<std::uint16_t>(codec_bytes::readU16(frame.data() + 10) + 1), frame.data() + 10);
  });
  auto file = openOrDie(dir.file("damaged.zdb"));
  const ZdbPage* root = getPage(*file, file->header.rootPage);
  const std::string firstKey = textOf(root->records()[20].key());
  // Keys are numbered one after the other: this one sorts after every record
  // of the leaf and before the next leaf's first.
  const int nextLeafFirst = std::stoi(textOf(root->records()[21].key()).substr(1));
  char lastKey[16];
  std::snprintf(lastKey, sizeof lastKey, "r%05d", nextLeafFirst - 1);
  const std::string beyondLast = std::string(lastKey) + "\xff";
  for (std::size_t i = 0; i < 20; ++i) getPage(*file, leaves[i]);

  // Its records stay as stored until they are asked for. A search reads the
  // records up to the one it looks for: one before the damage is found, one
  // that reads on to the end meets it, every time.
  ZdbPage* damaged = getPage(*file, leaves[20]);
  EXPECT_TRUE(findRecord(*file, keyOf(firstKey)));
  EXPECT_EQ(internalErrorOf([&] { findRecord(*file, keyOf(beyondLast)); }), 1587);
  EXPECT_EQ(internalErrorOf([&] { nextRecord(*file, keyOf(beyondLast)); }), 1587);
  // Decoding meets it too, and a failed decoding is not taken for records.
  EXPECT_EQ(internalErrorOf([&] { damaged->records(); }), 1587);
  EXPECT_EQ(internalErrorOf([&] { damaged->records(); }), 1587);
  expectConsistent(file->cache);
  for (std::size_t i = 21; i < 25; ++i) expectAsOnDisk(*file, *getPage(*file, leaves[i]));
}

}  // namespace
}  // namespace zdb::testing
