// The file's one B-tree over the page cache: every record of a ZDB file in
// key order. Leaves hold the records; an index page holds, per child, a
// separator (the key bytes of the child's first record, no data) and the
// child's page number. The tree's first record is the empty record, so the
// first separator of every index level is the empty key.
//
// Driver API. Keys compare as compareKeys() does (zdb/record.h); a record's
// key is its first keyLength bytes. All calls may throw InternalError or
// DiskReadFailure on a damaged or unreadable file; the entry point catches.
//   findRecord(file, key)              the record whose key equals key
//   visitRecord(file, key, visit)      lets visit read the record with that
//                                      key where it lies; false when none
//   nextRecord(file, key, cursor)      the first record whose key is above key
//   nextRecordWithPrefix(file, key, prefix, cursor)
//                                      the same when its key begins with
//                                      prefix, else none; loads no page that
//                                      lies wholly beyond the prefix's keys
//   previousRecord(file, key, cursor)  the last record whose key is below key
//                                      (may be the empty record: the start)
//   insertRecord(file, record)         adds, or replaces the record with the
//                                      same key
//   changeRecordData(file, key, change) lets change alter the data of the
//                                      record with that key where it lies,
//                                      in one descent (key and length stay);
//                                      false when no record has that key or
//                                      change returns false, having altered
//                                      nothing
//   replaceRecordInLeaf(file, record, place)
//                                      replaces the record with the same key
//                                      where it lies when it is not the first
//                                      of its leaf: what removing it and
//                                      inserting it again makes, without
//                                      their descents; false, having changed
//                                      nothing, otherwise
//   removeRecord(file, key)            765 when no record has that key (and
//                                      for the empty record, which stays)
// Bracket each operation with acquireHeader()/releaseHeader() (header_access.h).
// A PageCursor passed to next/previous remembers the leaf of the answer, so
// that walking a sequence rarely descends from the root.
//
// Given `passed`, next and previous go on past damage: a subtree in which a
// page cannot be read or decoded (InternalError) is left out, `passed` is
// told its check number, and the walk takes the next readable subtree in key
// order. Damage at the root, and failed disk reads, still throw.
//
// A PageCursor passed as `place` to find, visit, insert or change remembers
// the leaf the call reached; the next call with it uses that leaf without a
// descent when the key lies between its first and last record (where a
// descent would lead too), and descends otherwise. A cursor is cleared when
// its page splits, loses records or leaves the cache, so it is never wrong.
// A visit with a place on a file without changes reads a leaf that is not
// cached without caching it (a row read for one use); the place remembers
// that leaf, and the next visit with it that reaches the same leaf caches it.
//
// The view visitRecord hands out points into a cached page: it is valid only
// while visit runs. Visit copies what it needs and must not call the tree,
// the cache or anything that may load, change or evict a page.
#pragma once

#include <cstdint>
#include <optional>

#include "zdb/function_ref.h"
#include "zdb/page_cache.h"
#include "zdb/record.h"

namespace zdb {

struct ZdbFile;

using PassedDamage = FunctionRef<void(int check)>;

std::optional<ZdbRecord> findRecord(ZdbFile& file, ByteView key, PageCursor* place = nullptr);
bool visitRecord(ZdbFile& file, ByteView key, FunctionRef<void(const RecordView&)> visit, PageCursor* place = nullptr);
std::optional<ZdbRecord> nextRecord(ZdbFile& file, ByteView key, PageCursor* cursor = nullptr);
std::optional<ZdbRecord> nextRecordWithPrefix(ZdbFile& file, ByteView key, ByteView prefix, PageCursor* cursor = nullptr,
                                              const PassedDamage* passed = nullptr);
std::optional<ZdbRecord> previousRecord(ZdbFile& file, ByteView key, PageCursor* cursor = nullptr,
                                        const PassedDamage* passed = nullptr);
void insertRecord(ZdbFile& file, const ZdbRecord& record, PageCursor* place = nullptr);
bool changeRecordData(ZdbFile& file, ByteView key, FunctionRef<bool(std::span<std::uint8_t>)> change,
                      PageCursor* place = nullptr);
bool replaceRecordInLeaf(ZdbFile& file, const ZdbRecord& record, PageCursor* place = nullptr);
void removeRecord(ZdbFile& file, ByteView key);

// The index page that holds the child number `number` of `page`, found by
// descending toward the page's first record (used when a page moves).
ZdbPage* findParentOf(ZdbFile& file, const ZdbPage& page, std::int32_t number);
// The same for a page of `level` whose first key is `firstKey`.
ZdbPage* findParentOf(ZdbFile& file, std::uint8_t level, ByteView firstKey, std::int32_t number);

// The record made of a record's key alone: a separator.
ZdbRecord separatorOf(ByteView key);

}  // namespace zdb
