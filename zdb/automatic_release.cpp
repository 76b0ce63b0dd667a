#include "zdb/automatic_release.h"

#include "zdb/zdb_file.h"

namespace zdb {

bool automaticReleaseDue(const ZdbFile& file, bool tableInStreamMode) {
  if (file.inTransaction) return false;
  return !tableInStreamMode || file.changedPageCount() >= kStreamFlushPages;
}

}  // namespace zdb
