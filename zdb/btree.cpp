#include "zdb/btree.h"

#include <algorithm>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

constexpr std::uint32_t kSplitAbove = 15094;
constexpr std::uint32_t kSplitAboveWhenCrowded = 4096;
constexpr std::size_t kCrowded = 20;
// Check numbers of a tree whose shape contradicts itself (a damaged file).
constexpr int kBrokenTree = 1238;

// Records sort by key bytes, a key before every longer key it begins; this
// is the order in which compareKeys(a, b) <= 0 means "a at or below b".
bool keyLess(ByteView a, ByteView b) { return compareKeys(b, a) > 0; }
bool sameKey(ByteView a, ByteView b) { return compareKeys(a, b) <= 0 && compareKeys(b, a) <= 0; }

// Index of the first record above key.
std::size_t firstAbove(const ZdbPage& page, ByteView key) {
  auto it = std::upper_bound(page.records.begin(), page.records.end(), key,
                             [](ByteView k, const ZdbRecord& r) { return keyLess(k, r.key()); });
  return static_cast<std::size_t>(it - page.records.begin());
}
// Index of the first record at or above key.
std::size_t firstAtOrAbove(const ZdbPage& page, ByteView key) {
  auto it = std::lower_bound(page.records.begin(), page.records.end(), key,
                             [](const ZdbRecord& r, ByteView k) { return keyLess(r.key(), k); });
  return static_cast<std::size_t>(it - page.records.begin());
}
// Index of the last record at or below key, or -1.
long lastAtOrBelow(const ZdbPage& page, ByteView key) { return static_cast<long>(firstAbove(page, key)) - 1; }
// Index of the last record strictly below key, or -1.
long lastBelow(const ZdbPage& page, ByteView key) { return static_cast<long>(firstAtOrAbove(page, key)) - 1; }

ZdbPage* childOf(ZdbFile& file, std::int32_t number, std::uint8_t parentLevel) {
  // A temporary number lives only in the cache; read from a frame it is damage.
  if (number < 0 && !file.cache.find(number)) failCheck(kBrokenTree);
  ZdbPage* child = getPage(file, number);
  if (child->level + 1 != parentLevel) failCheck(kBrokenTree);
  return child;
}

struct PathStep {
  std::int32_t number;
  long index;  // separator taken in this page (index pages)
};

// Step down from the root to the page at `level` whose range holds key.
std::vector<PathStep> descend(ZdbFile& file, ByteView key, std::uint8_t level) {
  std::vector<PathStep> path;
  std::int32_t number = file.header.rootPage;
  ZdbPage* page = getPage(file, number);
  if (page->level < level) failCheck(kBrokenTree);
  while (page->level > level) {
    const long i = lastAtOrBelow(*page, key);
    if (i < 0) failCheck(kBrokenTree);
    path.push_back({number, i});
    const std::uint8_t parentLevel = page->level;
    number = page->children[static_cast<std::size_t>(i)];
    page = childOf(file, number, parentLevel);
  }
  path.push_back({number, -1});
  return path;
}

struct Found {
  ZdbRecord record;
  std::int32_t leaf;
};

// The first (or last) record of the subtree under page `number`.
std::optional<Found> edgeRecord(ZdbFile& file, std::int32_t number, bool last) {
  for (;;) {
    ZdbPage* page = getPage(file, number);
    if (page->records.empty()) return std::nullopt;
    if (page->isLeaf()) return Found{last ? page->records.back() : page->records.front(), number};
    const std::uint8_t level = page->level;
    number = last ? page->children.back() : page->children.front();
    childOf(file, number, level);
  }
}

std::optional<Found> nextIn(ZdbFile& file, std::int32_t number, ByteView key) {
  ZdbPage* page = getPage(file, number);
  if (page->isLeaf()) {
    const std::size_t i = firstAbove(*page, key);
    if (i == page->records.size()) return std::nullopt;
    return Found{page->records[i], number};
  }
  // The subtree of the last separator at or below key; failing that, the
  // subtree of the first separator above it begins with the answer.
  const long i = lastAtOrBelow(*page, key);
  if (i < 0) failCheck(kBrokenTree);
  const std::uint8_t level = page->level;
  const std::int32_t here = page->children[static_cast<std::size_t>(i)];
  const std::optional<std::int32_t> after =
      static_cast<std::size_t>(i + 1) < page->children.size() ? std::optional(page->children[static_cast<std::size_t>(i + 1)]) : std::nullopt;
  childOf(file, here, level);
  if (auto found = nextIn(file, here, key)) return found;
  if (!after) return std::nullopt;
  childOf(file, *after, level);
  auto found = edgeRecord(file, *after, false);
  if (found && !keyLess(key, found->record.key())) failCheck(kBrokenTree);
  return found;
}

