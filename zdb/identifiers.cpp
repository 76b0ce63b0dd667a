#include "zdb/identifiers.h"

#include "zdb/internal_error.h"
#include "zdb/zdb_file.h"

namespace zdb {

ZdbId issueId(ZdbFile& file) {
  if (file.readOnly()) failCheck(1148);
  ZdbId id = file.header.lastId;
  for (int i = 3; i >= 0; --i) {
    if (++id[i] != 0) break;
  }
  if (id[0] >= 0xFE) failCheck(1158);
  file.header.lastId = id;
  file.dirty = true;
  return id;
}

std::uint32_t idNumber(const ZdbId& id) {
  return (static_cast<std::uint32_t>(id[0]) << 24) | (static_cast<std::uint32_t>(id[1]) << 16) |
         (static_cast<std::uint32_t>(id[2]) << 8) | id[3];
}

}  // namespace zdb
