// The file's pages: loading them into the file's page cache from their
// frames, new pages, the changes that move them between the cache's lists
// (the file counts as changed with its first changed page), and keeping the
// changed ones within the file's memory budget through its spill store.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zdb/file_state.h"
#include "zdb/frame_io.h"
#include "zdb/page_codec.h"

namespace zdb {

void evictIdlePages(ZdbFile& file) { file.cache.evictIdle(); }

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
  // While the file has changes not yet written, the leaves it reads are
  // mostly about to change too: they are decoded at once. Index pages seldom
  // change, and the changed pages a transaction keeps push them out of the
  // cache again and again: they stay as stored. Loading copies what it keeps
  // of the frame.
  const bool decodeLeaf = file.dirty && load == Load::kForUse;
  const ByteView frame = decodeLeaf ? readFrameToDecode(file, number, file.frameScratch) : readFrame(file, number);
  const ZdbPageHeader header = checkedPageHeader(frame);
  if (load == Load::kToMove) page.frame.emplace(frame.begin(), frame.end());
  if (decodeLeaf && header.level == 0) {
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

void touchPage(ZdbPage& page) { page.file->cache.touch(page); }

namespace {

std::size_t changedPageBudget = kChangedPageBudget;

// A page filled by `fill` and cached: into the storage of a page let go
// before it when there is one. Until adopted the page is the spare's or the
// fresh pointer's alone: a fill that throws leaves nothing half-filled cached.
template <typename Fill>
ZdbPage* adoptFilled(ZdbFile& file, Fill fill) {
  if (std::optional<PageCache::Spare> spare = file.cache.takeSpare()) {
    spare->entry.mapped()->clearForReuse();
    fill(*spare->entry.mapped());
    return file.cache.adopt(std::move(*spare));
  }
  auto page = std::make_unique<ZdbPage>();
  fill(*page);
  return file.cache.adopt(std::move(page));
}

// A spilled page back in the cache, changed as it was, its records decoded
// and its frame kept (it stays valid until the page changes again).
ZdbPage* readBackSpilled(ZdbFile& file, std::int32_t number, const SpillStore::Entry& entry) {
  Bytes frame(entry.length);
  file.spilled.read(entry, frame);
  ZdbPage* raw = adoptFilled(file, [&](ZdbPage& page) {
    page.number = number;
    page.file = &file;
    const ZdbPageHeader header = decodePage(frame, page.records(), page.children);
    page.level = header.level;
    page.sizeEstimate = header.sizeEstimate;
    page.records().markEncoded();  // the frame is this program's encoding of them
    page.frame = std::move(frame);
    page.changed = true;
    page.readBack = true;
  });
  file.cache.rejoinChanged(*raw, entry.ticket);
  file.spilled.forget(number);
  // Its spilled children, when they move in the flush, find it here without
  // their frames read to search for their first keys.
  for (std::int32_t child : raw->children) file.spilled.noteParent(child, number);
  return raw;
}

// The cached page, else the page loaded for use or, keeping its frame, to move.
ZdbPage* cachedOrLoaded(ZdbFile& file, std::int32_t number, Load load) {
  if (ZdbPage* cached = findPage(file, number)) return cached;
  if (const auto spilled = file.spilled.find(number)) return readBackSpilled(file, number, *spilled);
  evictIdlePages(file);
  if (std::optional<PageCache::Spare> kept = file.cache.takeRetired(number)) {
    // A page to move is written from the frame it was written from: a kept
    // copy that holds it moves as it is, still decoded.
    if (load == Load::kForUse || kept->entry.mapped()->encodedAsTheyStand()) return file.cache.adopt(std::move(*kept));
  }
  if (load == Load::kToMove) file.cache.forgetRetired(number);
  // A frame that fails to load leaves nothing cached. (Records that fail to
  // decode are found when they are read, every time.)
  return adoptFilled(file, [&](ZdbPage& page) { loadPage(file, number, page, load); });
}

}  // namespace

ZdbPage* getPage(ZdbFile& file, std::int32_t number) { return cachedOrLoaded(file, number, Load::kForUse); }

ZdbPage* getPageToMove(ZdbFile& file, std::int32_t number) { return cachedOrLoaded(file, number, Load::kToMove); }

std::uint8_t readStoredRecords(ZdbFile& file, std::int32_t number, StoredRecords& records) {
  const ByteView frame = readFrame(file, number);
  const ZdbPageHeader header = checkedPageHeader(frame);
  records.lend(frame, header);
  return header.level;
}

ZdbPage* findChangedPage(ZdbFile& file, std::int32_t number) {
  if (ZdbPage* cached = findPage(file, number)) return cached;
  const auto spilled = file.spilled.find(number);
  return spilled ? readBackSpilled(file, number, *spilled) : nullptr;
}

std::size_t setChangedPageBudget(std::size_t bytes) { return std::exchange(changedPageBudget, bytes); }

void keepChangesWithinBudget(ZdbFile& file) {
  PageCache& cache = file.cache;
  cache.recountTouched();
  if (cache.changedBytes() <= changedPageBudget) return;
  // Down to three quarters of the budget at once: the store is written in
  // few calls, and not again after every operation.
  const std::size_t goal = changedPageBudget - changedPageBudget / 4;
  const std::vector<ZdbPage*> leaving = cache.pagesToLeave(cache.changedBytes() - goal);
  std::vector<SpillStore::Frame> frames;
  frames.reserve(leaving.size());
  for (ZdbPage* page : leaving) {
    if (!page->frame) page->frame = page->encodeFrame();
    // The store keeps an index page's children in its frame's slots.
    if (!page->isLeaf()) writeChildNumbers(*page->frame, page->children);
    frames.push_back({page->number, page->ticket, *page->frame});
  }
  if (!file.spilled.write(frames, file.name)) return;
  for (ZdbPage* page : leaving) cache.keepSpare(cache.release(*page));
}

Bytes spilledFrame(const ZdbFile& file, std::int32_t number) {
  const SpillStore::Entry entry = file.spilled.entry(number);
  Bytes frame(entry.length);
  file.spilled.read(entry, frame);
  return frame;
}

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
  page.dropStored();
  page.changed = true;
  page.file->cache.moveToChanged(page);
}

void markMoved(ZdbPage& page) {
  // A page not changed since it was written home, or still as stored, is
  // written from that frame.
  if (!page.frame && !page.changed && page.holdsStored()) page.frame = page.storedFrame();
  if (!page.frame && !page.changed && page.encodedAsTheyStand()) page.frame = page.lastEncoded;
  if (!page.frame || page.changed) {
    markChanged(page);
    return;
  }
  page.file->dirty = true;
  page.changed = true;
  page.file->cache.moveToChanged(page);
}

void markWrittenHome(ZdbPage& page) {
  // What the records encode to, kept for their next encoding (whatever
  // changes them lets the frame go first, and encodes them again).
  page.lastEncoded = std::move(page.frame);
  page.frame.reset();
  if (!page.changed) return;
  // Back among the clean pages, after the eviction rule had its turn (a
  // flush must not leave more clean pages cached than loads would), as the
  // page the operations used last: it keeps its load time and is touched.
  evictIdlePages(*page.file);
  page.changed = false;
  page.file->cache.moveToClean(page);
}

void dropPage(ZdbPage& page) {
  if (page.changed) page.file->cache.voidTicket(page.ticket);
  page.file->cache.release(page);
}

void dropAllPages(ZdbFile& file) {
  file.cache.clear();
  file.frames.clear();
  file.spilled.clear();
}

void rekeyPage(ZdbPage& page, std::int32_t number) { page.file->cache.rekey(page, number); }

}  // namespace zdb
