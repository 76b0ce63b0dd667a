// Held rows and locked tables through the file's lock region (identifier_locks.h).

#include "zdb/identifier_locks.h"

#include "zdb/lock_region.h"
#include "zdb/record_kinds.h"
#include "zdb/zdb_file.h"

namespace zdb {

// Held rows and locked tables go through the same fileLocks object and are named by their
// identifier alone.
bool holdIdentifier(ZdbFile& file, const ZdbId& id) { return fileLocks(file).holdIdentifier(id); }

void releaseIdentifier(ZdbFile& file, const ZdbId& id) { fileLocks(file).releaseIdentifier(id); }

bool holdsIdentifier(const ZdbFile& file, const ZdbId& id) { return fileLocks(file).holdsIdentifier(id); }

IdentifierClaim::IdentifierClaim(ZdbFile& file, const ZdbId& id) : file_(file), id_(id) {
  // A row already held here leaves both flags false: the claim is not refused, and the destructor
  // leaves the earlier hold in place.
  if (holdsIdentifier(file, id)) return;
  taken_ = holdIdentifier(file, id);
  refused_ = !taken_;
}

IdentifierClaim::~IdentifierClaim() {
  if (taken_) releaseIdentifier(file_, id_);
}

int lockTable(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds) {
  return fileLocks(file).lockTable(idBytes(table), seconds);
}

// A table lock is released like a held row, by its number's four bytes.
void unlockTable(ZdbFile& file, std::uint32_t table) { fileLocks(file).releaseIdentifier(idBytes(table)); }

}  // namespace zdb
