// The private store of spilled changed pages (spill_store.h).

#include "zdb/spill_store.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <numeric>

#include "zdb/page_codec.h"
#include "zdb/posix_file.h"
#include "zdb/zdb_file.h"

namespace zdb {

namespace {

// An unlinked file of our own in `folder`: nobody else can open it, and it
// is gone with its descriptor.
int openUnlinked(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string path = folder + "/.zdb-spill-XXXXXX";
  const int made = ::mkostemp(path.data(), O_CLOEXEC);
  if (made < 0) return -1;
  ::unlink(path.c_str());
  return made;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SpillStore::~SpillStore() {
  if (fd_ >= 0) ::close(fd_);
}

bool SpillStore::open(const std::string& dataFile) {
  if (fd_ >= 0) return true;
  fd_ = openUnlinked(folderOf(dataFile));
  if (fd_ < 0) {
    const char* tmp = std::getenv("TMPDIR");
    fd_ = openUnlinked(tmp && *tmp ? tmp : "/tmp");
  }
  return fd_ >= 0;
}

std::uint64_t SpillStore::hashOf(std::int32_t number) {
  return std::uint64_t{static_cast<std::uint32_t>(number)} * 0x9E3779B97F4A7C15u;
}

namespace {

// Bits of the hash apart from those a cell's home is taken from, in the
// cell's top bits.
constexpr std::uint32_t tagOf(std::uint64_t hash, unsigned slotBits) {
  return static_cast<std::uint32_t>(hash >> 16 & 63) << slotBits;
}

}  // namespace

std::size_t SpillStore::cellOf(std::int32_t number) const {
  if (cells_.empty()) return kNoCell;
  const std::uint64_t hash = hashOf(number);
  const std::uint32_t tag = tagOf(hash, kSlotBits);
  for (std::size_t at = homeOf(hash);; at = nextCell(at)) {
    const std::uint32_t cell = cells_[at];
    if (cell == 0) return kNoCell;
    if ((cell & ~kSlotMask) == tag && numberIn(cell) == number) return at;
  }
}

std::uint32_t SpillStore::slotOf(std::int32_t number) const {
  const std::size_t at = cellOf(number);
  return at == kNoCell ? 0 : cells_[at] & kSlotMask;
}

// Page `number` must not be here.
void SpillStore::insertCell(std::int32_t number, std::uint32_t slot) {
  if ((count_ + 1) * 3 > cells_.size() * 2) growCells();
  const std::uint64_t hash = hashOf(number);
  std::size_t at = homeOf(hash);
  while (cells_[at] != 0) at = nextCell(at);
  cells_[at] = tagOf(hash, kSlotBits) | slot;
  ++count_;
}

// Linear probing without tombstones: the cells after the erased one move
// back into the gap when their home allows.
void SpillStore::eraseCell(std::size_t at) {
  for (std::size_t next = nextCell(at); cells_[next] != 0; next = nextCell(next)) {
    const std::size_t want = homeOf(hashOf(numberIn(cells_[next])));
    const bool between = at <= next ? (at < want && want <= next) : (at < want || want <= next);
    if (between) continue;
    cells_[at] = cells_[next];
    at = next;
  }
  cells_[at] = 0;
  --count_;
}

// By half again, not double: the table and the one it grows from are held
// together while it grows.
void SpillStore::growCells() {
  std::vector<std::uint32_t> old = std::move(cells_);
  cells_.assign(old.empty() ? 64 : old.size() + old.size() / 2, 0);
  for (const std::uint32_t cell : old) {
    if (cell == 0) continue;
    std::size_t at = homeOf(hashOf(numberIn(cell)));
    while (cells_[at] != 0) at = nextCell(at);
    cells_[at] = cell;
  }
}

bool SpillStore::write(std::span<const Frame> frames, const std::string& dataFile) {
  if (frames.empty()) return true;
  if (failed_) return false;
  std::uint64_t total = 0;
  std::uint32_t lastTicket = 0;
  for (const Frame& frame : frames) {
    total += frame.bytes.size();
    lastTicket = std::max(lastTicket, frame.ticket);
  }
  // Places are counted in 26 bits of units (16 GiB), slots in as many bits.
  failed_ = (end_ + total) / kPageUnit >= (std::uint64_t{1} << 26) || lastTicket >= kSlotMask || !open(dataFile);
  if (failed_) return false;
  std::uint64_t at = end_;
  std::size_t from = 0;
  while (from < frames.size()) {
    const std::size_t count = std::min<std::size_t>(PosixFile::kMaxPieces, frames.size() - from);
    std::vector<iovec> pieces;
    std::size_t bytes = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      pieces.push_back({const_cast<std::uint8_t*>(frames[i].bytes.data()), frames[i].bytes.size()});
      bytes += frames[i].bytes.size();
    }
    // A short write is finished piece by piece: the store must hold every byte.
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t wrote = ::pwritev(fd_, pieces.data(), static_cast<int>(pieces.size()), static_cast<off_t>(at + done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        failed_ = true;
        return false;
      }
      done += static_cast<std::size_t>(wrote);
      std::size_t skip = static_cast<std::size_t>(wrote);
      std::size_t first = 0;
      while (first < pieces.size() && skip >= pieces[first].iov_len) skip -= pieces[first++].iov_len;
      pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first));
      if (!pieces.empty()) {
        pieces.front().iov_base = static_cast<std::uint8_t*>(pieces.front().iov_base) + skip;
        pieces.front().iov_len -= skip;
      }
    }
    from += count;
    at += bytes;
  }
  // Only now, all written, are the pages entered.
  std::uint64_t offset = end_;
  entries_.extendTo(std::size_t{lastTicket} + 1);
  for (const Frame& frame : frames) {
    const auto place = static_cast<std::uint32_t>(offset / kPageUnit << 6 | frame.bytes.size() / kPageUnit);
    entries_[frame.ticket] = Stored{place, kNoParent};
    const std::uint32_t slot = frame.ticket + 1;
    if (const std::size_t older = cellOf(frame.number); older != kNoCell) {
      cells_[older] = (cells_[older] & ~kSlotMask) | slot;  // a page spilled again, maybe under another ticket
    } else {
      insertCell(frame.number, slot);
    }
    offset += frame.bytes.size();
  }
  end_ = at;
  return true;
}

