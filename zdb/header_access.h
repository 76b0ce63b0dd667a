// Bracketing an operation on a file: acquireHeader() before its first page
// access (and before issuing identifiers) makes the in-memory header current,
// taking the header lock through the locking hooks and dropping the cache
// when another user's flush changed the file; releaseHeader() after it
// flushes and drops the lock.
#pragma once

namespace zdb {

struct ZdbFile;

// Returns 0 or an error (36 for a header that lost its signature).
int acquireHeader(ZdbFile& file);
// Returns the flush's result.
int releaseHeader(ZdbFile& file);

}  // namespace zdb
