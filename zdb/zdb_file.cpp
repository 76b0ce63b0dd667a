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

void takeHeader(ZdbFile& file, const ZdbHeader& header) {
  file.header = header;
  file.temporaryCounter = header.rootPage == -1 ? -1 : 0;
}

StoredHeader readHeaderAt(ZdbFile& file, std::uint64_t offset) {
  std::array<std::uint8_t, kHeaderLength> bytes{};
  if (readAt(file, offset, bytes.data(), bytes.size()) < kHeaderLength) return {};
  return {true, decodeHeader(bytes.data())};
}

bool writeHeaderAt(ZdbFile& file, std::uint64_t offset, const ZdbHeader& header) {
  auto bytes = encodeHeader(header);
  return writeAt(file, offset, bytes.data(), bytes.size());
}

int reloadHeader(ZdbFile& file) {
  dropAllPages(file);
  file.relocations.clear();
  const StoredHeader disk = readHeaderAt(file, 0);
  if (disk.whole && !disk.valid()) return kInvalidDataFile;
  takeHeader(file, disk.whole ? disk.header : newFileHeader());
  file.headerEverRead = true;
  if (file.header.hasPendingArea()) {
    if (int error = recoverPendingArea(file); error != kOk) return error;
  }
  // A damaged region table would send placement and compaction off the file.
  if (regionFault(file.header)) return kInvalidDataFile;
  return kOk;
}

std::unique_ptr<ZdbFile> openZdbFile(const std::string& path, OpenMode mode, int& error,
                                     std::optional<std::string> ownerText, const OpenVet& vet) {
  auto file = std::make_unique<ZdbFile>();
  file->name = path;
  file->mode = mode;
  if (ownerText) file->ownerKey = OwnerKey::fromText(*ownerText);
  error = file->dos.open(path, mode);
  if (error != kOk) return nullptr;
  file->createdByOpen = file->dos.created();
  if (vet && (error = vet(file->dos)) != kOk) {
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
  if (error != kOk) return nullptr;
  return file;
}

void closeZdbFile(std::unique_ptr<ZdbFile> file) {
  if (!file) return;
  dropAllPages(*file);
  if (!file->dos.close()) failCheck(2410);
}

}  // namespace zdb
