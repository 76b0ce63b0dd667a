// The file's one B-tree: search, insertion with splits, removal (btree.h).

#include "zdb/btree.h"

#include <algorithm>
#include <utility>

#include "zdb/internal_error.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/stored_records.h"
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

// Index of the last record strictly below key, or -1.
long lastBelow(const ZdbPage& page, ByteView key) { return static_cast<long>(page.records().firstAtOrAbove(key)) - 1; }

ZdbPage* pageAt(ZdbFile& file, std::int32_t number) {
  // A temporary number lives only in the cache; read from a frame it is damage.
  ZdbPage* page = number < 0 ? findChangedPage(file, number) : getPage(file, number);
  if (!page) failCheck(kBrokenTree);
  return page;
}

ZdbPage* childOf(ZdbFile& file, std::int32_t number, std::uint8_t parentLevel) {
  ZdbPage* child = pageAt(file, number);
  if (child->level + 1 != parentLevel) failCheck(kBrokenTree);
  return child;
}

// The first record of a page whose key lies above key (or at or above it),
// where it lies, and its index. A page still holding its stored records
// searches them instead of decoding (ZdbPage::searchesStored).
StoredRecords::Search searchPage(const ZdbPage& page, ByteView key, KeyBound bound) {
  if (page.searchesStored(key, bound)) return page.findStored(key, bound);
  const PageRecords& records = page.records();
  const std::size_t i = bound == KeyBound::kAbove ? records.firstAbove(key) : records.firstAtOrAbove(key);
  return {i, i < records.size() ? std::optional(records[i]) : std::nullopt};
}

// The first record above key in a walk's page, where the walk found the
// record at `found` last: the one after it when that has key, as it mostly
// has, else as searchPage finds it.
StoredRecords::Search searchAfterFound(const ZdbPage& page, ByteView key, std::size_t found) {
  if (!page.holdsStored() && found < page.records().size() && std::ranges::equal(page.records()[found].key(), key)) {
    const std::size_t i = found + 1;
    return {i, i < page.records().size() ? std::optional(page.records()[i]) : std::nullopt};
  }
  return searchPage(page, key, KeyBound::kAbove);
}

// Index of the last record at or below key (-1 when none), and the record
// after it (none when it is the last).
struct AtOrBelow {
  long index;
  std::optional<RecordView> next;
};
AtOrBelow lastAtOrBelow(const ZdbPage& page, ByteView key) {
  const StoredRecords::Search above = searchPage(page, key, KeyBound::kAbove);
  return {static_cast<long>(above.index) - 1, above.record};
}

struct PathStep {
  std::int32_t number;
  long index;  // separator taken in this page (index pages)
};

// Steps down from the root to the page at `level` whose range holds key,
// noting the pages passed in `path` when one is given. Only the page returned
// may be used: loading a page may evict the clean pages passed before it.
ZdbPage* descendFrom(ZdbFile& file, ZdbPage* page, ByteView key, std::uint8_t level,
                     std::vector<PathStep>* path = nullptr) {
  if (page->level < level) failCheck(kBrokenTree);
  while (page->level > level) {
    const long i = lastAtOrBelow(*page, key).index;
    if (i < 0) failCheck(kBrokenTree);
    if (path) path->push_back({page->number, i});
    page = childOf(file, page->children[static_cast<std::size_t>(i)], page->level);
  }
  if (path) path->push_back({page->number, -1});
  return page;
}

ZdbPage* descend(ZdbFile& file, ByteView key, std::uint8_t level, std::vector<PathStep>* path = nullptr) {
  return descendFrom(file, getPage(file, fileHeader(file).rootPage), key, level, path);
}

struct Found {
  ZdbRecord record;
  ZdbPage* leaf;  // the last page loaded: valid until the next load
};

// Whether every key that begins with prefix sorts below key (an empty prefix
// bounds nothing).
bool beyondPrefix(ByteView key, ByteView prefix) {
  if (prefix.empty()) return false;
  const std::size_t n = std::min(key.size(), prefix.size());
  return compareKeys(key.first(n), prefix.first(n)) > 0;
}

