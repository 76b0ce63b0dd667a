#include "zdb/zdb_file.h"

#include "zdb/error_codes.h"
#include "zdb/frame_io.h"
#include "zdb/internal_error.h"
#include "zdb/recovery.h"
#include "zdb/transaction.h"

namespace zdb {

ZdbFile::~ZdbFile() {
  leaveTransaction(*this);
  dropAllPages(*this);
}

std::int32_t nextTemporaryNumber(ZdbFile& file) { return --file.temporaryCounter; }

int reloadHeader(ZdbFile& file) {
  dropAllPages(file);
  file.relocations.clear();
  std::array<std::uint8_t, kHeaderLength> bytes{};
  const std::size_t got = readAt(file, 0, bytes.data(), bytes.size());
  if (got < kHeaderLength) {
    file.header = newFileHeader();
  } else {
    ZdbHeader disk = decodeHeader(bytes.data());
    if (!carriesSignature(disk)) return kInvalidDataFile;
    file.header = disk;
  }
  file.headerEverRead = true;
  if (file.header.hasPendingArea()) {
    if (int error = recoverPendingArea(file); error != 0) return error;
  }
  // A damaged region table would send placement and compaction off the file.
  if (regionFault(file.header)) return kInvalidDataFile;
  // -1 belongs to the root of a tree that was never written.
  file.temporaryCounter = file.header.rootPage == -1 ? -1 : 0;
  return 0;
}

std::unique_ptr<ZdbFile> openZdbFile(const std::string& path, OpenMode mode, int& error,
                                     std::optional<std::string> ownerText, const OpenVet& vet) {
  auto file = std::make_unique<ZdbFile>();
  file->name = path;
  file->mode = mode;
  if (ownerText) file->ownerKey = OwnerKey::fromText(*ownerText);
  error = file->dos.open(path, mode);
  if (error != 0) return nullptr;
  file->createdByOpen = file->dos.created();
  if (vet && (error = vet(file->dos)) != 0) {
    if (file->createdByOpen) PosixFile::removeFile(path);
    return nullptr;
  }
  file->locks.emplace(file->dos.descriptor(), static_cast<int>(mode.toDosMode()));
  {
    // A read/write open starts as a writer, so that it settles a pending area.
    const ScopedHeaderLock headerLock(*file->locks, mode.lockWaitSeconds);
    if (!headerLock.held()) {
      error = kFileIsAlreadyLocked;
      return nullptr;
    }
    error = reloadHeader(*file);
  }
  if (error != 0) return nullptr;
  return file;
}

void closeZdbFile(std::unique_ptr<ZdbFile> file) {
  if (!file) return;
  dropAllPages(*file);
  if (!file->dos.close()) failCheck(2410);
}

}  // namespace zdb
