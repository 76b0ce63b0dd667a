// A file object's life: opening (the handle, its sharing mode, the header
// read under the header lock, an interrupted flush recovered), closing, and
// the end of the object, which leaves the program's transaction.

#include "zdb/error_codes.h"
#include "zdb/file_state.h"
#include "zdb/internal_error.h"
#include "zdb/transaction.h"

namespace zdb {

ZdbFile::~ZdbFile() {
  leaveTransaction(*this);
  dropAllPages(*this);
}

void ZdbFileDeleter::operator()(ZdbFile* file) const { delete file; }

ZdbFilePtr openZdbFile(const std::string& path, OpenMode mode, int& error, std::optional<std::string> ownerText,
                       const OpenVet& vet) {
  ZdbFilePtr file(new ZdbFile);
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

void closeZdbFile(ZdbFilePtr file) {
  if (!file) return;
  dropAllPages(*file);
  if (!file->dos.close()) failCheck(2410);
}

}  // namespace zdb