// The answer of `walk` over one child's subtree. A walk passing over damage
// takes a subtree in which a page cannot be read or decoded for one without
// an answer, once `passed` has been told; any other walk lets the damage go up.
template <typename Walk>
std::optional<Found> overSubtree(const PassedDamage* passed, Walk&& walk) {
  if (!passed) return walk();
  try {
    return walk();
  } catch (const InternalError& damage) {
    (*passed)(damage.check());
    return std::nullopt;
  }
}

// Child `index` of page `number`, unless it has none there or that child's
// keys all lie beyond prefix. The page is looked up again: loading its
// other children may have let it go.
std::optional<std::int32_t> childAt(ZdbFile& file, std::int32_t number, long index, ByteView prefix) {
  ZdbPage* page = pageAt(file, number);
  if (index < 0 || static_cast<std::size_t>(index) >= page->children.size()) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  if (beyondPrefix(page->records()[i].key(), prefix)) return std::nullopt;
  return page->children[i];
}

// The first (or last) record of the subtree under `page`; a walk passing
// over damage goes on with the next readable child.
std::optional<Found> edgeRecord(ZdbFile& file, ZdbPage* page, bool last, const PassedDamage* passed,
                                ByteView prefix = {}) {
  if (page->isLeaf()) {
    if (page->records().empty()) return std::nullopt;
    return Found{(last ? page->records().back() : page->records().front()).toRecord(), page};
  }
  if (page->children.empty()) return std::nullopt;  // one child per record
  const std::int32_t number = page->number;
  const std::uint8_t level = page->level;
  const auto count = static_cast<long>(page->children.size());
  std::optional<std::int32_t> child = last ? page->children.back() : page->children.front();
  for (long taken = 1;; ++taken) {
    auto found = overSubtree(passed,
                             [&] { return edgeRecord(file, childOf(file, *child, level), last, passed, prefix); });
    if (found || !passed || taken == count) return found;
    child = childAt(file, number, last ? count - 1 - taken : taken, prefix);
    if (!child) return std::nullopt;
  }
}

// The first record above key under `page`. Subtrees whose separator lies
// beyond `prefix` are not loaded: none of their records begins with it.
std::optional<Found> nextIn(ZdbFile& file, ZdbPage* page, ByteView key, ByteView prefix, const PassedDamage* passed) {
  if (page->isLeaf()) {
    const StoredRecords::Search above = searchPage(*page, key, KeyBound::kAbove);
    if (!above.record) return std::nullopt;
    return Found{above.record->toRecord(), page};
  }
  // The subtree of the last separator at or below key; failing that, the
  // subtree of the first separator above it begins with the answer (or,
  // past a subtree that cannot be read, the next one that can).
  const AtOrBelow separator = lastAtOrBelow(*page, key);
  const long i = separator.index;
  if (i < 0) failCheck(kBrokenTree);
  const std::uint8_t level = page->level;
  const std::int32_t number = page->number;
  const std::int32_t here = page->children[static_cast<std::size_t>(i)];
  const auto next = static_cast<std::size_t>(i + 1);
  std::optional<std::int32_t> after = separator.next && !beyondPrefix(separator.next->key(), prefix)
                                          ? std::optional(page->children[next])
                                          : std::nullopt;
  if (auto found = overSubtree(passed, [&] { return nextIn(file, childOf(file, here, level), key, prefix, passed); })) {
    return found;
  }
  for (long sibling = i + 1; after; after = childAt(file, number, ++sibling, prefix)) {
    auto found = overSubtree(passed,
                             [&] { return edgeRecord(file, childOf(file, *after, level), false, passed, prefix); });
    if (found && !keyLess(key, found->record.key())) failCheck(kBrokenTree);
    if (found || !passed) return found;
  }
  return std::nullopt;
}

