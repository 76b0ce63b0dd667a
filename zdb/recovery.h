// Recovering a flush that was interrupted after its pending area was
// committed: the pending frames become the relocation list, the new header is
// taken from the area, and the new state is kept (committed) or abandoned.
// A writer (ZdbFile::writesHome) then copies the frames home and clears the
// pending bounds; anyone else changes nothing on disk and reads through the
// relocation list until a refresh under the writer lock settles the area.
#pragma once

namespace zdb {

struct ZdbFile;

// file.header is the disk header with pending bounds. Returns kOk or an
// error. The area's frames themselves are written, walked, copied home and
// abandoned by pending_area.h.
int recoverPendingArea(ZdbFile& file);

}  // namespace zdb
