#include "zdb/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "zdb/error_codes.h"
#include "zdb/file_faults.h"
#include "zdb/sharing_mode.h"

namespace zdb {

namespace {

SharingEnforcer& enforcer() {
  static SharingEnforcer e = [](int fd, const std::string&, OpenMode mode) {
    std::optional<std::int64_t> wait;
    if (mode.lockWaitSeconds) wait = std::int64_t{*mode.lockWaitSeconds} * 100;
    return claimSharing(fd, mode.toDosMode(), wait);
  };
  return e;
}

std::function<void()>& writeObserver() {
  static std::function<void()> o;
  return o;
}

void noteWrite() {
  if (writeObserver()) writeObserver()();
}

bool parentDirectoryExists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  struct stat st {};
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OpenMode OpenMode::fromDosMode(unsigned mode) {
  OpenMode m;
  switch (mode & 3) {
    case 0: m.access = FileAccess::read; break;
    case 1: m.access = FileAccess::write; break;
    default: m.access = FileAccess::readWrite; break;
  }
  switch (mode & 0x70) {
    case 0x10: m.sharing = FileSharing::denyAll; break;
    case 0x20: m.sharing = FileSharing::denyWrite; break;
    case 0x30: m.sharing = FileSharing::denyRead; break;
    default: m.sharing = FileSharing::denyNone; break;
  }
  m.createIfMissing = (mode & 0x100) != 0;
  return m;
}

unsigned OpenMode::toDosMode() const {
  unsigned mode = static_cast<unsigned>(access);
  switch (sharing) {
    case FileSharing::denyAll: mode |= 0x10; break;
    case FileSharing::denyWrite: mode |= 0x20; break;
    case FileSharing::denyRead: mode |= 0x30; break;
    case FileSharing::denyNone: mode |= 0x40; break;
  }
  return createIfMissing ? mode | 0x100 : mode;
}

void setSharingEnforcer(SharingEnforcer e) { enforcer() = std::move(e); }
void setWriteObserver(std::function<void()> observer) { writeObserver() = std::move(observer); }

PosixFile::~PosixFile() { close(); }

int PosixFile::dosErrorOf(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return parentDirectoryExists(path) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case ENOMEM: return 8;
    case EAGAIN:
    case EBUSY: return 32;
    // A file-size limit stops a file as a full disk does.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return 5;
  }
}

int PosixFile::open(const std::string& path, OpenMode mode) {
  close();
  path_ = path;
  created_ = false;
  writable_ = mode.access != FileAccess::read;
  // Every open reads and writes where the system allows it: write-only still
  // reads its own pages back, and the kernel grants an exclusive lock only on
  // a descriptor open for writing. A read-only open is refused writes below.
  const int guarded = mode.regularFileOnly ? O_NOFOLLOW | O_NONBLOCK : 0;
  int flags = O_CLOEXEC | guarded | (mode.regularFileOnly && !writable_ ? O_RDONLY : O_RDWR);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && !writable_ && errno != ENOENT && (flags & O_ACCMODE) != O_RDONLY) {
    flags = O_CLOEXEC | guarded | O_RDONLY;
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0 && errno == ENOENT && mode.createIfMissing) {
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode.createPermissions);
    if (fd >= 0) created_ = true;
    else if (errno == EEXIST) fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) {
    error_ = dosErrorOf(errno, path);
    return error_;
  }
  struct stat st {};
  if (mode.regularFileOnly && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    error_ = kAccessDenied;
    return error_;
  }
  if (enforcer()) {
    if (int refused = enforcer()(fd, path, mode); refused != kOk) {
      ::close(fd);
      if (created_) ::unlink(path.c_str());
      created_ = false;
      error_ = refused;
      return error_;
    }
  }
  fd_ = fd;
  error_ = kOk;
  return kOk;
}

std::int64_t PosixFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
  if (file_faults::readFails()) {
    error_ = 5;
    return -1;
  }
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = 5;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool PosixFile::writeAt(std::uint64_t offset, const void* buffer, std::size_t count) {
  // pwritev only reads the pieces' bytes.
  iovec piece{const_cast<void*>(buffer), count};
  return writePiecesAt(offset, &piece, 1);
}

bool PosixFile::writePiecesAt(std::uint64_t offset, iovec* pieces, int count) {
  if (!writable_) {
    error_ = 5;
    return false;
  }
  noteWrite();
  file_faults::beforeWrite(*this, offset, pieces, count);
  for (;;) {
    // Empty pieces would read as a write the system refused.
    while (count > 0 && pieces->iov_len == 0) {
      ++pieces;
      --count;
    }
    if (count == 0) return true;
    const ssize_t n = ::pwritev(fd_, pieces, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = dosErrorOf(errno, path_);
      return false;
    }
    if (n == 0) {
      error_ = 5;
      return false;
    }
    // A partial write goes on after the bytes the system took.
    offset += static_cast<std::uint64_t>(n);
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= pieces->iov_len) {
      done -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + done;
      pieces->iov_len -= done;
    }
  }
}

std::int64_t PosixFile::length() {
  // Not fstat: a file whose times were asked for gets its next write stamped
  // with a fine-grained time, and the disk commit after that write then
  // writes the file's inode as well, about half a commit more. Every
  // transfer names its offset, so moving the position changes nothing.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    error_ = 5;
    return -1;
  }
  return end;
}

bool PosixFile::setLength(std::uint64_t wanted) {
  const std::int64_t current = length();
  if (current < 0) return false;
  if (static_cast<std::uint64_t>(current) == wanted) return true;
  if (!writable_) {
    error_ = 5;
    return false;
  }
  noteWrite();
  file_faults::beforeSetLength(*this, wanted);
  if (::ftruncate(fd_, static_cast<off_t>(wanted)) != 0) {
    error_ = dosErrorOf(errno, path_);
    return false;
  }
  return true;
}

bool PosixFile::commitToDisk() {
  noteWrite();
  if (::fdatasync(fd_) != 0) {
    // Space a network file system or a thin disk could not find shows only here.
    error_ = errno == ENOSPC || errno == EDQUOT ? kDiskFull : 5;
    return false;
  }
  file_faults::afterCommit(*this);
  return true;
}

int PosixFile::duplicate() { return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

bool PosixFile::close() {
  if (fd_ < 0) return true;
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0;
}

int PosixFile::removeFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? kOk : dosErrorOf(errno, path);
}

int PosixFile::renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? kOk : dosErrorOf(errno, from);
}

}  // namespace zdb