std::optional<Found> previousIn(ZdbFile& file, ZdbPage* page, ByteView key, const PassedDamage* passed) {
  const long i = lastBelow(*page, key);
  if (page->isLeaf()) {
    if (i < 0) return std::nullopt;
    return Found{page->records()[static_cast<std::size_t>(i)].toRecord(), page};
  }
  // The subtree of the last separator below key; failing that, the subtree
  // before it ends with the answer (or, past a subtree that cannot be read,
  // the one before that can).
  if (i < 0) return std::nullopt;
  const std::uint8_t level = page->level;
  const std::int32_t number = page->number;
  const std::int32_t here = page->children[static_cast<std::size_t>(i)];
  std::optional<std::int32_t> before = i > 0 ? std::optional(page->children[static_cast<std::size_t>(i - 1)]) : std::nullopt;
  if (auto found = overSubtree(passed, [&] { return previousIn(file, childOf(file, here, level), key, passed); })) {
    return found;
  }
  for (long sibling = i - 1; before; before = childAt(file, number, --sibling, {})) {
    auto found = overSubtree(passed, [&] { return edgeRecord(file, childOf(file, *before, level), true, passed); });
    if (found && !keyLess(found->record.key(), key)) failCheck(kBrokenTree);
    if (found || !passed) return found;
  }
  return std::nullopt;
}

// What a step forward found, checked against the key it stepped from: in a
// leaf whose records are out of order the search for the first record above
// a key (or the record after the one found last) can answer with one at or
// below it, and a walk taking that would go round for ever. (A step back
// needs no check: the last record below a key is one its search found below.)
void checkAbove(ByteView found, ByteView key) {
  if (!keyLess(key, found)) failCheck(kBrokenTree);
}

std::optional<ZdbRecord> answer(std::optional<Found> found, PageCursor* cursor) {
  if (!found) return std::nullopt;
  if (cursor) cursor->attach(found->leaf);
  return std::move(found->record);
}