std::optional<SpillStore::Entry> SpillStore::find(std::int32_t number) const {
  const std::uint32_t slot = slotOf(number);
  if (slot == 0) return std::nullopt;
  return entryAt(slot);
}

SpillStore::Entry SpillStore::entryAt(std::uint32_t slot) const {
  const Stored& stored = entries_[slot - 1];
  return Entry{std::uint64_t{stored.place >> 6} * kPageUnit, std::size_t{stored.place & 63} * kPageUnit, slot - 1,
               stored.parent};
}

void SpillStore::noteParent(std::int32_t number, std::int32_t parent) {
  if (const std::uint32_t slot = slotOf(number); slot != 0) entries_[slot - 1].parent = parent;
}

void SpillStore::read(const Entry& entry, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(entry.offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw DiskReadFailure();
    done += static_cast<std::size_t>(got);
  }
}

SpillStore::Frames SpillStore::readAll(std::span<const std::int32_t> numbers) const {
  Frames frames;
  if (numbers.empty()) return frames;  // as every flush of a file with nothing spilled asks
  std::vector<Entry> entries;
  entries.reserve(numbers.size());
  std::size_t total = 0;
  for (std::int32_t number : numbers) {
    entries.push_back(entry(number));
    total += entries.back().length;
  }
  std::vector<std::size_t> order(numbers.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
  // Each run is read straight into its place in the buffer, the runs one
  // after the other in the order of the store.
  frames.bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(total);
  frames.views_.resize(numbers.size());
  std::uint8_t* at = frames.bytes_.get();
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    std::uint64_t end = entries[order[from]].offset + entries[order[from]].length;
    while (to < order.size() && entries[order[to]].offset == end) end += entries[order[to++]].length;
    const std::uint64_t start = entries[order[from]].offset;
    const std::span<std::uint8_t> run(at, static_cast<std::size_t>(end - start));
    read(Entry{start, run.size()}, run);
    for (std::size_t i = from; i < to; ++i) {
      const Entry& e = entries[order[i]];
      frames.views_[order[i]] = run.subspan(static_cast<std::size_t>(e.offset - start), e.length);
    }
    at += run.size();
    from = to;
  }
  return frames;
}

std::optional<SpillStore::Entry> SpillStore::forget(std::int32_t number) {
  const std::size_t at = cellOf(number);
  if (at == kNoCell) return std::nullopt;
  const Entry forgotten = entryAt(cells_[at] & kSlotMask);
  eraseCell(at);
  return forgotten;
}

void SpillStore::rekey(std::int32_t from, std::int32_t to) {
  // Its cell lies where `from` led, and names `to` now.
  const std::uint64_t hash = hashOf(from);
  const std::uint32_t tag = tagOf(hash, kSlotBits);
  std::size_t at = homeOf(hash);
  while (cells_[at] == 0 || (cells_[at] & ~kSlotMask) != tag || numberIn(cells_[at]) != to) at = nextCell(at);
  const std::uint32_t slot = cells_[at] & kSlotMask;
  eraseCell(at);
  insertCell(to, slot);
}

void SpillStore::clear() {
  cells_ = {};
  entries_.clear();
  count_ = 0;
  end_ = 0;
  failed_ = false;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
    ::close(fd_);  // a store that cannot shrink is made anew
    fd_ = -1;
  }
}

}  // namespace zdb
