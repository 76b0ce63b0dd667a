// The seam where cross-process coordination plugs into the container: the
// header lock taken before an operation's first page access and dropped when
// it releases, the writer lock that deny-write files take while frames are
// copied home, and the decision whether an interrupted flush belongs to a
// committed transaction. Each hook is optional; without one the engine works
// as for a single user, and treats an interrupted flush as committed.
#pragma once

#include <functional>

#include "zdb/record.h"

namespace zdb {

struct ZdbFile;

struct LockingHooks {
  std::function<void(ZdbFile&)> lockHeader;    // waits until granted
  std::function<void(ZdbFile&)> unlockHeader;
  std::function<void(ZdbFile&)> lockForCopy;   // deny-write files: phase 2, recovery copy
  std::function<void(ZdbFile&)> unlockAfterCopy;
  // Given the transaction mark found in the new state: true when its
  // transaction committed (its number is gone from the control file).
  std::function<bool(ZdbFile&, const ZdbRecord& mark)> transactionCommitted;
};

void setLockingHooks(LockingHooks hooks);
const LockingHooks& lockingHooks();

}  // namespace zdb