bool startsWithPrefix(ByteView key, ByteView prefix) {
  return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

bool needsSplit(const ZdbPage& page) {
  return page.sizeEstimate > kSplitAbove || (page.sizeEstimate > kSplitAboveWhenCrowded && page.records().size() > kCrowded);
}

void insertAtLevel(ZdbFile& file, const ZdbRecord& record, std::int32_t child, std::uint8_t level);
void splitIfNeeded(ZdbFile& file, ZdbPage& page);

// The root keeps its number: its records move to a new child one level down.
ZdbPage* pushRootDown(ZdbFile& file, ZdbPage& root) {
  ZdbPage* child = newPage(file, root.level);
  child->records() = std::exchange(root.records(), {});
  child->children = std::exchange(root.children, {});
  child->recomputeEstimate();
  root.level += 1;
  root.records().append(child->records().front().key(), static_cast<std::uint16_t>(child->records().front().keyLength));
  root.children.push_back(child->number);
  root.recomputeEstimate();
  markChanged(root);
  detachCursors(root);
  return child;
}

// Pages that split are changed, and changed pages are never evicted: they
// stay valid while the separator's insertion loads other pages.
void split(ZdbFile& file, ZdbPage& page) {
  ZdbPage* upper = newPage(file, page.level);
  // The middle record goes to the half with fewer records, the new page on a tie:
  // with n records that is always the new page.
  const std::size_t middle = page.records().size() / 2;
  upper->records() = page.records().splitOff(middle);
  if (!page.isLeaf()) {
    upper->children.assign(page.children.begin() + static_cast<std::ptrdiff_t>(middle), page.children.end());
    page.children.resize(middle);
  }
  page.recomputeEstimate();
  upper->recomputeEstimate();
  markChanged(page);
  detachCursors(page);
  const auto parentLevel = static_cast<std::uint8_t>(page.level + 1);
  insertAtLevel(file, separatorOf(upper->records().front().key()), upper->number, parentLevel);
  // One split may not be enough (a large record next to a small one).
  splitIfNeeded(file, page);
  splitIfNeeded(file, *upper);
}

void splitIfNeeded(ZdbFile& file, ZdbPage& page) {
  if (!needsSplit(page)) return;
  if (page.records().size() < 2) failCheck(1349);
  split(file, page.number == fileHeader(file).rootPage ? *pushRootDown(file, page) : page);
}

// A page whose records changed: its estimate and frame are renewed, and it
// splits when it grew too large.
void settleChangedPage(ZdbFile& file, ZdbPage& page) {
  page.recomputeEstimate();
  page.frame.reset();
  markChanged(page);
  splitIfNeeded(file, page);
}

// Where key's record is, or would go, in a leaf a place reached: searched
// from where the place's last record in that leaf was (a row's records
// mostly go next to those written before them, and its counts lie where they
// lay), and noted there for the next call.
std::size_t positionFrom(const ZdbPage& leaf, ByteView key, PageCursor* place) {
  if (!place) return leaf.records().firstAtOrAbove(key);
  place->foundIndex = place->foundIndex == PageCursor::kNoIndex
                          ? leaf.records().firstAtOrAbove(key)
                          : leaf.records().firstAtOrAboveNear(key, place->foundIndex);
  return place->foundIndex;
}

// Adds the record to the page the descent for its key reaches, or replaces
// the record with the same key there.
void insertIntoPage(ZdbFile& file, ZdbPage& page, const ZdbRecord& record, std::int32_t child,
                    PageCursor* place = nullptr) {
  const std::size_t at = positionFrom(page, record.key(), place);
  if (at < page.records().size() && sameKey(page.records()[at].key(), record.key())) {
    if (!page.isLeaf()) failCheck(kBrokenTree);
    page.records().replace(at, record.bytes, record.keyLength);
  } else {
    page.records().insert(at, record.bytes, record.keyLength);
    if (!page.isLeaf()) page.children.insert(page.children.begin() + static_cast<std::ptrdiff_t>(at), child);
  }
  settleChangedPage(file, page);
}

void insertAtLevel(ZdbFile& file, const ZdbRecord& record, std::int32_t child, std::uint8_t level) {
  insertIntoPage(file, *descend(file, record.key(), level), record, child);
}

// The leaf whose range holds key. A remembered leaf serves when key lies
// between its first and last record: every key of a leaf lies below the
// next leaf's separator, so a descent would reach the same leaf. Otherwise
// the descent's leaf, remembered in `place`.
ZdbPage* rememberedLeaf(ZdbFile& file, ByteView key, const PageCursor* place) {
  ZdbPage* page = place ? place->page() : nullptr;
  // A leaf still holding its stored records is not decoded for this: a
  // descent costs less. (A page a place holds is cached: it needs no look-up.)
  if (page && page->file == &file && page->isLeaf() && !page->holdsStored() && !page->records().empty() &&
      !keyLess(key, page->records().front().key()) && !keyLess(page->records().back().key(), key)) {
    touchPage(*page);
    return page;
  }
  return nullptr;
}

ZdbPage* leafFor(ZdbFile& file, ByteView key, PageCursor* place) {
  if (ZdbPage* remembered = rememberedLeaf(file, key, place)) return remembered;
  ZdbPage* leaf = descend(file, key, 0);
  if (place) place->attach(leaf);
  return leaf;
}

// The record whose key equals key among a search's answer.
std::optional<RecordView> sameKeyIn(const StoredRecords::Search& at, ByteView key) {
  if (at.record && sameKey(at.record->key(), key)) return at.record;
  return std::nullopt;
}

// The record whose key equals key in a leaf, where it lies.
std::optional<RecordView> recordIn(const ZdbPage& leaf, ByteView key) {
  return sameKeyIn(searchPage(leaf, key, KeyBound::kAtOrAbove), key);
}

// The record whose key equals key, read for one use while the file has no
// changes. A leaf not cached is then searched as its frame stores it and
// does not enter the cache: rows fetched in another order than their own (a
// walk in key order, look-ups) lie on another leaf nearly every time, and
// caching each would push out the index pages that every fetch descends
// through. A place asked for the same leaf twice running caches it, as a
// leaf searched repeatedly is worth keeping (and decoding).
std::optional<RecordView> recordReadThrough(ZdbFile& file, ByteView key, PageCursor& place) {
  if (hasChanges(file)) return recordIn(*leafFor(file, key, &place), key);
  if (ZdbPage* remembered = rememberedLeaf(file, key, &place)) return recordIn(*remembered, key);
  ZdbPage* root = getPage(file, fileHeader(file).rootPage);
  if (root->isLeaf()) {
    place.attach(root);
    return recordIn(*root, key);
  }
  const ZdbPage* parent = descendFrom(file, root, key, 1);
  const long i = lastAtOrBelow(*parent, key).index;
  if (i < 0) failCheck(kBrokenTree);
  const std::int32_t number = parent->children[static_cast<std::size_t>(i)];
  ZdbPage* leaf = findPage(file, number);
  if (!leaf && (number < 0 || place.passedLeaf == number)) leaf = pageAt(file, number);
  if (leaf) {
    if (!leaf->isLeaf()) failCheck(kBrokenTree);
    place.attach(leaf);
    return recordIn(*leaf, key);
  }
  // The frame lent is searched at once and let go: the record found lies in
  // the search's own buffer.
  thread_local StoredRecords passing;
  if (readStoredRecords(file, number, passing) != 0) failCheck(kBrokenTree);
  const StoredRecords::Search found = passing.findOnce(key, KeyBound::kAtOrAbove);
  passing.clearKeepingStorage();
  place.detach();
  place.passedLeaf = number;
  return sameKeyIn(found, key);
}

// Index of the record whose key equals key in a leaf, or its record count.
// Inline: every count a row changes finds its record through it.
[[gnu::always_inline]] inline std::size_t indexOf(const ZdbPage& leaf, ByteView key, PageCursor* place) {
  const std::size_t at = positionFrom(leaf, key, place);
  return at < leaf.records().size() && sameKey(leaf.records()[at].key(), key) ? at : leaf.records().size();
}

}  // namespace

