// The two-phase flush of a file's changes (flush.h).

#include "zdb/flush.h"

#include <algorithm>
#include <vector>

#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/frame_io.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/pending_area.h"

namespace zdb {

namespace {

bool wellPlaced(const ZdbFile& file, const ZdbPage& page) {
  return page.frame && classOfPage(file.header, page.number) == static_cast<int>(page.frame->size() / kPageUnit);
}

// Encode and place every changed page, compact, and repeat while placing or
// compacting moved pages that still lack a frame or a fitting slot.
void placeChangedPages(ZdbFile& file) {
  for (;;) {
    const auto& changed = file.cache.changedPages();
    for (auto it = changed.begin(); it != changed.end(); ++it) {
      if (!wellPlaced(file, **it)) placeFrame(file, **it);
    }
    compactRegions(file);
    if (std::all_of(changed.begin(), changed.end(), [&](const ZdbPage* p) { return wellPlaced(file, *p); })) return;
  }
}

std::vector<ZdbPage*> changedSnapshot(ZdbFile& file) {
  const auto& changed = file.cache.changedPages();
  return {changed.begin(), changed.end()};
}

// The header of the state on disk. The one in memory already carries the
// operations' changes: a page freed since the last flush lowered its region
// there, while the old state still keeps a page in that slot.
struct CommittedHeader {
  ZdbHeader header;
  bool written = true;  // the file is long enough to hold a header
};

CommittedHeader committedHeader(ZdbFile& file) {
  const StoredHeader disk = readHeaderAt(file, 0);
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
  for (ZdbPage* page : changedSnapshot(file)) pendingArea.writeFrame(*page);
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
    writeFramesHome(file, changedSnapshot(file));
    writeHeaderHome(file);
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
