// The B-tree: find, next and previous across pages, cursors, splits and root
// growth, removal with separator repair and page freeing, remembered leaves,
// replacement in place, and long runs against an in-memory model with the
// structure check clean.
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "tests/zdb/zdb_test_support.h"
#include "zdb/internal_error.h"
#include "zdb/page_placement.h"

namespace zdb::testing {
namespace {

std::string keyText(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "k%06d", i);
  return key;
}

int checkOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.check();
  }
  return 0;
}

std::vector<std::string> walkForward(ZdbFile& file) {
  std::vector<std::string> keys;
  PageCursor cursor;
  Bytes key;
  while (auto r = nextRecord(file, key, &cursor)) {
    key.assign(r->key().begin(), r->key().end());
    keys.push_back(textOf(r->key()));
  }
  return keys;
}

void expectSound(ZdbFile& file) {
  ASSERT_EQ(flush(file), 0);
  const auto findings = checkFileStructure(file);
  EXPECT_TRUE(findings.empty()) << findings.front();
}

// 200 records of 500 bytes: leaves of about 20 records under one index root.
ZdbFilePtr twoLevelTree(const TempDir& dir) {
  auto file = openOrDie(dir.file("tree.zdb"));
  for (int i = 0; i < 200; ++i) insertRecord(*file, rec(keyText(i), std::string(500, 'd')));
  EXPECT_EQ(getPage(*file, file->header.rootPage)->level, 1);
  EXPECT_EQ(flush(*file), 0);
  return file;
}

TEST(BTreeTest, FindNeedsTheWholeKeyAndNextPreviousCrossPages) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  EXPECT_TRUE(findRecord(*file, keyOf(keyText(150))));
  EXPECT_FALSE(findRecord(*file, keyOf("k00015")));   // a prefix is not the key
  EXPECT_FALSE(findRecord(*file, keyOf("k0001500")));  // nor a longer key
  EXPECT_EQ(textOf(nextRecord(*file, keyOf("k00015"))->key()), keyText(150));
  EXPECT_EQ(textOf(previousRecord(*file, keyOf(keyText(150)))->key()), keyText(149));

  const auto forward = walkForward(*file);
  ASSERT_EQ(forward.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(forward[i], keyText(i));

  PageCursor cursor;
  Bytes key = bytesOf("k999999");
  int count = 0;
  while (auto r = previousRecord(*file, key, &cursor)) {
    if (r->totalLength() == 0) break;  // the empty record: the start of the tree
    EXPECT_EQ(textOf(r->key()), keyText(199 - count));
    key.assign(r->key().begin(), r->key().end());
    ++count;
  }
  EXPECT_EQ(count, 200);
  EXPECT_FALSE(previousRecord(*file, ByteView()));
}

// A damaged leaf whose records are out of order must stop a walk with an
// error: handing back a record below the key it stepped from could send the
// walk round for ever.
TEST(BTreeTest, AWalkOverALeafWithRecordsOutOfOrderIsABrokenTree) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  ZdbPage* leaf = getPage(*file, getPage(*file, file->header.rootPage)->children[1]);
  const ZdbRecord third = leaf->records()[3].toRecord();
  leaf->records().erase(3);
  leaf->records().insert(4, third.bytes, third.keyLength);

  EXPECT_EQ(checkOf([&] { walkForward(*file); }), 1238);
}

TEST(BTreeTest, CursorsDetachWhenTheirPageSplitsLosesRecordsOrLeavesTheCache) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  PageCursor cursor;
  ASSERT_TRUE(nextRecord(*file, keyOf(keyText(100)), &cursor));
  ASSERT_NE(cursor.page(), nullptr);
  removeRecord(*file, keyOf(keyText(101)));
  EXPECT_EQ(cursor.page(), nullptr);

  ASSERT_TRUE(nextRecord(*file, keyOf(keyText(100)), &cursor));
  ZdbPage* leaf = cursor.page();
  ASSERT_NE(leaf, nullptr);
  const std::string last = textOf(leaf->records().back().key());
  for (int i = 0; i < 30 && cursor.page(); ++i) insertRecord(*file, rec(last + "x" + std::to_string(i), std::string(500, 'n')));
  EXPECT_EQ(cursor.page(), nullptr);  // split

  ASSERT_TRUE(nextRecord(*file, keyOf(keyText(10)), &cursor));
  ASSERT_NE(cursor.page(), nullptr);
  discardChanges(*file);
  EXPECT_EQ(cursor.page(), nullptr);
  // Still answers correctly from the root.
  EXPECT_EQ(textOf(nextRecord(*file, keyOf(keyText(10)), &cursor)->key()), keyText(11));
}

