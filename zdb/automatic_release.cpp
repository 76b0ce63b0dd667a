// Whether an operation's end releases its file (automatic_release.h).

#include "zdb/automatic_release.h"

#include "zdb/transaction.h"
#include "zdb/zdb_file.h"

namespace zdb {

bool automaticReleaseDue(const ZdbFile& file, bool tableInStreamMode) {
  if (inTransaction(file)) return false;
  return !tableInStreamMode || changedPageCount(file) >= kStreamFlushPages;
}

}  // namespace zdb
