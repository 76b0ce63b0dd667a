// The private store of spilled changed pages (spill_store.h).

#include "zdb/spill_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <numeric>
#include <cstdlib>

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

std::uint32_t SpillStore::slotOf(std::int32_t number) const {
  const auto& slots = number >= 0 ? placed_ : temporary_;
  const std::size_t at = number >= 0 ? static_cast<std::size_t>(number) : static_cast<std::size_t>(-(number + 1));
  return at < slots.size() ? slots[at] : 0;
}

std::uint32_t& SpillStore::slotFor(std::int32_t number) {
  auto& slots = number >= 0 ? placed_ : temporary_;
  const std::size_t at = number >= 0 ? static_cast<std::size_t>(number) : static_cast<std::size_t>(-(number + 1));
  if (at >= slots.size()) slots.resize(std::max(at + 1, slots.size() + slots.size() / 2), 0);
  return slots[at];
}

bool SpillStore::write(std::span<const Frame> frames, const std::string& dataFile) {
  if (frames.empty()) return true;
  if (!open(dataFile)) return false;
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
      if (wrote <= 0) return false;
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
  for (const Frame& frame : frames) {
    std::uint32_t index;
    if (!freeEntries_.empty()) {
      index = freeEntries_.back();
      freeEntries_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(entries_.size());
      entries_.emplace_back();
    }
    entries_[index] = Stored{static_cast<std::uint32_t>(offset / kPageUnit), frame.ticket, kNoParent,
                             static_cast<std::uint8_t>(frame.bytes.size() / kPageUnit)};
    std::uint32_t& slot = slotFor(frame.number);
    if (slot != 0) freeEntries_.push_back(slot - 1);  // an older copy of the page
    else ++count_;
    slot = index + 1;
    offset += frame.bytes.size();
  }
  end_ = at;
  return true;
}

SpillStore::Entry SpillStore::entry(std::int32_t number) const {
  const Stored& stored = entries_[slotOf(number) - 1];
  return Entry{std::uint64_t{stored.unit} * kPageUnit, std::size_t{stored.units} * kPageUnit, stored.ticket,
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

std::vector<Bytes> SpillStore::readAll(std::span<const std::int32_t> numbers) const {
  std::vector<Entry> entries;
  entries.reserve(numbers.size());
  for (std::int32_t number : numbers) entries.push_back(entry(number));
  std::vector<std::size_t> order(numbers.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
  std::vector<Bytes> frames(numbers.size());
  Bytes run;
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    std::uint64_t end = entries[order[from]].offset + entries[order[from]].length;
    while (to < order.size() && entries[order[to]].offset == end) end += entries[order[to++]].length;
    const std::uint64_t start = entries[order[from]].offset;
    run.resize(end - start);
    read(Entry{start, run.size()}, run);
    for (std::size_t i = from; i < to; ++i) {
      const Entry& e = entries[order[i]];
      const auto at = run.begin() + static_cast<std::ptrdiff_t>(e.offset - start);
      frames[order[i]].assign(at, at + static_cast<std::ptrdiff_t>(e.length));
    }
    from = to;
  }
  return frames;
}

void SpillStore::forget(std::int32_t number) {
  std::uint32_t& slot = slotFor(number);
  if (slot == 0) return;
  freeEntries_.push_back(slot - 1);
  slot = 0;
  --count_;
}

void SpillStore::rekey(std::int32_t from, std::int32_t to) {
  std::uint32_t& source = slotFor(from);
  const std::uint32_t moved = source;
  source = 0;
  slotFor(to) = moved;
}

void SpillStore::clear() {
  placed_ = {};
  temporary_ = {};
  entries_ = {};
  freeEntries_ = {};
  count_ = 0;
  end_ = 0;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
    ::close(fd_);  // a store that cannot shrink is made anew
    fd_ = -1;
  }
}

}  // namespace zdb