TEST(BTreeTest, ANextWithinAPrefixLoadsNoLeafBeyondIt) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  dropAllPages(*file);
  const ZdbPage* root = getPage(*file, file->header.rootPage);
  const std::int32_t nextLeaf = root->children[2];
  const std::string firstOfNext = textOf(root->records()[2].key());
  const std::string lastBefore = keyText(std::stoi(firstOfNext.substr(1)) - 1);

  EXPECT_FALSE(nextRecordWithPrefix(*file, keyOf(lastBefore), keyOf(lastBefore)));
  EXPECT_EQ(file->cache.find(nextLeaf), nullptr);
  // A record beyond the prefix is no answer even where it lies in the same leaf.
  EXPECT_FALSE(nextRecordWithPrefix(*file, keyOf(keyText(1)), keyOf(keyText(1))));

  const std::string shared = firstOfNext.substr(0, 5);
  ASSERT_EQ(lastBefore.substr(0, 5), shared);
  const auto found = nextRecordWithPrefix(*file, keyOf(lastBefore), keyOf(shared));
  ASSERT_TRUE(found);
  EXPECT_EQ(textOf(found->key()), firstOfNext);
}

// A row read for one use from a file without changes: its leaf, when not
// cached, is searched as stored and stays out of the cache, until the same
// place asks for it again; a file with changes caches it as before, and a
// damaged leaf is an internal error either way.
TEST(BTreeTest, ALeafReadForOneRecordEntersTheCacheOnlyWhenAskedAgain) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  PageCursor walk;
  ASSERT_TRUE(nextRecord(*file, keyOf(keyText(99)), &walk));
  const std::int32_t leaf = walk.page()->number;
  // Two records of that leaf.
  const std::string first = textOf(walk.page()->records()[0].key()), second = textOf(walk.page()->records()[1].key());
  const Bytes firstRow = rec(first, std::string(500, 'd')).bytes, secondRow = rec(second, std::string(500, 'd')).bytes;
  walk.detach();
  dropAllPages(*file);

  const auto visited = [&](const std::string& key, PageCursor& place) {
    Bytes seen;
    const bool found =
        visitRecord(*file, keyOf(key), [&](const RecordView& r) { seen.assign(r.bytes.begin(), r.bytes.end()); }, &place);
    return found ? std::optional(seen) : std::nullopt;
  };
  PageCursor place, other;
  EXPECT_EQ(visited(second, place), secondRow);
  EXPECT_EQ(file->cache.find(leaf), nullptr);
  EXPECT_EQ(place.page(), nullptr);
  EXPECT_FALSE(visited(first + "x", other));
  EXPECT_EQ(file->cache.find(leaf), nullptr);  // another place's first ask
  EXPECT_EQ(visited(first, place), firstRow);
  ASSERT_NE(file->cache.find(leaf), nullptr);
  EXPECT_EQ(place.page(), file->cache.find(leaf));
  EXPECT_EQ(visited(second, place), secondRow);

  // With changes, the leaf is loaded (and decoded) as a change would need.
  insertRecord(*file, rec(keyText(150) + "x", "new"));
  PageCursor changing;
  EXPECT_EQ(visited(keyText(10), changing), rec(keyText(10), std::string(500, 'd')).bytes);
  EXPECT_NE(changing.page(), nullptr);
  ASSERT_EQ(flush(*file), 0);

  // The flush may have moved the leaf.
  ASSERT_TRUE(nextRecord(*file, keyOf(first), &walk));
  const std::int32_t moved = walk.page()->number;
  walk.detach();
  dropAllPages(*file);
  {
    std::fstream f(dir.file("tree.zdb"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(homeOffsetOf(moved) + 13));
    f << std::string(200, '\xFF');
  }
  PageCursor damaged;
  EXPECT_NE(checkOf([&] { visited(second, damaged); }), 0);
  EXPECT_EQ(file->cache.find(moved), nullptr);
}

