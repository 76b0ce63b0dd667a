// The two-phase flush of a file's changes. Phase 1 places and compacts the
// changed pages, writes every frame whose home holds committed data to the
// pending area (the rest straight home), writes the new header there too,
// commits, and then points the old header at the pending area. Phase 2
// copies the frames home and clears the pending bounds. A crash at any point
// leaves either the old state or, through recovery, the new one.
//
// Driver API:
//   flush(file)          -> kOk or the error word (phase 2 only after phase 1 is kOk)
//   discardChanges(file) -> forget every unflushed change; the disk state rules
#pragma once

namespace zdb {

struct ZdbFile;

int flushPhase1(ZdbFile& file);
int flushPhase2(ZdbFile& file);
int flush(ZdbFile& file);
void discardChanges(ZdbFile& file);

}  // namespace zdb
