#include "zdb/identifier_locks.h"

#include "zdb/record_kinds.h"
#include "zdb/zdb_file.h"

namespace zdb {

bool holdIdentifier(ZdbFile& file, const ZdbId& id) { return file.locks->holdIdentifier(id); }

void releaseIdentifier(ZdbFile& file, const ZdbId& id) { file.locks->releaseIdentifier(id); }

bool holdsIdentifier(const ZdbFile& file, const ZdbId& id) { return file.locks->holdsIdentifier(id); }

IdentifierClaim::IdentifierClaim(ZdbFile& file, const ZdbId& id) : file_(file), id_(id) {
  if (holdsIdentifier(file, id)) return;
  taken_ = holdIdentifier(file, id);
  refused_ = !taken_;
}

IdentifierClaim::~IdentifierClaim() {
  if (taken_) releaseIdentifier(file_, id_);
}

int lockTable(ZdbFile& file, std::uint32_t table, std::optional<std::int32_t> seconds) {
  return file.locks->lockTable(idBytes(table), seconds);
}

void unlockTable(ZdbFile& file, std::uint32_t table) { file.locks->releaseIdentifier(idBytes(table)); }

}  // namespace zdb