ZdbRecord separatorOf(ByteView key) {
  ZdbRecord r;
  r.bytes.assign(key.begin(), key.end());
  r.keyLength = static_cast<std::uint16_t>(key.size());
  return r;
}

std::optional<ZdbRecord> findRecord(ZdbFile& file, ByteView key, PageCursor* place) {
  const std::optional<RecordView> found = recordIn(*leafFor(file, key, place), key);
  if (!found) return std::nullopt;
  return found->toRecord();
}

bool visitRecord(ZdbFile& file, ByteView key, FunctionRef<void(const RecordView&)> visit, PageCursor* place) {
  const std::optional<RecordView> found =
      place ? recordReadThrough(file, key, *place) : recordIn(*leafFor(file, key, place), key);
  if (!found) return false;
  visit(*found);
  return true;
}

std::optional<ZdbRecord> nextRecord(ZdbFile& file, ByteView key, PageCursor* cursor) {
  return nextRecordWithPrefix(file, key, {}, cursor);
}

std::optional<ZdbRecord> nextRecordWithPrefix(ZdbFile& file, ByteView key, ByteView prefix, PageCursor* cursor,
                                              const PassedDamage* passed) {
  // The remembered leaf answers when the key lies in its range and a record
  // above the key follows in it. A leaf still holding its stored records is
  // searched only for the record after the one found last there: for
  // another key the search could read them all to learn that the key lies
  // beyond the leaf.
  const ZdbPage* remembered = cursor && cursor->page() ? getPage(file, cursor->page()->number) : nullptr;
  if (remembered && (!remembered->holdsStored() || remembered->storedFoundLast(key))) {
    // (A record above the key at index 0 would put the key before the leaf.)
    const StoredRecords::Search above = searchAfterFound(*remembered, key, cursor->foundIndex);
    cursor->foundIndex = above.index;
    if (above.record && above.index > 0) {
      checkAbove(above.record->key(), key);
      if (!startsWithPrefix(above.record->key(), prefix)) return std::nullopt;
      return above.record->toRecord();
    }
  }
  std::optional<ZdbRecord> found = answer(nextIn(file, getPage(file, fileHeader(file).rootPage), key, prefix, passed), cursor);
  if (found) checkAbove(found->key(), key);
  if (found && !startsWithPrefix(found->key(), prefix)) found.reset();
  return found;
}

std::optional<ZdbRecord> previousRecord(ZdbFile& file, ByteView key, PageCursor* cursor, const PassedDamage* passed) {
  if (cursor && cursor->page()) {
    const ZdbPage* page = getPage(file, cursor->page()->number);
    if (!page->records().empty() && !keyLess(page->records().back().key(), key)) {
      const long i = lastBelow(*page, key);
      if (i >= 0) return page->records()[static_cast<std::size_t>(i)].toRecord();
    }
  }
  return answer(previousIn(file, getPage(file, fileHeader(file).rootPage), key, passed), cursor);
}

void insertRecord(ZdbFile& file, const ZdbRecord& record, PageCursor* place) {
  if (record.totalLength() > kMaxRecordLength) failCheck(809);
  // A record that could never share a leaf with another would leave a page
  // that cannot be split; refuse it before the tree changes.
  if (kPageHeaderLength + record.totalLength() + 5 > kSplitAbove) failCheck(1349);
  insertIntoPage(file, *leafFor(file, record.key(), place), record, 0, place);
}

