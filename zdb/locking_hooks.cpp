/*
 * Keeps one set of hooks for the whole process, empty at first and replaced as a whole.
 */
#include "zdb/locking_hooks.h"

#include <utility>

namespace zdb {

namespace {
LockingHooks& installed() {
  static LockingHooks h;
  return h;
}
}  // namespace

void setLockingHooks(LockingHooks hooks) { installed() = std::move(hooks); }
const LockingHooks& lockingHooks() { return installed(); }

}  // namespace zdb
