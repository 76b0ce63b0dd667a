// Deciding an interrupted flush: the new state kept or abandoned (recovery.h).

#include "zdb/recovery.h"

#include <algorithm>
#include <optional>

#include "zdb/btree.h"
#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/page_codec.h"
#include "zdb/page_placement.h"
#include "zdb/pending_area.h"
#include "zdb/record_kinds.h"
#include "zdb/transaction_control.h"

namespace zdb {

namespace {

constexpr std::uint32_t kHeaderHome = 0;

// Whether the frame may be copied home in the new state: the header to 0,
// every other frame to the home of a page the new regions hold, fitting the
// page's slot, and no home reaching into the pending area.
bool homeFits(const ZdbHeader& newHeader, std::uint32_t home, std::uint32_t pendingOffset, ZdbFile& file) {
  const auto frame = pendingFrameAt(file, pendingOffset);
  if (!frame) return false;
  if (home == kHeaderHome) return frame->size == kHeaderLength;
  if (home < kHeaderLength || (home - kHeaderLength) % kPageUnit != 0) return false;
  const auto number = static_cast<std::int32_t>((home - kHeaderLength) / kPageUnit);
  const int units = classOfPage(newHeader, number);
  return units > 0 && frame->size <= static_cast<std::size_t>(units) * kPageUnit &&
         home + frame->size <= newHeader.pendingStart;
}

// The new state the pending area describes, if it is whole: its header, a
// sound region table, and every frame bound for a place in it.
std::optional<ZdbHeader> newStateOf(ZdbFile& file, const ZdbHeader& old) {
  auto headerEntry = file.relocations.find(kHeaderHome);
  if (headerEntry == file.relocations.end()) return std::nullopt;
  const StoredHeader stored = readHeaderAt(file, headerEntry->second);
  if (!stored.valid()) return std::nullopt;
  const ZdbHeader& header = stored.header;
  if (regionFault(header) || header.pendingStart != old.pendingStart ||
      header.pendingStart < std::max(fileEnd(old), fileEnd(header))) {
    return std::nullopt;
  }
  for (const auto& [home, pending] : file.relocations) {
    if (!homeFits(header, home, pending, file)) return std::nullopt;
  }
  return header;
}

int newStateCommitted(ZdbFile& file, bool& committed) {
  committed = true;
  const std::uint8_t markKey[] = {kTransactionMark};
  std::optional<ZdbRecord> mark = findRecord(file, ByteView(markKey, 1));
  return mark ? transactionCommitted(file, *mark, committed) : kOk;
}

}  // namespace

int recoverPendingArea(ZdbFile& file) {
  const ZdbHeader old = file.header;
  file.recoveredPendingStart = old.pendingStart;
  file.recoveredPendingEnd = old.pendingEnd;
  file.relocations = walkPendingArea(file).value_or(Relocations{});
  dropAllPages(file);

  // An area without a whole new state (never completed, or damaged) is
  // abandoned: the old state stays. Nothing is written before this is known.
  bool committed = false;
  if (const std::optional<ZdbHeader> newState = newStateOf(file, old)) {
    takeHeader(file, *newState);
    const int error = newStateCommitted(file, committed);
    if (error != kOk) {
      file.relocations.clear();
      takeHeader(file, old);
      dropAllPages(file);
      return error;
    }
  }
  dropAllPages(file);

  const bool writer = file.writesHome();
  if (!committed) {
    file.relocations.clear();
    takeHeader(file, old);
    return writer ? writeHeaderWithoutPendingArea(file) : kOk;
  }
  return writer ? copyPendingFramesHome(file) : kOk;
}

}  // namespace zdb
