// The order in which a file's pages changed since its last flush: ticket ->
// page number, each changed page holding a ticket. The page cache keeps it
// (page_cache.h); the spill store reads its pages' numbers there.
#pragma once

#include <cstdint>

#include "zdb/block_array.h"

namespace zdb {

using ChangeOrder = BlockArray<std::int32_t, 4096>;

}  // namespace zdb
