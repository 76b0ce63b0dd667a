// The two-phase flush of a file's changes (flush.h).

#include "zdb/flush.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/frame_io.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/pending_area.h"

namespace zdb {

namespace {

// The frame size in units of changed page `number`, cached or spilled; 0
// while it has no frame.
std::size_t frameUnits(ZdbFile& file, std::int32_t number) {
  if (const auto spilled = file.spilled.find(number)) return spilled->length / kPageUnit;
  const ZdbPage* page = file.cache.find(number);
  return page && page->frame ? page->frame->size() / kPageUnit : 0;
}

bool fitsItsSlot(ZdbFile& file, std::int32_t number, std::size_t units) {
  return units != 0 && classOfPage(file.header, number) == static_cast<int>(units);
}

bool wellPlaced(ZdbFile& file, std::int32_t number) { return fitsItsSlot(file, number, frameUnits(file, number)); }

// Encode and place every changed page in the order of changes, compact, and
// repeat while placing or compacting moved pages that still lack a frame or
// a fitting slot. Pages changed meanwhile (moved, or parents fixed) join the
// order's end and are placed in the same pass. Between placements the
// changed pages are kept within the file's budget.
void placeChangedPages(ZdbFile& file) {
  noteParentsOfSpilledChildren(file);
  for (;;) {
    for (std::size_t ticket = 0; ticket < file.cache.ticketCount(); ++ticket) {
      const std::int32_t number = file.cache.numberOfTicket(ticket);
      if (number == PageCache::kNoPage) continue;
      if (const auto spilled = file.spilled.find(number)) {
        const std::size_t units = spilled->length / kPageUnit;
        if (fitsItsSlot(file, number, units)) continue;
        placePage(file, number, static_cast<int>(units));
      } else {
        if (wellPlaced(file, number)) continue;
        placeFrame(file, *findPage(file, number));
      }
      keepChangesWithinBudget(file);
    }
    compactRegions(file);
    keepChangesWithinBudget(file);
    bool placed = true;
    for (std::size_t ticket = 0; placed && ticket < file.cache.ticketCount(); ++ticket) {
      const std::int32_t number = file.cache.numberOfTicket(ticket);
      placed = number == PageCache::kNoPage || wellPlaced(file, number);
    }
    if (placed) return;
  }
}

// Calls `visit` with every changed page, cached or spilled, in the order of
// changes (a list of them would grow with the transaction).
template <typename Visit>
void forEachChangedPage(const ZdbFile& file, Visit visit) {
  for (std::size_t ticket = 0; ticket < file.cache.ticketCount(); ++ticket) {
    const std::int32_t number = file.cache.numberOfTicket(ticket);
    if (number != PageCache::kNoPage) visit(number);
  }
}

// The header of the state on disk. The one in memory already carries the
// operations' changes: a page freed since the last flush lowered its region
// there, while the old state still keeps a page in that slot.
struct CommittedHeader {
  ZdbHeader header;
  bool written = true;  // the file is long enough to hold a header
};

CommittedHeader committedHeader(ZdbFile& file) {
  const StoredHeader disk = headerOnDisk(file);
  if (!disk.whole) return {file.header, false};
  return {disk.valid() ? disk.header : file.header};
}

int failPhase(ZdbFile& file) {
  const int error = file.dos.error();
  discardChanges(file);
  return error;
}

}  // namespace

int flushPhase1(ZdbFile& file) {
  if (!file.dirty) return kOk;
  const CommittedHeader committed = committedHeader(file);
  const ZdbHeader& old = committed.header;
  file.committedEnd = fileEnd(old);

  // A file that never got its header would read back as no ZDB file at all
  // if the flush stopped before the last step: give it the old one first,
  // on disk before any page, or a power loss could keep pages past a header
  // of zeros.
  if (!committed.written) {
    writeHeaderAt(file, 0, old);
    file.dos.commitToDisk();
  }
  placeChangedPages(file);

  const auto pendingStart = static_cast<std::uint32_t>(std::max<std::uint64_t>(file.committedEnd, fileEnd(file.header)));
  file.header.pendingStart = file.header.pendingEnd = pendingStart;
  file.header.changeCount += 1;
  file.dos.clearError();

  PendingAreaWriter pendingArea(file);
  forEachChangedPage(file, [&](std::int32_t number) { pendingArea.writeFrame(number); });
  pendingArea.writeHeader();
  pendingArea.finish();
  reserveSpaceAhead(file, file.header.pendingEnd);
  if (file.dos.error() != kOk) return failPhase(file);

  // The pending area is durable before the old header points at it.
  file.dos.commitToDisk();
  ZdbHeader pointer = old;
  pointer.pendingStart = file.header.pendingStart;
  pointer.pendingEnd = file.header.pendingEnd;
  writeHeaderAt(file, 0, pointer);
  file.dos.commitToDisk();
  if (file.dos.error() != kOk) return failPhase(file);
  return kOk;
}

int flushPhase2(ZdbFile& file) {
  {
    // Readers of a deny-write file hold no lock against its writer otherwise.
    const HomeWriteLock homeWrites(*file.locks);
    std::vector<ZdbPage*> cached;
    std::vector<std::int32_t> spilled;
    cached.reserve(file.cache.changedCount());
    spilled.reserve(file.spilled.size());
    forEachChangedPage(file, [&](std::int32_t number) {
      if (ZdbPage* page = file.cache.find(number)) cached.push_back(page);
      else spilled.push_back(number);
    });
    // The header goes with the frames near the file's start.
    std::array<std::uint8_t, kHeaderLength> header = headerFrame(file);
    writeFramesHome(file, std::move(cached), header);
    writeSpilledFramesHome(file, std::move(spilled));
    // The home frames are durable before the header stops naming the pending area.
    file.dos.commitToDisk();
    writeHeaderWithoutPendingArea(file);
  }
  const int error = file.dos.error();
  if (error != kOk) {
    // The disk holds the new state behind its pending bounds; read it back
    // from there rather than trust a half-written home.
    discardChanges(file);
    return error;
  }
  file.dirty = false;
  // Every changed page is home: the order of changes and the store start over.
  file.spilled.clear();
  file.cache.startOrderAgain();
  return kOk;
}

int flush(ZdbFile& file) {
  if (int error = flushPhase1(file); error != kOk) return error;
  return file.dirty ? flushPhase2(file) : kOk;
}

void discardChanges(ZdbFile& file) {
  file.dirty = false;
  dropAllPages(file);
  file.dos.clearError();
  if (reloadHeader(file) != kOk) file.headerEverRead = false;
  file.headerCurrent = false;
}

}  // namespace zdb