std::optional<Found> previousIn(ZdbFile& file, std::int32_t number, ByteView key) {
  ZdbPage* page = getPage(file, number);
  if (page->isLeaf()) {
    const long i = lastBelow(*page, key);
    if (i < 0) return std::nullopt;
    return Found{page->records[static_cast<std::size_t>(i)], number};
  }
  // The subtree of the last separator below key; failing that, the subtree
  // before it ends with the answer.
  const long i = lastBelow(*page, key);
  if (i < 0) return std::nullopt;
  const std::uint8_t level = page->level;
  const std::int32_t here = page->children[static_cast<std::size_t>(i)];
  const std::optional<std::int32_t> before = i > 0 ? std::optional(page->children[static_cast<std::size_t>(i - 1)]) : std::nullopt;
  childOf(file, here, level);
  if (auto found = previousIn(file, here, key)) return found;
  if (!before) return std::nullopt;
  childOf(file, *before, level);
  auto found = edgeRecord(file, *before, true);
  if (found && !keyLess(found->record.key(), key)) failCheck(kBrokenTree);
  return found;
}

std::optional<ZdbRecord> answer(ZdbFile& file, std::optional<Found> found, PageCursor* cursor) {
  if (!found) return std::nullopt;
  if (cursor) cursor->attach(file.cache.find(found->leaf));
  return std::move(found->record);
}

bool needsSplit(const ZdbPage& page) {
  return page.sizeEstimate > kSplitAbove || (page.sizeEstimate > kSplitAboveWhenCrowded && page.records.size() > kCrowded);
}

void insertAtLevel(ZdbFile& file, ZdbRecord record, std::int32_t child, std::uint8_t level);
void splitIfNeeded(ZdbFile& file, std::int32_t number);

// The root keeps its number: its records move to a new child one level down.
std::int32_t pushRootDown(ZdbFile& file) {
  ZdbPage* root = getPage(file, file.header.rootPage);
  ZdbPage* child = newPage(file, root->level);
  child->records = std::move(root->records);
  child->children = std::move(root->children);
  child->recomputeEstimate();
  root->records.clear();
  root->children.clear();
  root->level += 1;
  root->records.push_back(separatorOf(child->records.front().key()));
  root->children.push_back(child->number);
  root->recomputeEstimate();
  markChanged(*root);
  detachCursors(*root);
  return child->number;
}

void split(ZdbFile& file, std::int32_t number) {
  ZdbPage* page = getPage(file, number);
  ZdbPage* upper = newPage(file, page->level);
  // The middle record goes to the half with fewer records, the new page on a tie:
  // with n records that is always the new page.
  const std::size_t middle = page->records.size() / 2;
  upper->records.assign(std::make_move_iterator(page->records.begin() + static_cast<std::ptrdiff_t>(middle)),
                        std::make_move_iterator(page->records.end()));
  page->records.resize(middle);
  if (!page->isLeaf()) {
    upper->children.assign(page->children.begin() + static_cast<std::ptrdiff_t>(middle), page->children.end());
    page->children.resize(middle);
  }
  page->recomputeEstimate();
  upper->recomputeEstimate();
  markChanged(*page);
  detachCursors(*page);
  const std::int32_t upperNumber = upper->number;
  const std::uint8_t parentLevel = static_cast<std::uint8_t>(page->level + 1);
  insertAtLevel(file, separatorOf(upper->records.front().key()), upperNumber, parentLevel);
  // One split may not be enough (a large record next to a small one).
  splitIfNeeded(file, number);
  splitIfNeeded(file, upperNumber);
}

void splitIfNeeded(ZdbFile& file, std::int32_t number) {
  ZdbPage* page = getPage(file, number);
  if (!needsSplit(*page)) return;
  if (page->records.size() < 2) failCheck(1349);
  if (number == file.header.rootPage) number = pushRootDown(file);
  split(file, number);
}

// A page whose records changed: its estimate and frame are renewed, and it
// splits when it grew too large.
void settleChangedPage(ZdbFile& file, ZdbPage& page) {
  page.recomputeEstimate();
  page.frame.reset();
  markChanged(page);
  splitIfNeeded(file, page.number);
}

void insertAtLevel(ZdbFile& file, ZdbRecord record, std::int32_t child, std::uint8_t level) {
  const std::vector<PathStep> path = descend(file, record.key(), level);
  ZdbPage* page = getPage(file, path.back().number);
  const std::size_t at = firstAtOrAbove(*page, record.key());
  if (at < page->records.size() && sameKey(page->records[at].key(), record.key())) {
    if (!page->isLeaf()) failCheck(kBrokenTree);
    page->records[at] = std::move(record);
  } else {
    page->records.insert(page->records.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    if (!page->isLeaf()) page->children.insert(page->children.begin() + static_cast<std::ptrdiff_t>(at), child);
  }
  settleChangedPage(file, *page);
}

}  // namespace

ZdbRecord separatorOf(ByteView key) {
  ZdbRecord r;
  r.bytes.assign(key.begin(), key.end());
  r.keyLength = static_cast<std::uint16_t>(key.size());
  return r;
}

