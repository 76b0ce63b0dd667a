// The page cache's lists, lookup and eviction rule (page_cache.h).

#include "zdb/page_cache.h"

#include <algorithm>

#include "zdb/page_codec.h"

namespace zdb {

void PageCursor::attach(ZdbPage* page) {
  // Cleared even when the page stays the same, whereas foundIndex survives attaching to that page
  // again.
  passedLeaf.reset();
  if (page_ == page) return;
  detach();
  page_ = page;
  foundIndex = kNoIndex;
  if (page_) page_->cursors.push_back(this);
}

void PageCursor::detach() {
  if (!page_) return;
  auto& list = page_->cursors;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  page_ = nullptr;
}

void detachCursors(ZdbPage& page) {
  // Resets the pointers directly: detach() would erase from the very list this loop walks.
  for (PageCursor* c : page.cursors) c->page_ = nullptr;
  page.cursors.clear();
}

void ZdbPage::recomputeEstimate() { sizeEstimate = static_cast<std::uint32_t>(sizeEstimateOf(records(), level)); }

Bytes ZdbPage::firstKey() const {
  if (!stored_.held()) {
    const ByteView key = records_.front().key();
    return Bytes(key.begin(), key.end());
  }
  // Every key is at or above the empty one: the search stops at the first record.
  const StoredRecords::Search first = stored_.find({}, KeyBound::kAtOrAbove);
  // A stored page without records gives an empty key.
  if (!first.record) return {};
  const ByteView key = first.record->key();
  return Bytes(key.begin(), key.end());
}

Bytes ZdbPage::encodeFrame() {
  // Decodes a page still held as stored, so records_ is current for the calls below.
  const PageRecords& current = records();
  const EarlierFrame earlier =
      lastEncoded ? EarlierFrame{*lastEncoded, current.unchangedSinceEncoded(), current.unchangedAtEndSinceEncoded()}
                  : EarlierFrame{};
  Bytes encoded = encodePage(current, level, static_cast<std::uint16_t>(sizeEstimate), earlier);
  // The records are counted from this frame on: the earlier one no longer
  // serves, even if this one is let go unwritten.
  records_.markEncoded();
  // Only now, since encodePage takes the unchanged records' bytes from this frame through
  // `earlier`.
  lastEncoded.reset();
  return encoded;
}

bool ZdbPage::encodedAsTheyStand() const {
  if (!lastEncoded || stored_.held() || records_.unchangedSinceEncoded() != records_.size()) return false;
  const ZdbPageHeader header = readPageHeader(*lastEncoded);
  // The unchanged count alone can't tell: a page split from 50 records down to its first 30 has
  // all 30 unchanged, but its frame still says 50.
  return header.recordCount == records_.size() && header.level == level;
}

void ZdbPage::clearForReuse() {
  // The buffers are moved out because the assignment below would free them, then put back empty.
  // Cursors must be detached beforehand, as release() does: clearing the list here does not reset
  // their page pointers.
  PageRecords records = std::move(records_);
  StoredRecords stored = std::move(stored_);
  std::vector<std::int32_t> kids = std::move(children);
  std::vector<PageCursor*> attached = std::move(cursors);
  *this = ZdbPage{};
  records.clearKeepingStorage();
  stored.clearKeepingStorage();
  kids.clear();
  attached.clear();
  records_ = std::move(records);
  stored_ = std::move(stored);
  children = std::move(kids);
  cursors = std::move(attached);
}

std::size_t ZdbPage::heldBytes() const {
  return sizeof(ZdbPage) + records_.byteCapacity() + records_.slotCapacity() * 8 +
         children.capacity() * sizeof(std::int32_t) + (frame ? frame->capacity() : 0) +
         (lastEncoded ? lastEncoded->capacity() : 0) + stored_.storageBytes();
}

ZdbPage* PageCache::find(std::int32_t number) const {
  const auto it = pages_.find(number);
  return it == pages_.end() ? nullptr : it->second.get();
}

ZdbPage* PageCache::adopt(std::unique_ptr<ZdbPage> page) {
  ZdbPage* raw = page.get();
  raw->loadTime = raw->touchTime = counter_;
  // The page's number must not be cached yet: emplace would keep the old entry and this page would
  // be freed while the list still links it.
  clean_.pushBack(*raw);
  pages_.emplace(raw->number, std::move(page));
  return raw;
}

ZdbPage* PageCache::adopt(Spare spare) {
  ZdbPage* raw = spare.entry.mapped().get();
  raw->loadTime = raw->touchTime = counter_;
  clean_.pushBack(*raw);
  // A node's key can be changed only while it is out of the map; the page then goes in without a
  // new node.
  spare.entry.key() = raw->number;
  pages_.insert(std::move(spare.entry));
  return raw;
}

// The page stays alive inside the returned spare. Its ticket is left in order_, so a page that
// spills keeps its place among the changes.
PageCache::Spare PageCache::release(ZdbPage& page) {
  detachCursors(page);
  Spare spare;
  // Subtracts what was added for the page, not what it holds now, which may differ since the last
  // count.
  if (page.changed) changedBytes_ -= page.charge;
  (page.changed ? changed_ : clean_).remove(page);
  spare.entry = pages_.extract(page.number);
  return spare;
}

void PageCache::touch(ZdbPage& page) {
  // Changed pages have a counter of their own, so using them does not make the clean pages look
  // idle to evictIdle().
  if (page.changed) {
    page.changedTouch = ++changedCounter_;
    changed_.moveToBack(page);
    return;
  }
  page.touchTime = ++counter_;
  ++page.touchCount;
  clean_.moveToBack(page);
}

namespace {

// The most records a page of the largest frame size holds: the size estimate
// charges each at least five bytes.
constexpr std::size_t kOrdinaryRecordCount = kMaxFrameLength / 5;

// A page whose buffers grew past what the largest frame decodes into (bytes,
// plus the room decoding keeps past the last record) is freed, not kept.
bool worthReusing(const ZdbPage& page) {
  return page.heldRecords().byteCapacity() <= kMaxFrameLength + PageRecords::kAppendRoom &&
         page.heldRecords().slotCapacity() <= kOrdinaryRecordCount && page.children.capacity() <= kOrdinaryRecordCount;
}

}  // namespace

void PageCache::evictIdle() {
  // Below 20 clean pages nothing is evicted; from 100 up the oldest goes however recently it was
  // used.
  while (clean_.size() >= 20) {
    ZdbPage* oldest = clean_.front();
    const std::size_t cleanCount = clean_.size();
    if (cleanCount < 100) {
      const std::uint32_t idle = counter_ - oldest->touchTime;
      const std::uint32_t age = counter_ - oldest->loadTime;
      // With 50 clean pages and the oldest loaded 1000 touches ago, 4 * (1000 / 50) = 80: it stays
      // while idle for fewer than 80 touches. The pages behind it were used later, so the loop
      // ends here.
      if (idle < 4 * (age / cleanCount)) break;
    }
    Spare dropped = release(*oldest);
    // `oldest` is still valid, as `dropped` owns it. Only decoded pages are retired, since a
    // stored one has no decoding to save.
    if (!oldest->holdsStored()) {
      (oldest->isLeaf() ? retiredLeaves_ : retiredIndexPages_).keep(std::move(dropped), letGo_);
    } else {
      letGo_.push_back(std::move(dropped));
    }
    for (Spare& spare : letGo_) {
      if (spares_.size() < kSparePages && worthReusing(*spare.entry.mapped())) spares_.push_back(std::move(spare));
    }
    // Frees the pages that were not moved into spares_.
    letGo_.clear();
  }
}

// The new page is entered before the budget is enforced, so one larger than the whole budget goes
// straight on to letGo.
void PageCache::RetiredPages::keep(Spare page, std::vector<Spare>& letGo) {
  const std::int32_t number = page.entry.mapped()->number;
  // An older copy under this number is freed first, or the map would hold two pages for one key.
  forget(number);
  ZdbPage& raw = *page.entry.mapped();
  bytes_ += raw.heldBytes();
  pages_.pushBack(raw);
  // Into a map entry of a page let go before, when there is one.
  if (freeEntries_.empty()) {
    byNumber_.emplace(number, std::move(page));
  } else {
    Map::node_type entry = std::move(freeEntries_.back());
    freeEntries_.pop_back();
    entry.key() = number;
    entry.mapped() = std::move(page);
    byNumber_.insert(std::move(entry));
  }
  while (bytes_ > budget_) letGo.push_back(drop(*pages_.front()));
}

PageCache::Spare PageCache::RetiredPages::drop(ZdbPage& page) {
  // Matches what keep() added only because a retired page is not altered while it is kept.
  bytes_ -= page.heldBytes();
  pages_.remove(page);
  Map::node_type entry = byNumber_.extract(page.number);
  // Moved out first, so the entry put by for reuse owns no page.
  Spare dropped = std::move(entry.mapped());
  freeEntries_.push_back(std::move(entry));
  return dropped;
}

std::optional<PageCache::Spare> PageCache::RetiredPages::take(std::int32_t number) {
  const auto found = byNumber_.find(number);
  if (found == byNumber_.end()) return std::nullopt;
  return drop(*found->second.entry.mapped());
}

void PageCache::RetiredPages::forget(std::int32_t number) {
  const auto found = byNumber_.find(number);
  // The returned spare is discarded, which frees the page with its buffers.
  if (found != byNumber_.end()) drop(*found->second.entry.mapped());
}

void PageCache::RetiredPages::clear() {
  pages_.clear();
  byNumber_.clear();
  freeEntries_.clear();
  bytes_ = 0;
}

std::optional<PageCache::Spare> PageCache::takeRetired(std::int32_t number) {
  if (std::optional<Spare> page = retiredIndexPages_.take(number)) return page;
  return retiredLeaves_.take(number);
}

void PageCache::forgetRetired(std::int32_t number) {
  retiredIndexPages_.forget(number);
  retiredLeaves_.forget(number);
}

std::optional<PageCache::Spare> PageCache::takeSpare() {
  if (spares_.empty()) return std::nullopt;
  Spare spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

void PageCache::keepSpare(Spare spare) {
  ZdbPage& page = *spare.entry.mapped();
  // A spare refused here is freed on return. This limit is above the one in evictIdle(), which
  // adds none while more than its own few are held.
  if (spares_.size() >= kSparesAfterSpill || !worthReusing(page)) return;
  page.frame.reset();
  page.lastEncoded.reset();
  page.records() = PageRecords();
  spares_.push_back(std::move(spare));
}

void PageCache::moveToChanged(ZdbPage& page) {
  // The size before the push is the index the number will land at: with three tickets given out,
  // the page gets ticket 3.
  rejoinChanged(page, static_cast<std::uint32_t>(order_.size()));
  order_.push_back(page.number);
}

// The page must be on the clean list, where adopt() also puts one read back. The changed flag is
// left to the caller, though touch() and release() choose the list by it.
void PageCache::rejoinChanged(ZdbPage& page, std::uint32_t ticket) {
  clean_.remove(page);
  changed_.pushBack(page);
  page.ticket = ticket;
  page.changedTouch = ++changedCounter_;
  // Remembered so that the same amount can be taken off later, even if the page has grown
  // meanwhile.
  page.charge = page.heldBytes();
  changedBytes_ += page.charge;
}

// The page's changed flag must be false by now, or touch() would treat it as being on the changed
// list.
void PageCache::moveToClean(ZdbPage& page) {
  changedBytes_ -= page.charge;
  voidTicket(page.ticket);
  changed_.remove(page);
  clean_.pushBack(page);
  touch(page);
}

// Only chooses the pages; they stay cached until released. With charges of 40, 50 and 30 and 80
// bytes asked for, the first two are chosen, holding 90. The result may hold less when the list
// runs out.
std::vector<ZdbPage*> PageCache::pagesToLeave(std::size_t bytes) {
  std::vector<ZdbPage*> leaving;
  std::size_t held = 0;
  for (auto it = changed_.begin(); it != changed_.end() && held < bytes;) {
    // Steps on before the page may be moved to the back, which would carry the iterator along. A
    // page passed over can come up again in this loop, and is then chosen.
    ZdbPage* page = *it++;
    if (page->readBack) {
      page->readBack = false;
      changed_.moveToBack(*page);
      continue;
    }
    leaving.push_back(page);
    held += page->charge;
  }
  return leaving;
}

void PageCache::recountTouched() {
  for (auto it = changed_.rbegin(); it != changed_.rend() && (*it)->changedTouch > counted_; ++it) {
    ZdbPage& page = **it;
    // The old charge goes out and the new one in: a page grown from 4000 to 6000 bytes adds 2000
    // to the total.
    changedBytes_ -= page.charge;
    page.charge = page.heldBytes();
    changedBytes_ += page.charge;
  }
  counted_ = changedCounter_;
}

void PageCache::rekey(ZdbPage& page, std::int32_t number) {
  // A copy retired under the new number belongs to another page and must not be loaded as this
  // one.
  forgetRetired(number);
  // Moving the node keeps the page's address, so its cursors and list links stay valid. The new
  // number must be free, or the insert fails and the page is freed with its node.
  auto node = pages_.extract(page.number);
  page.number = number;
  if (page.changed) renumberTicket(page.ticket, number);
  node.key() = number;
  pages_.insert(std::move(node));
}

void PageCache::clear() {
  // Cursors outlive the pages, so they are detached before the map frees them. The spares are kept
  // for coming loads, and the touch counters run on.
  for (auto& [number, page] : pages_) detachCursors(*page);
  pages_.clear();
  clean_.clear();
  changed_.clear();
  retiredIndexPages_.clear();
  retiredLeaves_.clear();
  changedBytes_ = 0;
  order_.clear();
}

}  // namespace zdb