TEST(BTreeTest, RootGrowthKeepsTheRootNumber) {
  TempDir dir;
  auto file = openOrDie(dir.file("root.zdb"));
  insertRecord(*file, rec(keyText(0), "x"));
  ASSERT_EQ(flush(*file), 0);
  const std::int32_t root = file->header.rootPage;
  ASSERT_GE(root, 0);
  for (int i = 1; i < 30; ++i) insertRecord(*file, rec(keyText(i), std::string(300, 'y')));
  EXPECT_EQ(file->header.rootPage, root);
  EXPECT_EQ(getPage(*file, root)->level, 1);
  expectSound(*file);
  EXPECT_EQ(walkForward(*file).size(), 30u);
}

TEST(BTreeTest, RemovingAFirstRecordRepairsTheSeparatorAndAnEmptyLeafIsFreed) {
  TempDir dir;
  auto file = twoLevelTree(dir);
  ZdbPage* root = getPage(*file, file->header.rootPage);
  const std::size_t leafCount = root->children.size();
  ASSERT_GE(leafCount, 4u);
  ZdbPage* second = getPage(*file, root->children[1]);
  const std::string firstKey = textOf(second->records()[0].key());
  const std::string nextKey = textOf(second->records()[1].key());
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < second->records().size(); ++i) keys.push_back(textOf(second->records()[i].key()));

  removeRecord(*file, keyOf(firstKey));
  root = getPage(*file, file->header.rootPage);
  EXPECT_EQ(textOf(root->records()[1].key()), nextKey);

  for (std::size_t i = 1; i < keys.size(); ++i) removeRecord(*file, keyOf(keys[i]));
  root = getPage(*file, file->header.rootPage);
  EXPECT_EQ(root->children.size(), leafCount - 1);
  for (std::size_t i = 0; i < root->records().size(); ++i) EXPECT_NE(textOf(root->records()[i].key()), nextKey);
  const int regionTotal = [&] {
    int n = 0;
    for (int k = 1; k <= kSizeClasses; ++k) n += pagesInRegion(file->header, k);
    return n;
  }();
  EXPECT_EQ(regionTotal, static_cast<int>(leafCount));  // the root and leafCount - 1 leaves
  expectSound(*file);
  EXPECT_EQ(walkForward(*file).size(), 200u - keys.size());
}

TEST(BTreeTest, RemovingAnAbsentRecordIsInternalError765AndEqualKeysReplace) {
  TempDir dir;
  auto file = openOrDie(dir.file("absent.zdb"));
  insertRecord(*file, rec("a", "1"));
  EXPECT_EQ(checkOf([&] { removeRecord(*file, keyOf("b")); }), 765);
  EXPECT_EQ(checkOf([&] { removeRecord(*file, keyOf("a1")); }), 765);
  insertRecord(*file, rec("a", "22"));
  EXPECT_EQ(textOf(findRecord(*file, keyOf("a"))->data()), "22");
  EXPECT_EQ(walkForward(*file).size(), 1u);
  EXPECT_EQ(checkOf([&] { insertRecord(*file, rec("big", std::string(15100, 'z'))); }), 809);
  EXPECT_EQ(checkOf([&] { insertRecord(*file, rec("big", std::string(15080, 'z'))); }), 1349);
  EXPECT_FALSE(findRecord(*file, keyOf("big")));
}

ZdbRecord randomRecord(std::mt19937& rng, const std::string& key) {
  std::uniform_int_distribution<int> kind(0, 9);
  int size;
  switch (kind(rng)) {
    case 0: size = std::uniform_int_distribution<int>(4000, 15000)(rng); break;
    case 1:
    case 2: size = std::uniform_int_distribution<int>(500, 4000)(rng); break;
    default: size = std::uniform_int_distribution<int>(0, 300)(rng); break;
  }
  std::string data(static_cast<std::size_t>(size), ' ');
  for (auto& c : data) c = static_cast<char>('A' + rng() % 4);
  return rec(key, data);
}

TEST(BTreeTest, ThousandsOfRecordsRoundTripThroughCloseAndReopen) {
  TempDir dir;
  std::mt19937 rng(7);
  std::map<std::string, Bytes> model;
  {
    auto file = openOrDie(dir.file("round.zdb"));
    for (int i = 0; i < 4000; ++i) {
      const std::string key = keyText(static_cast<int>(rng() % 100000));
      ZdbRecord r = randomRecord(rng, key);
      model[key] = r.bytes;
      insertRecord(*file, std::move(r));
      if (i % 1000 == 999) {
        ASSERT_EQ(flush(*file), 0);
      }
    }
    ASSERT_EQ(flush(*file), 0);
    closeZdbFile(std::move(file));
  }
  auto file = openOrDie(dir.file("round.zdb"), readOnlyMode());
  const auto findings = checkFileStructure(*file);
  EXPECT_TRUE(findings.empty()) << findings.front();
  for (int k = 1; k <= kSizeClasses; ++k) EXPECT_GT(pagesInRegion(file->header, k), 0) << "class " << k;

  Bytes key;
  auto expected = model.begin();
  while (auto r = nextRecord(*file, key)) {
    ASSERT_NE(expected, model.end());
    EXPECT_EQ(textOf(r->key()), expected->first);
    EXPECT_EQ(r->bytes, expected->second);
    key.assign(r->key().begin(), r->key().end());
    ++expected;
  }
  EXPECT_EQ(expected, model.end());
}

