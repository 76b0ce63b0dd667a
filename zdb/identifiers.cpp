// Table and record numbers issued from the header's counter (identifiers.h).

#include "zdb/identifiers.h"

#include "zdb/internal_error.h"
#include "zdb/zdb_file.h"

namespace zdb {

ZdbId issueId(ZdbFile& file) {
  if (readOnly(file)) failCheck(1148);
  ZdbId id = fileHeader(file).lastId;
  for (int i = 3; i >= 0; --i) {
    if (++id[i] != 0) break;
  }
  if (id[0] >= 0xFE) failCheck(1158);
  setLastId(file, id);
  return id;
}

std::uint32_t idNumber(const ZdbId& id) {
  return (static_cast<std::uint32_t>(id[0]) << 24) | (static_cast<std::uint32_t>(id[1]) << 16) |
         (static_cast<std::uint32_t>(id[2]) << 8) | id[3];
}

}  // namespace zdb