bool changeRecordData(ZdbFile& file, ByteView key, FunctionRef<bool(std::span<std::uint8_t>)> change,
                      PageCursor* place) {
  ZdbPage* leaf = leafFor(file, key, place);
  const std::size_t at = indexOf(*leaf, key, place);
  if (at == leaf->records().size() || !change(leaf->records().dataOf(at))) return false;
  // Same lengths: the estimate stands and the page needs no split.
  leaf->frame.reset();
  markChanged(*leaf);
  return true;
}

bool replaceRecordInLeaf(ZdbFile& file, const ZdbRecord& record, PageCursor* place) {
  // What insertRecord would refuse is left to the removal and insertion.
  if (record.totalLength() > kMaxRecordLength || kPageHeaderLength + record.totalLength() + 5 > kSplitAbove) {
    return false;
  }
  ZdbPage* leaf = leafFor(file, record.key(), place);
  const std::size_t at = indexOf(*leaf, record.key(), place);
  // Removing the first record of a leaf would change its separator (or free
  // the leaf), and the insertion would then find another leaf.
  if (at == 0 || at == leaf->records().size()) return false;
  leaf->records().replace(at, record.bytes, record.keyLength);
  settleChangedPage(file, *leaf);
  return true;
}

void removeRecord(ZdbFile& file, ByteView key) {
  // The empty record holds the leftmost separators at the empty key; it is
  // part of the tree's shape, not a record that can go.
  if (key.empty()) failCheck(765);
  std::vector<PathStep> path;
  ZdbPage* leaf = descend(file, key, 0, &path);
  const std::size_t at = leaf->records().firstAtOrAbove(key);
  if (at == leaf->records().size() || !sameKey(leaf->records()[at].key(), key)) failCheck(765);
  leaf->records().erase(at);
  leaf->recomputeEstimate();
  leaf->frame.reset();
  markChanged(*leaf);
  detachCursors(*leaf);

  // Back up the path: drop emptied pages and their separators, repair the
  // separator of a page whose first record changed. Each child is changed by
  // then, so loading its parent cannot evict it.
  std::vector<std::int32_t> freed;
  for (std::size_t l = path.size() - 1; l > 0; --l) {
    ZdbPage* child = getPage(file, path[l].number);
    ZdbPage* parent = getPage(file, path[l - 1].number);
    const auto s = static_cast<std::size_t>(path[l - 1].index);
    if (child->records().empty()) {
      parent->records().erase(s);
      parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(s));
      if (child->number >= 0) freed.push_back(child->number);
      dropPage(*child);
    } else if (keyLess(parent->records()[s].key(), child->records().front().key())) {
      const ByteView first = child->records().front().key();
      parent->records().replace(s, first, static_cast<std::uint16_t>(first.size()));
    } else {
      break;
    }
    parent->recomputeEstimate();
    parent->frame.reset();
    markChanged(*parent);
    detachCursors(*parent);
  }

  ZdbPage* root = getPage(file, fileHeader(file).rootPage);
  if (root->records().empty() && root->level > 0) root->level = 0;  // the tree emptied out
  // Slots are freed last and from the highest number down, so that no freed
  // page is moved into another freed slot and the path stays valid meanwhile.
  std::sort(freed.rbegin(), freed.rend());
  for (std::int32_t number : freed) freeSlot(file, classOfPage(fileHeader(file), number), number);
}

ZdbPage* findParentOf(ZdbFile& file, const ZdbPage& page, std::int32_t number) {
  if (page.recordCount() == 0) failCheck(kBrokenTree);
  return findParentOf(file, page.level, page.firstKey(), number);
}

ZdbPage* findParentOf(ZdbFile& file, std::uint8_t level, ByteView firstKey, std::int32_t number) {
  ZdbPage* parent = descend(file, firstKey, static_cast<std::uint8_t>(level + 1));
  if (std::find(parent->children.begin(), parent->children.end(), number) == parent->children.end()) {
    failCheck(kBrokenTree);
  }
  return parent;
}

}  // namespace zdb
