#include "zdb/header_access.h"

#include "zdb/error_codes.h"
#include "zdb/flush.h"
#include "zdb/frame_io.h"
#include "zdb/locking_hooks.h"
#include "zdb/zdb_file.h"

namespace zdb {

int acquireHeader(ZdbFile& file) {
  if (file.headerCurrent) return 0;
  if (file.shared && lockingHooks().lockHeader) lockingHooks().lockHeader(file);
  file.headerCurrent = true;
  // Nobody else can change a file opened for exclusive use.
  if (!file.shared && file.headerEverRead) return 0;
  if (!file.headerEverRead) return reloadHeader(file);

  std::array<std::uint8_t, kHeaderLength> bytes{};
  if (readAt(file, 0, bytes.data(), bytes.size()) < kHeaderLength) return 0;  // still a new file
  const ZdbHeader disk = decodeHeader(bytes.data());
  if (!carriesSignature(disk)) return kInvalidDataFile;
  if (disk.changeCount > file.header.changeCount) return reloadHeader(file);
  return 0;
}

int releaseHeader(ZdbFile& file) {
  const int error = flush(file);
  if (file.headerCurrent && file.shared && lockingHooks().unlockHeader) lockingHooks().unlockHeader(file);
  file.headerCurrent = false;
  return error;
}

}  // namespace zdb
