// Whether an operation ends with the automatic release of its file (flush,
// drop the header lock): not while the file is in the transaction, whose
// changes stay in memory until Commit, and not in stream mode until the file
// has 40 or more changed pages.
#pragma once

#include <cstddef>

namespace zdb {

struct ZdbFile;

inline constexpr std::size_t kStreamFlushPages = 40;

bool automaticReleaseDue(const ZdbFile& file, bool tableInStreamMode);

}  // namespace zdb
