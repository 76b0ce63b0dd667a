/*
 * Compares two keys with memcmp over their common length, leaving ties to the left key's extra
 * length.
 */
#include "zdb/record.h"

#include <algorithm>
#include <cstring>

namespace zdb {

int compareKeys(ByteView a, ByteView b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n != 0) {
    if (int c = std::memcmp(a.data(), b.data(), n); c != 0) return c;
  }
  return static_cast<int>(a.size() - n);
}

}  // namespace zdb
