// Placing, moving and freeing pages in the size-class regions (page_placement.h).

#include "zdb/page_placement.h"

#include <algorithm>
#include <vector>

#include "zdb/btree.h"
#include "zdb/file_state.h"
#include "zdb/internal_error.h"
#include "zdb/page_cache.h"
#include "zdb/page_codec.h"

namespace zdb {

int classOfPage(const ZdbHeader& h, std::int32_t number) {
  if (number < 0) return 0;
  for (int k = 1; k <= kSizeClasses; ++k) {
    if (h.regionStart[k] <= number && number < h.regionEnd[k]) {
      return (number - h.regionStart[k]) % k == 0 ? k : 0;
    }
  }
  return 0;
}

int pagesInRegion(const ZdbHeader& h, int k) { return (h.regionEnd[k] - h.regionStart[k]) / k; }

namespace {

// Room between region k-1 and region k for `need` more units.
bool makeRoomBelow(ZdbFile& file, int k, int need) {
  auto& S = file.header.regionStart;
  auto& E = file.header.regionEnd;
  const int j = k - 1;
  if (j == 0) return false;
  const int gap = S[k] - E[j];
  if (gap >= 65536 || gap >= need) return true;
  if (!makeRoomBelow(file, j, j * ((need - gap + j - 1) / j))) return false;
  while (S[k] - E[j] < need) {
    if (E[j] != S[j]) relocatePage(file, E[j] - j, S[j] - j);
    S[j] -= j;
    E[j] -= j;
  }
  return true;
}

// Room between region k and region k+1 for `need` more units.
void makeRoomAbove(ZdbFile& file, int k, int need) {
  if (need > k) failCheck(1765);
  if (k == kSizeClasses) return;
  auto& S = file.header.regionStart;
  auto& E = file.header.regionEnd;
  const int gap = S[k + 1] - E[k];
  if (gap >= need) return;
  const int m = k + 1;
  if (pagesInRegion(file.header, m) <= 1) {
    const int shift = need - gap;
    makeRoomAbove(file, m, shift);
    if (E[m] != S[m]) relocatePage(file, S[m], S[m] + shift);
    S[m] += shift;
    E[m] += shift;
    return;
  }
  makeRoomAbove(file, m, m);
  relocatePage(file, S[m], E[m]);
  S[m] += m;
  E[m] += m;
}

}  // namespace

void freeSlot(ZdbFile& file, int k, std::int32_t number) {
  auto& E = file.header.regionEnd;
  const std::int32_t last = E[k] - k;
  if (last != number) relocatePage(file, last, number);
  E[k] -= k;
  file.dirty = true;
}

void placePage(ZdbFile& file, std::int32_t number, int k) {
  auto& S = file.header.regionStart;
  auto& E = file.header.regionEnd;
  file.dirty = true;
  // Step 1-2: leave the current region (if any) through a temporary number.
  if (number >= 0) {
    const int g = classOfPage(file.header, number);
    if (g == k) return;
    const std::int32_t old = number;
    number = nextTemporaryNumber(file);
    relocatePage(file, old, number);
    if (g != 0) freeSlot(file, g, old);
  }
  // Step 3: a slot at the bottom of region k, else at its top.
  std::int32_t slot;
  if (makeRoomBelow(file, k, k)) {
    S[k] -= k;
    slot = S[k];
  } else {
    makeRoomAbove(file, k, k);
    slot = E[k];
    E[k] += k;
  }
  relocatePage(file, number, slot);
}

namespace {

// The children of an index page that moved to `number` that are spilled
// have a new parent number.
void noteParentOfSpilled(ZdbFile& file, const std::vector<std::int32_t>& children, std::int32_t number) {
  for (std::int32_t child : children) file.spilled.noteParent(child, number);
}

// The index page whose children include `number`, at `hint` when the flush
// noted it there; null when it is not.
ZdbPage* parentAtHint(ZdbFile& file, std::int32_t hint, std::int32_t number) {
  if (hint == SpillStore::kNoParent) return nullptr;
  ZdbPage* parent = findChangedPage(file, hint);
  if (!parent || std::find(parent->children.begin(), parent->children.end(), number) == parent->children.end()) {
    return nullptr;
  }
  return parent;
}

// A spilled page moves in the store. Its parent is where the flush noted it
// last (the page moved before), or where its first key, read from its frame,
// leads.
ZdbPage* parentOfMovedSpilled(ZdbFile& file, std::int32_t from, std::int32_t to) {
  const SpillStore::Entry entry = file.spilled.entry(from);
  file.cache.renumberTicket(entry.ticket, to);
  file.spilled.rekey(from, to);
  if (file.header.rootPage == from) return nullptr;
  if (ZdbPage* parent = parentAtHint(file, entry.parent, from)) return parent;
  const Bytes frame = spilledFrame(file, to);
  const ZdbPageHeader header = checkedPageHeader(frame);
  ZdbPage stored;
  stored.holdStored(frame, header);
  if (header.level > 0) {
    std::vector<std::int32_t> children;
    readChildNumbers(frame, header, children);
    noteParentOfSpilled(file, children, to);
  }
  if (stored.recordCount() == 0) failCheck(1238);
  return findParentOf(file, header.level, stored.firstKey(), from);
}

// The parent of the page now numbered `to`, null for the root.
ZdbPage* parentOfMoved(ZdbFile& file, std::int32_t from, std::int32_t to) {
  if (file.spilled.holds(from)) return parentOfMovedSpilled(file, from, to);
  ZdbPage* page = getPageToMove(file, from);
  markMoved(*page);
  rekeyPage(*page, to);
  if (!page->isLeaf()) noteParentOfSpilled(file, page->children, to);
  return file.header.rootPage == from ? nullptr : findParentOf(file, *page, from);
}

}  // namespace

void placePage(ZdbFile& file, ZdbPage& page, int k) { placePage(file, page.number, k); }

void noteParentsOfSpilledChildren(ZdbFile& file) {
  if (file.spilled.size() == 0) return;
  for (const ZdbPage* page : file.cache.changedPages()) {
    if (!page->isLeaf()) noteParentOfSpilled(file, page->children, page->number);
  }
}

void relocatePage(ZdbFile& file, std::int32_t from, std::int32_t to) {
  if (from == to) return;
  ZdbPage* parent = parentOfMoved(file, from, to);
  if (!parent) {
    file.header.rootPage = to;
    file.dirty = true;
    return;
  }
  file.spilled.noteParent(to, parent->number);
  // The parent was found by its child number `from`, which it holds once.
  const auto slot = std::find(parent->children.begin(), parent->children.end(), from);
  if (slot == parent->children.end()) failCheck(1238);
  *slot = to;
  markMoved(*parent);
}

void compactRegions(ZdbFile& file) {
  auto& S = file.header.regionStart;
  auto& E = file.header.regionEnd;
  for (int i = 2; i <= kSizeClasses; ++i) {
    const int count = pagesInRegion(file.header, i);
    if (count > 1) {
      while (S[i] - E[i - 1] >= i) {
        relocatePage(file, E[i] - i, S[i] - i);
        S[i] -= i;
        E[i] -= i;
      }
      continue;
    }
    if (count == 1) relocatePage(file, S[i], E[i - 1]);
    S[i] = E[i - 1];
    E[i] = S[i] + count * i;
  }
  file.dirty = true;
}

}  // namespace zdb