TEST(BTreeTest, RandomInsertsAndRemovesMatchAModel) {
  TempDir dir;
  std::mt19937 rng(11);
  std::map<std::string, Bytes> model;
  auto file = openOrDie(dir.file("model.zdb"));
  for (int step = 0; step < 6000; ++step) {
    const std::string key = keyText(static_cast<int>(rng() % 1500));
    if (rng() % 3 == 0) {
      if (model.erase(key)) removeRecord(*file, keyOf(key));
      else EXPECT_EQ(checkOf([&] { removeRecord(*file, keyOf(key)); }), 765);
    } else {
      ZdbRecord r = randomRecord(rng, key);
      model[key] = r.bytes;
      insertRecord(*file, std::move(r));
    }
    if (step % 500 == 499) {
      expectSound(*file);
      for (int k = 2; k <= kSizeClasses; ++k) {
        if (pagesInRegion(file->header, k) >= 2) {
          EXPECT_LT(file->header.regionStart[k] - file->header.regionEnd[k - 1], k) << k;
        }
      }
    }
  }
  // Empty most of it: pages are freed, never merged, and the tree stays sound.
  for (auto it = model.begin(); it != model.end();) {
    if (rng() % 10 != 0) {
      removeRecord(*file, keyOf(it->first));
      it = model.erase(it);
    } else {
      ++it;
    }
  }
  expectSound(*file);
  closeZdbFile(std::move(file));
  file = openOrDie(dir.file("model.zdb"));
  for (const auto& [key, bytes] : model) {
    auto r = findRecord(*file, keyOf(key));
    ASSERT_TRUE(r) << key;
    EXPECT_EQ(r->bytes, bytes);
  }
  EXPECT_EQ(walkForward(*file).size(), model.size());
}

