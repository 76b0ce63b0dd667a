#include "zdb/file_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "zdb/posix_file.h"

namespace zdb {

namespace {

// A journal record: u32 length of what follows, then the kind, the file's
// path, and for a write its offset, the file's length before, the bytes that
// stood there and the bytes written; for a length change the lengths before
// and after and the bytes a cut removed; for a commit nothing more.
enum class Kind : std::uint8_t { write = 'W', length = 'L', commit = 'C' };

struct Change {
  Kind kind = Kind::commit;
  std::uint64_t offset = 0;      // write
  std::uint64_t lengthBefore = 0;
  std::uint64_t lengthAfter = 0;  // length change
  std::string before;             // the bytes overwritten or cut
  std::string after;              // the bytes written
};

int& journalDescriptor() {
  static int fd = -1;
  return fd;
}

std::function<bool()>& readFailure() {
  static std::function<bool()> condition;
  return condition;
}

void put(std::string& out, const void* value, std::size_t size) { out.append(static_cast<const char*>(value), size); }
template <typename T>
void put(std::string& out, T value) {
  put(out, &value, sizeof value);
}
void putBytes(std::string& out, const std::string& bytes) {
  put(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

// The bytes of the file in [offset, offset + count) that exist.
std::string bytesAt(int fd, std::uint64_t offset, std::uint64_t count, std::uint64_t length) {
  if (offset >= length) return {};
  std::string bytes(std::min(count, length - offset), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::uint64_t lengthOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void record(const PosixFile& file, const Change& change) {
  std::string body;
  put(body, change.kind);
  putBytes(body, file.path());
  put(body, change.offset);
  put(body, change.lengthBefore);
  put(body, change.lengthAfter);
  putBytes(body, change.before);
  putBytes(body, change.after);
  std::string entry;
  put(entry, static_cast<std::uint32_t>(body.size()));
  entry += body;
  // One write: a writer killed in the middle leaves a cut last record, which
  // the reader drops, and the change it announced was not made yet.
  if (::write(journalDescriptor(), entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
    ::_exit(97);  // a journal that misses a change would test nothing
  }
}

class JournalReader {
 public:
  explicit JournalReader(std::string bytes) : bytes_(std::move(bytes)) {}

  // False at the end, or at a record cut short.
  bool next(std::string& path, Change& change) {
    std::uint32_t length = 0;
    if (!get(&length, sizeof length) || bytes_.size() - at_ < length) return false;
    return get(&change.kind, 1) && getBytes(path) && get(&change.offset, 8) && get(&change.lengthBefore, 8) &&
           get(&change.lengthAfter, 8) && getBytes(change.before) && getBytes(change.after);
  }

 private:
  bool get(void* out, std::size_t size) {
    if (bytes_.size() - at_ < size) return false;
    std::memcpy(out, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool getBytes(std::string& out) {
    std::uint32_t size = 0;
    if (!get(&size, sizeof size) || bytes_.size() - at_ < size) return false;
    out.assign(bytes_, at_, size);
    at_ += size;
    return true;
  }

  std::string bytes_;
  std::size_t at_ = 0;
};

std::string readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes = bytesAt(fd, 0, lengthOf(fd), lengthOf(fd));
  ::close(fd);
  return bytes;
}

void writeBytes(int fd, std::uint64_t offset, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void undo(int fd, const Change& change) {
  if (change.kind == Kind::write) {
    writeBytes(fd, change.offset, change.before);
    if (::ftruncate(fd, static_cast<off_t>(change.lengthBefore)) != 0) return;
  } else if (change.kind == Kind::length) {
    if (::ftruncate(fd, static_cast<off_t>(change.lengthBefore)) != 0) return;
    writeBytes(fd, change.lengthAfter, change.before);
  }
}

// A disk writes its cache back block by block, in any order.
constexpr std::uint64_t kDiskBlock = 4096;

// Redoes the blocks of a change that `keep` says the disk kept; returns how many.
std::size_t redo(int fd, const Change& change, const std::function<bool()>& keep) {
  if (change.kind == Kind::length) {
    if (!keep() || ::ftruncate(fd, static_cast<off_t>(change.lengthAfter)) != 0) return 0;
    return 1;
  }
  std::size_t kept = 0;
  for (std::uint64_t at = 0; at < change.after.size();) {
    const std::uint64_t blockEnd = (change.offset + at) / kDiskBlock * kDiskBlock + kDiskBlock;
    const std::uint64_t size = std::min<std::uint64_t>(blockEnd - change.offset - at, change.after.size() - at);
    if (keep()) {
      writeBytes(fd, change.offset + at, change.after.substr(at, size));
      ++kept;
    }
    at += size;
  }
  return kept;
}

}  // namespace

void keepWriteJournal(const std::string& journalPath) {
  stopWriteJournal();
  journalDescriptor() = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
}

void stopWriteJournal() {
  if (journalDescriptor() >= 0) ::close(journalDescriptor());
  journalDescriptor() = -1;
}

PowerLoss simulatePowerLoss(const std::string& journalPath, std::optional<std::uint32_t> keepSeed) {
  // Per file, in order, the changes since its last commit.
  std::map<std::string, std::vector<Change>> uncommitted;
  JournalReader journal(readWholeFile(journalPath));
  std::string path;
  Change change;
  while (journal.next(path, change)) {
    if (change.kind == Kind::commit) uncommitted[path].clear();
    else uncommitted[path].push_back(change);
  }
  PowerLoss loss;
  std::mt19937 random(keepSeed.value_or(0));
  const std::function<bool()> keep = [&] {
    ++loss.uncommitted;
    return keepSeed && random() % 2 == 0;
  };
  for (const auto& [file, changes] : uncommitted) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) undo(fd, *it);
    for (const Change& c : changes) loss.kept += redo(fd, c, keep);
    ::close(fd);
  }
  return loss;
}

void failReadsWhile(std::function<bool()> condition) { readFailure() = std::move(condition); }

namespace file_faults {

void beforeWrite(const PosixFile& file, std::uint64_t offset, const iovec* pieces, int count) {
  if (journalDescriptor() < 0) return;
  Change change;
  change.kind = Kind::write;
  change.offset = offset;
  for (int i = 0; i < count; ++i) change.after.append(static_cast<const char*>(pieces[i].iov_base), pieces[i].iov_len);
  change.lengthBefore = lengthOf(file.descriptor());
  change.before = bytesAt(file.descriptor(), offset, change.after.size(), change.lengthBefore);
  record(file, change);
}

void beforeSetLength(const PosixFile& file, std::uint64_t length) {
  if (journalDescriptor() < 0) return;
  Change change;
  change.kind = Kind::length;
  change.lengthBefore = lengthOf(file.descriptor());
  change.lengthAfter = length;
  if (length < change.lengthBefore) {
    change.before = bytesAt(file.descriptor(), length, change.lengthBefore - length, change.lengthBefore);
  }
  record(file, change);
}

void afterCommit(const PosixFile& file) {
  if (journalDescriptor() >= 0) record(file, Change{});
}

bool readFails() { return readFailure() && readFailure()(); }

}  // namespace file_faults

}  // namespace zdb
