// Identifiers: table and record numbers of a file, all drawn from the
// header's lastId counter (4 bytes, most significant first).
#pragma once

#include <array>
#include <cstdint>

namespace zdb {

struct ZdbFile;

using ZdbId = std::array<std::uint8_t, 4>;

// Adds 1 to lastId (carrying toward the first byte), marks the file changed
// and returns the new value. Internal error 1148 on a read-only file, 1158
// when the first byte would reach 0xFE (those keys belong to table names and
// the transaction mark).
ZdbId issueId(ZdbFile& file);
// The identifier as the application sees it: big-endian unsigned.
std::uint32_t idNumber(const ZdbId& id);

}  // namespace zdb