Bytes contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same random run of finds, visits, changes, inserts, removes and
// replacements on two files, one passing remembered leaves (a few cursors
// shared by all calls, as a table's are), one descending every time. Pages
// split, empty out and leave the cache (flushes, more pages than it keeps),
// so cursors go stale in every way; the answers must match the model and the
// files must come out byte for byte the same, since a remembered leaf is the
// leaf a descent reaches. A record replaced where it lies (or, where that is
// refused, removed and inserted) must leave the tree as removing and
// inserting it does: the descending file always does the latter.
TEST(BTreeTest, RememberedLeavesAnswerAndPlaceAsADescentDoes) {
  TempDir dir;
  std::map<std::string, Bytes> model;
  auto remembering = openOrDie(dir.file("remembering.zdb"));
  auto descending = openOrDie(dir.file("descending.zdb"));
  PageCursor cursors[3];
  std::mt19937 rng(5);
  for (int step = 0; step < 8000; ++step) {
    const std::string key = keyText(static_cast<int>(rng() % 2000));
    PageCursor* place = &cursors[rng() % 3];
    const auto inModel = model.find(key);
    switch (rng() % 6) {
      case 5:
        if (inModel != model.end()) {
          ZdbRecord r = randomRecord(rng, key);
          model[key] = r.bytes;
          removeRecord(*descending, keyOf(key));
          insertRecord(*descending, r);
          if (!replaceRecordInLeaf(*remembering, r, place)) {
            removeRecord(*remembering, keyOf(key));
            insertRecord(*remembering, std::move(r), place);
          }
        }
        break;
      case 0: {
        const auto found = findRecord(*remembering, keyOf(key), place);
        ASSERT_EQ(found.has_value(), inModel != model.end()) << key;
        if (found) {
          EXPECT_EQ(found->bytes, inModel->second);
        }
        break;
      }
      case 1: {
        Bytes seen;
        const bool visited =
            visitRecord(*remembering, keyOf(key), [&](const RecordView& r) { seen.assign(r.bytes.begin(), r.bytes.end()); }, place);
        ASSERT_EQ(visited, inModel != model.end()) << key;
        if (visited) {
          EXPECT_EQ(seen, inModel->second);
        }
        break;
      }
      case 2: {
        const auto fill = static_cast<std::uint8_t>('a' + rng() % 26);
        auto change = [&](std::span<std::uint8_t> data) {
          std::fill(data.begin(), data.end(), fill);
          return true;
        };
        const bool changed = changeRecordData(*remembering, keyOf(key), change, place);
        ASSERT_EQ(changeRecordData(*descending, keyOf(key), change), changed);
        ASSERT_EQ(changed, inModel != model.end()) << key;
        if (changed) model[key] = findRecord(*descending, keyOf(key))->bytes;
        break;
      }
      case 3:
        if (inModel != model.end()) {
          removeRecord(*remembering, keyOf(key));
          removeRecord(*descending, keyOf(key));
          model.erase(inModel);
          break;
        }
        [[fallthrough]];
      default: {
        ZdbRecord r = randomRecord(rng, key);
        model[key] = r.bytes;
        insertRecord(*descending, r);
        insertRecord(*remembering, std::move(r), place);
      }
    }
    if (step % 700 == 699) {
      ASSERT_EQ(flush(*remembering), 0);
      ASSERT_EQ(flush(*descending), 0);
      // Without changes, reads pass through leaves not cached.
      for (int probe = 0; probe < 60; ++probe) {
        const std::string k = keyText(static_cast<int>(rng() % 2000));
        const auto expected = model.find(k);
        Bytes seen;
        const bool visited = visitRecord(
            *remembering, keyOf(k), [&](const RecordView& r) { seen.assign(r.bytes.begin(), r.bytes.end()); },
            &cursors[probe % 3]);
        ASSERT_EQ(visited, expected != model.end()) << k;
        if (visited) {
          EXPECT_EQ(seen, expected->second);
        }
      }
    }
  }
  expectSound(*remembering);
  expectSound(*descending);
  Bytes key;
  auto expected = model.begin();
  while (auto r = nextRecord(*remembering, key)) {
    ASSERT_NE(expected, model.end());
    EXPECT_EQ(r->bytes, expected->second);
    key.assign(r->key().begin(), r->key().end());
    ++expected;
  }
  EXPECT_EQ(expected, model.end());
  closeZdbFile(std::move(remembering));
  closeZdbFile(std::move(descending));
  EXPECT_EQ(contentsOf(dir.file("remembering.zdb")), contentsOf(dir.file("descending.zdb")));
}

// A walk takes the record after the one it found last in its leaf without a
// search; records inserted and removed around it between steps (shifting
// where it stands in the leaf), and now and then a step from elsewhere with
// the same cursor, must leave every answer the one after the key.
TEST(BTreeTest, AWalkStepsOnRightWhileItsLeafChangesAroundIt) {
  TempDir dir;
  auto file = openOrDie(dir.file("walk.zdb"));
  std::map<std::string, std::string> model;
  for (int i = 0; i < 3000; i += 2) {
    model[keyText(i)] = std::string(40, 'd');
    insertRecord(*file, rec(keyText(i), model[keyText(i)]));
  }
  std::mt19937 rng(3);
  PageCursor cursor;
  Bytes key;
  for (int step = 0; step < 6000; ++step) {
    const int near = std::atoi(textOf(key).c_str() + (key.empty() ? 0 : 1)) + static_cast<int>(rng() % 21) - 10;
    const std::string other = keyText(std::clamp(near, 0, 2999));
    switch (rng() % 8) {
      case 0:
        if (model.emplace(other, std::string(40, 'i')).second) insertRecord(*file, rec(other, model[other]));
        break;
      case 1:
        if (other != textOf(key) && model.erase(other)) removeRecord(*file, keyOf(other));
        break;
      case 2:
        key.assign(keyOf(other).begin(), keyOf(other).end());  // a step from elsewhere
        break;
      default:
        break;
    }
    const auto expected = model.upper_bound(textOf(key));
    const auto found = nextRecord(*file, key, &cursor);
    ASSERT_EQ(found.has_value(), expected != model.end()) << step;
    if (!found) {
      key.clear();
      continue;
    }
    ASSERT_EQ(textOf(found->key()), expected->first) << step;
    key.assign(found->key().begin(), found->key().end());
  }
}

}  // namespace
}  // namespace zdb::testing
