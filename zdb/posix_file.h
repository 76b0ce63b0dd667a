// PosixFile: the engine's DOS-style file handle on POSIX. Opens with an access
// and a sharing mode, transfers bytes at offsets, sets the length, commits to
// disk, duplicates, closes, and keeps the DOS-style number of its last failure
// in an error word (2 not found, 3 path not found, 4 too many open files,
// 5 access denied, 32 sharing violation, 39 disk full).
//
// Sharing (deny write / deny all) has no POSIX form; it is enforced across
// processes by byte-range locks (claimSharing, sharing_mode.h), the enforcer
// every open runs right after open() unless setSharingEnforcer() replaced it.
// The enforcer may refuse the open.
//
// The declared access is the engine's: the descriptor is read/write wherever
// the system allows it (but for regularFileOnly opens), and a file opened for
// reading refuses writes with 5.
//
// Crash and damage tests reach under every write, length change, disk commit
// and read through file_faults.h; the program never switches it on.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zdb {

enum class FileAccess { read = 0, write = 1, readWrite = 2 };
enum class FileSharing { denyNone, denyRead, denyWrite, denyAll };

// The DOS mode word: low two bits the access, 0x10 deny all, 0x20 deny write,
// 0x30 deny read, 0x40 (or 0x00) deny none, 0x100 create if missing.
struct OpenMode {
  OpenMode() = default;
  OpenMode(FileAccess access, FileSharing sharing, bool createIfMissing)
      : access(access), sharing(sharing), createIfMissing(createIfMissing) {}

  FileAccess access = FileAccess::readWrite;
  FileSharing sharing = FileSharing::denyNone;
  bool createIfMissing = false;
  // For a file others may plant (the transaction control file): refuse a
  // symbolic link and anything but a regular file, open a read access with a
  // read-only descriptor, create with these permissions (umask applied), and
  // give up the sharing claim's wait after lockWaitSeconds.
  bool regularFileOnly = false;
  unsigned createPermissions = 0666;
  std::optional<std::int32_t> lockWaitSeconds;

  static OpenMode fromDosMode(unsigned mode);
  // The same mode word back (deny none as 0x40).
  unsigned toDosMode() const;
};

// Called after the descriptor is open; returns kOk (0) to allow the open or a DOS
// error (32) to refuse it. The default claims the open's sharing mode.
using SharingEnforcer = std::function<int(int fd, const std::string& path, OpenMode mode)>;
void setSharingEnforcer(SharingEnforcer enforcer);

// Test seam: called before every write the layer issues (pwrite and
// set-length) and before every disk commit. Crash tests install one that ends
// a forked child; file_faults.h simulates what the disk then loses.
void setWriteObserver(std::function<void()> observer);

class PosixFile {
 public:
  PosixFile() = default;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile();

  // Returns kOk (0) or a DOS error (also stored in the error word).
  int open(const std::string& path, OpenMode mode);
  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  const std::string& path() const { return path_; }
  // The open created the file (it did not exist before).
  bool created() const { return created_; }

  // Bytes read (fewer at end of file), or -1 on an I/O error.
  std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t count);
  // False on failure; a full disk (or a file-size limit) stores 39, a write
  // the system takes nothing of 5.
  bool writeAt(std::uint64_t offset, const void* buffer, std::size_t count);
  // The pieces one after the other from `offset`, in one call where the
  // system takes them all at once (at most kMaxPieces); fails as writeAt.
  static constexpr int kMaxPieces = 1024;
  bool writePiecesAt(std::uint64_t offset, iovec* pieces, int count);
  std::int64_t length();
  bool setLength(std::uint64_t length);
  // Makes written data durable (fdatasync).
  bool commitToDisk();
  // A second descriptor of the same open file, or -1.
  int duplicate();
  // Returns false when close() failed.
  bool close();

  int error() const { return error_; }
  void setError(int code) { error_ = code; }
  void clearError() { error_ = 0; }

  static int removeFile(const std::string& path);
  static int renameFile(const std::string& from, const std::string& to);
  // errno -> DOS error number, for the path being opened.
  static int dosErrorOf(int err, const std::string& path);

 private:
  int fd_ = -1;
  std::string path_;
  bool created_ = false;
  bool writable_ = false;
  int error_ = 0;
};

}  // namespace zdb
