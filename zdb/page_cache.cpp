#include "zdb/page_cache.h"

#include <algorithm>

#include "zdb/frame_io.h"
#include "zdb/page_codec.h"
#include "zdb/zdb_file.h"

namespace zdb {

void PageCursor::attach(ZdbPage* page) {
  if (page_ == page) return;
  detach();
  page_ = page;
  if (page_) page_->cursors.push_back(this);
}

void PageCursor::detach() {
  if (!page_) return;
  auto& list = page_->cursors;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  page_ = nullptr;
}

void detachCursors(ZdbPage& page) {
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
  if (!first.record) return {};
  const ByteView key = first.record->key();
  return Bytes(key.begin(), key.end());
}

void ZdbPage::clearForReuse() {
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

ZdbPage* PageCache::find(std::int32_t number) const {
  const auto it = pages_.find(number);
  return it == pages_.end() ? nullptr : it->second.get();
}

ZdbPage* PageCache::adopt(std::unique_ptr<ZdbPage> page) {
  ZdbPage* raw = page.get();
  raw->loadTime = raw->touchTime = counter_;
  raw->listPosition = clean_.insert(clean_.end(), raw);
  pages_.emplace(raw->number, std::move(page));
  return raw;
}

ZdbPage* PageCache::adopt(Spare spare) {
  ZdbPage* raw = spare.entry.mapped().get();
  raw->loadTime = raw->touchTime = counter_;
  raw->listPosition = spare.listNode.begin();
  clean_.splice(clean_.end(), spare.listNode);
  spare.entry.key() = raw->number;
  pages_.insert(std::move(spare.entry));
  return raw;
}

PageCache::Spare PageCache::release(ZdbPage& page) {
  detachCursors(page);
  Spare spare;
  spare.listNode.splice(spare.listNode.end(), page.changed ? changed_ : clean_, page.listPosition);
  spare.entry = pages_.extract(page.number);
  return spare;
}

void PageCache::touch(ZdbPage& page) {
  if (page.changed) return;
  page.touchTime = ++counter_;
  ++page.touchCount;
  clean_.splice(clean_.end(), clean_, page.listPosition);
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

void evictIdlePages(ZdbFile& file) {
  PageCache& cache = file.cache;
  while (cache.clean_.size() >= 20) {
    ZdbPage* oldest = cache.clean_.front();
    const std::size_t cleanCount = cache.clean_.size();
    if (cleanCount < 100) {
      const std::uint32_t idle = cache.counter_ - oldest->touchTime;
      const std::uint32_t age = cache.counter_ - oldest->loadTime;
      if (idle < 4 * (age / cleanCount)) break;
    }
    PageCache::Spare dropped = cache.release(*oldest);
    if (cache.spares_.size() < PageCache::kSparePages && worthReusing(*oldest)) {
      cache.spares_.push_back(std::move(dropped));
    }
  }
}

namespace {

enum class Load { kForUse, kToMove };

// Fills a new or cleared page with page `number` of the file.
void loadPage(ZdbFile& file, std::int32_t number, ZdbPage& page, Load load) {
  page.number = number;
  page.file = &file;
  if (number < 0) {
    // A temporary page that was never written; the root of a new tree
    // starts with the empty record.
    if (number == file.header.rootPage) page.records().append({}, 0);
    page.recomputeEstimate();
    return;
  }
  // Loading copies what it keeps of the frame.
  const ByteView frame = readFrame(file, number);
  // While the file has changes not yet written, the leaves it reads are
  // mostly about to change too: they are decoded at once. Index pages seldom
  // change, and the changed pages a transaction keeps push them out of the
  // cache again and again: they stay as stored.
  const ZdbPageHeader header = checkedPageHeader(frame);
  if (load == Load::kToMove) page.frame.emplace(frame.begin(), frame.end());
  if (file.dirty && header.level == 0 && load == Load::kForUse) {
    decodePage(frame, page.records(), page.children);
  } else {
    readChildNumbers(frame, header, page.children);
    page.holdStored(frame, header);
  }
  page.level = header.level;
  page.sizeEstimate = header.sizeEstimate;
}

}  // namespace

ZdbPage* findPage(ZdbFile& file, std::int32_t number) {
  ZdbPage* cached = file.cache.find(number);
  if (cached) file.cache.touch(*cached);
  return cached;
}

ZdbPage* PageCache::cachedOrLoaded(ZdbFile& file, std::int32_t number, bool toMove) {
  const Load load = toMove ? Load::kToMove : Load::kForUse;
  if (ZdbPage* cached = findPage(file, number)) return cached;
  // Until adopted the loaded page is the spare's or the fresh pointer's
  // alone: a frame that fails to load leaves nothing half-filled cached.
  // (Records that fail to decode are found when they are read, every time.)
  evictIdlePages(file);
  std::vector<PageCache::Spare>& spares = file.cache.spares_;
  if (!spares.empty()) {
    PageCache::Spare spare = std::move(spares.back());
    spares.pop_back();
    spare.entry.mapped()->clearForReuse();
    loadPage(file, number, *spare.entry.mapped(), load);
    return file.cache.adopt(std::move(spare));
  }
  auto page = std::make_unique<ZdbPage>();
  loadPage(file, number, *page, load);
  return file.cache.adopt(std::move(page));
}

ZdbPage* getPage(ZdbFile& file, std::int32_t number) { return PageCache::cachedOrLoaded(file, number, false); }

ZdbPage* getPageToMove(ZdbFile& file, std::int32_t number) { return PageCache::cachedOrLoaded(file, number, true); }

ZdbPage* newPage(ZdbFile& file, std::uint8_t level) {
  auto page = std::make_unique<ZdbPage>();
  page->number = nextTemporaryNumber(file);
  page->file = &file;
  page->level = level;
  page->recomputeEstimate();
  ZdbPage* raw = file.cache.adopt(std::move(page));
  markChanged(*raw);
  return raw;
}

void markChanged(ZdbPage& page) {
  page.file->dirty = true;
  if (page.changed) return;
  PageCache& cache = page.file->cache;
  page.dropStored();
  page.changed = true;
  cache.changed_.splice(cache.changed_.end(), cache.clean_, page.listPosition);
}

void markMoved(ZdbPage& page) {
  if (!page.frame || page.changed) {
    markChanged(page);
    return;
  }
  page.file->dirty = true;
  PageCache& cache = page.file->cache;
  page.changed = true;
  cache.changed_.splice(cache.changed_.end(), cache.clean_, page.listPosition);
}

void markWrittenHome(ZdbPage& page) {
  page.frame.reset();
  if (!page.changed) return;
  // Back among the clean pages, after the eviction rule had its turn (a
  // flush must not leave more clean pages cached than loads would), as the
  // page the operations used last: it keeps its load time and is touched.
  evictIdlePages(*page.file);
  PageCache& cache = page.file->cache;
  page.changed = false;
  cache.clean_.splice(cache.clean_.end(), cache.changed_, page.listPosition);
  cache.touch(page);
}

void dropPage(ZdbPage& page) { page.file->cache.release(page); }

void dropAllPages(ZdbFile& file) {
  PageCache& cache = file.cache;
  for (auto& [number, page] : cache.pages_) detachCursors(*page);
  cache.pages_.clear();
  cache.clean_.clear();
  cache.changed_.clear();
  file.frames.clear();
}

void rekeyPage(ZdbPage& page, std::int32_t number) {
  PageCache& cache = page.file->cache;
  auto node = cache.pages_.extract(page.number);
  page.number = number;
  node.key() = number;
  cache.pages_.insert(std::move(node));
}

}  // namespace zdb