std::optional<ZdbRecord> findRecord(ZdbFile& file, ByteView key) {
  const std::vector<PathStep> path = descend(file, key, 0);
  ZdbPage* leaf = getPage(file, path.back().number);
  const long i = lastAtOrBelow(*leaf, key);
  if (i < 0 || !sameKey(leaf->records[static_cast<std::size_t>(i)].key(), key)) return std::nullopt;
  return leaf->records[static_cast<std::size_t>(i)];
}

std::optional<ZdbRecord> nextRecord(ZdbFile& file, ByteView key, PageCursor* cursor) {
  // The remembered leaf answers when the key lies in its range and a record
  // above the key follows in it.
  if (cursor && cursor->page()) {
    ZdbPage* page = getPage(file, cursor->page()->number);
    if (!page->records.empty() && !keyLess(key, page->records.front().key())) {
      const std::size_t i = firstAbove(*page, key);
      if (i < page->records.size()) return page->records[i];
    }
  }
  return answer(file, nextIn(file, file.header.rootPage, key), cursor);
}

std::optional<ZdbRecord> previousRecord(ZdbFile& file, ByteView key, PageCursor* cursor) {
  if (cursor && cursor->page()) {
    ZdbPage* page = getPage(file, cursor->page()->number);
    if (!page->records.empty() && !keyLess(page->records.back().key(), key)) {
      const long i = lastBelow(*page, key);
      if (i >= 0) return page->records[static_cast<std::size_t>(i)];
    }
  }
  return answer(file, previousIn(file, file.header.rootPage, key), cursor);
}

void insertRecord(ZdbFile& file, ZdbRecord record) {
  if (record.totalLength() > kMaxRecordLength) failCheck(809);
  // A record that could never share a leaf with another would leave a page
  // that cannot be split; refuse it before the tree changes.
  if (kPageHeaderLength + record.totalLength() + 5 > kSplitAbove) failCheck(1349);
  insertAtLevel(file, std::move(record), 0, 0);
}

bool changeRecord(ZdbFile& file, ByteView key, const std::function<bool(ZdbRecord&)>& change) {
  const std::vector<PathStep> path = descend(file, key, 0);
  ZdbPage* leaf = getPage(file, path.back().number);
  const std::size_t at = firstAtOrAbove(*leaf, key);
  if (at == leaf->records.size() || !sameKey(leaf->records[at].key(), key)) return false;
  if (!change(leaf->records[at])) return false;
  settleChangedPage(file, *leaf);
  return true;
}

void removeRecord(ZdbFile& file, ByteView key) {
  // The empty record holds the leftmost separators at the empty key; it is
  // part of the tree's shape, not a record that can go.
  if (key.empty()) failCheck(765);
  const std::vector<PathStep> path = descend(file, key, 0);
  ZdbPage* leaf = getPage(file, path.back().number);
  const std::size_t at = firstAtOrAbove(*leaf, key);
  if (at == leaf->records.size() || !sameKey(leaf->records[at].key(), key)) failCheck(765);
  leaf->records.erase(leaf->records.begin() + static_cast<std::ptrdiff_t>(at));
  leaf->recomputeEstimate();
  leaf->frame.reset();
  markChanged(*leaf);
  detachCursors(*leaf);

  // Back up the path: drop emptied pages and their separators, repair the
  // separator of a page whose first record changed.
  std::vector<std::int32_t> freed;
  for (std::size_t l = path.size() - 1; l > 0; --l) {
    ZdbPage* child = getPage(file, path[l].number);
    ZdbPage* parent = getPage(file, path[l - 1].number);
    const auto s = static_cast<std::size_t>(path[l - 1].index);
    if (child->records.empty()) {
      parent->records.erase(parent->records.begin() + static_cast<std::ptrdiff_t>(s));
      parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(s));
      if (child->number >= 0) freed.push_back(child->number);
      dropPage(*child);
    } else if (keyLess(parent->records[s].key(), child->records.front().key())) {
      parent->records[s] = separatorOf(child->records.front().key());
    } else {
      break;
    }
    parent->recomputeEstimate();
    parent->frame.reset();
    markChanged(*parent);
    detachCursors(*parent);
  }

  ZdbPage* root = getPage(file, file.header.rootPage);
  if (root->records.empty() && root->level > 0) root->level = 0;  // the tree emptied out
  // Slots are freed last and from the highest number down, so that no freed
  // page is moved into another freed slot and the path stays valid meanwhile.
  std::sort(freed.rbegin(), freed.rend());
  for (std::int32_t number : freed) freeSlot(file, classOfPage(file.header, number), number);
}

ZdbPage* findParentOf(ZdbFile& file, const ZdbPage& page, std::int32_t number) {
  if (page.records.empty()) failCheck(kBrokenTree);
  const ZdbRecord first = separatorOf(page.records.front().key());
  const std::vector<PathStep> path = descend(file, first.key(), static_cast<std::uint8_t>(page.level + 1));
  ZdbPage* parent = getPage(file, path.back().number);
  if (std::find(parent->children.begin(), parent->children.end(), number) == parent->children.end()) {
    failCheck(kBrokenTree);
  }
  return parent;
}

}  // namespace zdb
